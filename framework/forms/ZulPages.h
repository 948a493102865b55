// The page control of a "multipage" element. TZulPages holds pages added at run time; each
// TZulPage builds, in a frame on its tab, the content of the form definition the element's
// "form" attribute names, with a form creator and interpreters of its own, which the
// element's window makes. There is one page control in the application (IZulAppContext::Pages)
// while it exists. The big label of a "biglabel" element, TZulLabel, is in ZulFormsBase.h.
//
//     <multipage name="mp" form="t.page"/>
//     ZulAppContext()->Pages()->addPage("Zamówienie");
#pragma once

#include "core/ZulClasses.h"
#include "framework/forms/ZulFormsBase.h"

#include <QFrame>
#include <QTabWidget>

#include <memory>

class TZulPages;

// A page is also the page home of its form: the form's interpreters see it as Page, and
// windows their scripts open keep it.
class TZulPage : public QWidget, public TObject
{
public:
    // Builds lPages' form in a frame on a new tab titled lTitle; a form name that is not
    // declared leaves the page empty. Throws what building the form throws.
    TZulPage(TZulPages *lPages, const QString &lTitle);
    // The page's form closes (fOnFormClose, fOnFormDestroy), then its creator goes.
    ~TZulPage() override;

    QString Title() const { return fTitle; }
    void setTitle(const QString &lTitle);
    QFrame *Frame() const { return fFrame; }
    IZulFormOwner *FormCreator() const { return fFormCreator.get(); }
    TZulPages *Pages() const { return fParent; }

private:
    TZulPages *fParent;
    QString fTitle;
    QFrame *fFrame;
    std::unique_ptr<IZulFormOwner> fFormCreator;
};

class TZulPages : public QTabWidget
{
public:
    // Becomes the application's page control. Throws ZulError when the application has one.
    TZulPages(TZulFormItemBase *lItem, QWidget *lParent);
    ~TZulPages() override;

    TZulPage *addPage(const QString &lTitle);
    // Closes the active page unless its fOnFormCloseQuery refuses; true when one was closed.
    bool closePage();
    TZulPage *Page(int lIndex) const;
    TZulFormItemBase *Item() const { return fItem; }

private:
    TZulFormItemBase *fItem;
};
