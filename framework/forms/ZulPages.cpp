#include "framework/forms/ZulPages.h"

#include "core/ZulError.h"
#include "core/ZulXMLReader.h"
#include "framework/ZulAppContext.h"
#include "framework/ZulFiles.h"

// ---- Page ------------------------------------------------------------------------------------

TZulPage::TZulPage(TZulPages *lPages, const QString &lTitle)
    : QWidget(lPages), fParent(lPages), fTitle(lTitle), fFrame(new QFrame(this))
{
    lPages->addTab(this, lTitle);
    ZulAlign::Set(fFrame, TZulAlign::alClient);
    TZulFormItemBase *item = lPages->Item();
    const QString formName = item && item->E() ? item->E()->getAttrS(QStringLiteral("form")) : QString();
    const IZulAppContext *app = ZulAppContext();
    TZulFormInfo *info = app && app->Preloader() ? app->Preloader()->Forms().find(formName) : nullptr;
    if (!info)
        return;
    if (!item->Owner())
        return;
    fFormCreator = item->Owner()->NewPageForm(info, fFrame, this);
    fFormCreator->CreateForm(true);
    fFormCreator->EventFormShow();
}

TZulPage::~TZulPage()
{
    if (fFormCreator) {
        fFormCreator->EventFormClose();
        fFormCreator->EventFormDestroy();
        fFormCreator.reset();
    }
}

void TZulPage::setTitle(const QString &lTitle)
{
    fTitle = lTitle;
    if (const int index = fParent->indexOf(this); index >= 0)
        fParent->setTabText(index, lTitle);
}

// ---- Page control ------------------------------------------------------------------------------

TZulPages::TZulPages(TZulFormItemBase *lItem, QWidget *lParent) : QTabWidget(lParent), fItem(lItem)
{
    IZulAppContext *app = ZulAppContext();
    if (app && app->Pages())
        throw ZulError(QStringLiteral("Tylko jedna instancja zakładki MultiPage jest możliwa!"));
    if (app)
        app->setPages(this);
}

TZulPages::~TZulPages()
{
    // Pages go first, while their forms' home still stands.
    while (count() > 0)
        delete widget(0);
    if (IZulAppContext *app = ZulAppContext(); app && app->Pages() == this)
        app->setPages(nullptr);
}

TZulPage *TZulPages::addPage(const QString &lTitle)
{
    auto *page = new TZulPage(this, lTitle);
    setCurrentWidget(page);
    return page;
}

bool TZulPages::closePage()
{
    auto *page = dynamic_cast<TZulPage *>(currentWidget());
    if (!page)
        return false;
    if (page->FormCreator() && !page->FormCreator()->EventFormCloseQuery())
        return false;
    // The page may be closed from its own form's script: it goes once that call has returned.
    removeTab(indexOf(page));
    page->hide();
    page->deleteLater();
    return true;
}

TZulPage *TZulPages::Page(int lIndex) const
{
    return dynamic_cast<TZulPage *>(widget(lIndex));
}
