// The window services of the application base object: windows from form definitions (built,
// reused, shown modally), the tray icon reference, the wait window, the platform conditions
// of definition elements, the desktop autostart entry, skins and small utilities.
#include "framework/ZulApp.h"

#include "core/ZulIniFiles.h"
#include "core/ZulXMLReader.h"
#include "framework/ZulFiles.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulModalWatch.h"
#include "framework/forms/ZulPages.h"
#include "framework/script/ZulPascal.h"
#include "platform/ZulMainThread.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QSystemTrayIcon>

namespace {

TZulApp::TZulWaitFormClass &waitFormClass()
{
    static TZulApp::TZulWaitFormClass maker;
    return maker;
}

// The built-in password of secured INI files: a fixed prefix and the computer text.
const char kSecuredIniPrefix[] = "Kq4#Zr8w";

} // namespace

// ---- Windows from form definitions ----------------------------------------------------------

QWidget *TZulApp::ShowForm(TObject *Sender, const QString &lFormName, const QString &lDefault, int32_t lShowModal)
{
    TQamDatabase *db = nullptr;
    TObject *page = nullptr;
    QWidget *parent = nullptr;
    if (auto *pascal = dynamic_cast<TZulPascal *>(Sender)) {
        page = pascal->Page();
        db = pascal->DB();
        if (auto *creator = dynamic_cast<TZulFormCreator *>(pascal->FormCreator()))
            parent = creator->Form();
    }
    return ShowFormByName(Sender, lFormName, db, page, parent, lShowModal, lDefault);
}

QWidget *TZulApp::ShowFormByName(TObject *Sender, const QString &lFormName, TQamDatabase *lDB, TObject *lPage,
                                 QWidget *lParent, int32_t lShowModal, const QString &lDefault)
{
    // Windows are made and touched on the main thread only.
    QWidget *form = nullptr;
    ZulRunOnMainThread([&] {
        TZulFormInfo *info = fPreloader ? fPreloader->Forms().find(lFormName) : nullptr;
        if (!info) {
            ShowMessageError(QStringLiteral("Nie odnaleziono formularza o identyfikatorze: ") + lFormName);
            return;
        }
        form = CreateOrReuseForm(Sender, info, false, lDB, lPage, lParent, lShowModal, nullptr, true, lDefault);
    });
    return form;
}

TZulFormCreator *TZulApp::buildInherited(TObject *Sender, TZulFormInfo *lFormInfo, TQamDatabase *lDB, TObject *lPage,
                                         QWidget *lParent, int32_t lShowModal, QWidget *lForm,
                                         const QString &lDefault)
{
    const QString inherited = lFormInfo->InheritedForm;
    TZulFormInfo *base = inherited.compare(lFormInfo->Name, Qt::CaseInsensitive) == 0
                             ? fPreloader->Forms().findPriority(inherited, lFormInfo->Priority)
                             : fPreloader->Forms().find(inherited);
    if (!base)
        return nullptr;
    QWidget *baseForm = CreateOrReuseForm(Sender, base, true, lDB, lPage, lParent, lShowModal, lForm, false, lDefault);
    TZulFormCreator *creator = FindFormCreator(baseForm);
    if (!creator)
        return nullptr;
    creator->OverwriteForm(lFormInfo, lFormInfo->E);
    creator->CreateForm(true);
    creator->EventFormClear();
    creator->SetDefault(lDefault);
    return creator;
}

QWidget *TZulApp::CreateOrReuseForm(TObject *Sender, TZulFormInfo *lFormInfo, bool lAsBase, TQamDatabase *lDB,
                                    TObject *lPage, QWidget *lParent, int32_t lShowModal, QWidget *lForm, bool lShow,
                                    const QString &lDefault)
{
    if (!lFormInfo)
        return nullptr;
    for (int32_t i = 0; i < Forms.Count(); ++i) {
        TZulFormCreator *creator = Forms[i];
        if (creator->Buffering() && creator->FormInfo() == lFormInfo && creator->PageHome() == lPage &&
            !creator->isVisible() && creator->Form()) {
            creator->EventFormClear();
            creator->SetDefault(lDefault);
            return lShow ? showBuilt(creator, creator->Form(), lShowModal) : creator->Form();
        }
    }
    TZulFormCreator *creator = nullptr;
    if (!lFormInfo->InheritedForm.isEmpty())
        creator = buildInherited(Sender, lFormInfo, lDB, lPage, lParent, lShowModal, lForm, lDefault);
    if (!creator) {
        creator = new TZulFormCreator(lFormInfo, lFormInfo->E, lForm, nullptr, nullptr, lParent, lPage, lDB);
        Forms.Add(lFormInfo->Name, creator);
        try {
            creator->CreateForm(!lAsBase);
            if (!lAsBase)
                creator->EventFormClear();
            creator->SetDefault(lDefault);
        } catch (...) {
            Forms.Delete(creator);
            delete creator;
            throw;
        }
    }
    QWidget *form = creator->Form();
    if (!form) {
        Forms.Delete(creator);
        delete creator;
        return nullptr;
    }
    return lShow ? showBuilt(creator, form, lShowModal) : form;
}

QWidget *TZulApp::showBuilt(TZulFormCreator *lCreator, QWidget *lForm, int32_t lShowModal)
{
    if (lShowModal == 0) {
        lForm->show();
        return lForm;
    }
    const QPointer<QWidget> form(lForm);
    ModalForms.AddObject(lForm);
    lCreator->setModal(true);
    lForm->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    TZulModalWatch watch(loop);
    lForm->installEventFilter(&watch);
    QObject::connect(lForm, &QObject::destroyed, &loop, &QEventLoop::quit);
    lForm->show();
    if (lForm->isVisible())
        loop.exec();
    ModalForms.Delete(lForm);
    if (!form)
        return nullptr;
    form->removeEventFilter(&watch);
    form->setWindowModality(Qt::NonModal);
    lCreator->setModal(false);
    // Freed here, after the window's own event functions have all returned.
    if (!lCreator->Buffering() && lCreator->CreatedForm()) {
        delete form.data();
        return nullptr;
    }
    return form;
}

TZulFormCreator *TZulApp::FindFormCreator(const QWidget *lForm) const
{
    if (!lForm)
        return nullptr;
    for (int32_t i = 0; i < Forms.Count(); ++i)
        if (Forms[i]->Form() == lForm)
            return Forms[i];
    return nullptr;
}

void TZulApp::FormDestroyed(TZulFormCreator *lCreator)
{
    const int32_t index = Forms.IndexOf(lCreator);
    if (index < 0)
        return;
    Forms.Delete(index);
    // The window's own script may have asked for this: its interpreter goes with the creator
    // once that script has returned.
    if (lCreator->isRunning())
        QTimer::singleShot(0, QCoreApplication::instance(), [lCreator] { delete lCreator; });
    else
        delete lCreator;
}

void TZulApp::destroyForms()
{
    while (Forms.Count() > 0) {
        TZulFormCreator *creator = Forms[Forms.Count() - 1];
        Forms.Delete(Forms.Count() - 1);
        // The window's destroy event runs while the creator and its interpreters exist.
        if (creator->Form())
            creator->EventFormDestroy();
        delete creator;
    }
}

// ---- The wait window ------------------------------------------------------------------------

void TZulApp::RegisterWaitForm(TZulWaitFormClass lFormClass)
{
    waitFormClass() = std::move(lFormClass);
}

void TZulApp::ShowWait(TObject *, const QString &)
{
    if (!ZulOnMainThread())
        return;
    if (!fWaitForm && waitFormClass())
        fWaitForm = waitFormClass()();
    if (fWaitForm)
        fWaitForm->show();
}

void TZulApp::HideWait()
{
    if (fWaitForm && ZulOnMainThread())
        fWaitForm->close();
}

// ---- Platform conditions --------------------------------------------------------------------

bool TZulApp::testXMLNode(IXMLNode *E, TQamDatabase *) const
{
    if (!E)
        return true;
    // Every condition is an attribute named "if...": most elements have none and are done
    // after one look at their attribute names.
    const IXMLNodeList *attributes = E->AttributeNodes();
    bool anyCondition = false;
    for (int32_t i = 0; i < attributes->GetCount() && !anyCondition; ++i)
        anyCondition = attributes->GetNode(i)->LocalName().startsWith(QLatin1String("if"), Qt::CaseInsensitive);
    if (!anyCondition)
        return true;
    const struct
    {
        const char *attribute;
        bool holds;
    } conditions[] = {{"ifwindows", isWindows()}, {"iflinux", isLinux()},     {"ifmacos", isMacOS()},
                      {"ifios", isIOS()},         {"ifandroid", isAndroid()}, {"ifmobile", isMobile()},
                      {"ifdebug", isDEBUG()},     {"ifdeveloper", isDEVELOPER()}};
    for (const auto &condition : conditions) {
        const QString value = E->getAttrS(QString::fromLatin1(condition.attribute)).toLower();
        if (value.isEmpty())
            continue;
        const bool wantsTrue = value == QLatin1String("true") || value == QLatin1String("1") || value == QLatin1String("yes");
        if (wantsTrue != condition.holds)
            return false;
    }
    return true;
}

// ---- Autostart ------------------------------------------------------------------------------

namespace {

// One argument of a desktop entry's Exec line, quoted: the characters the entry format
// reserves inside quotes are escaped, then backslashes once more for the string value.
QString quoteExecArgument(const QString &lText)
{
    QString quoted;
    for (const QChar c : lText) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The arguments on the same line: line breaks and other control characters become spaces.
QString oneLine(const QString &lText)
{
    QString line;
    for (const QChar c : lText)
        line += c.category() == QChar::Other_Control ? QLatin1Char(' ') : c;
    return line.replace(QLatin1Char('%'), QLatin1String("%%"));
}

} // namespace

QString TZulApp::AutoStartFile() const
{
    const QString name = QString(INFO.NAME).replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart/") + name +
           QStringLiteral(".desktop");
}

bool TZulApp::isAutoStart() const
{
    return QFile::exists(AutoStartFile());
}

void TZulApp::setAutoStart(bool lStatus, const QString &lParams)
{
    const QString file = AutoStartFile();
    if (!lStatus) {
        QFile::remove(file);
        return;
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return;
    const QString params = lParams.trimmed();
    const QString exec = quoteExecArgument(fProgramFile) + (params.isEmpty() ? QString() : QLatin1Char(' ') + oneLine(params));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nX-GNOME-Autostart-enabled=true\n")
                  .arg(oneLine(INFO.NAME), exec)
                  .toUtf8());
    out.commit();
}

// ---- Utilities ------------------------------------------------------------------------------

void TZulApp::ProcessMessages()
{
    if (ZulOnMainThread())
        QCoreApplication::processEvents();
}

void TZulApp::setSkin(const QString &lSkinName)
{
    fSkinName = lSkinName;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || !ZulOnMainThread())
        return;
    QStyle *style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!style) {
        ShowMessageError(QStringLiteral("Nie można ustawić skórki: ") + lSkinName);
        return;
    }
    app->setStyle(style);
    // The skins' colours: a light slate look for the program's own skin, Qt's Fusion
    // colours for any other name.
    if (lSkinName.compare(QLatin1String("Aqua Light Slate"), Qt::CaseInsensitive) == 0)
        app->setStyleSheet(QStringLiteral("QWidget { background-color: #e8edf2; color: #1d2733; }"
                                          "QLineEdit, QPlainTextEdit, QComboBox, QSpinBox, QListWidget"
                                          " { background-color: #ffffff; }"
                                          "QPushButton { background-color: #d3dde8; border: 1px solid #8fa3b8;"
                                          " padding: 3px 8px; }"));
    else
        app->setStyleSheet(QString());
}

TIniFile *TZulApp::OpenSecuredIniFile(const QString &lFileName)
{
    return new TIniFile(lFileName, QLatin1String(kSecuredIniPrefix) + getUniqueComputerHash(), true);
}

TZulPages *TZulApp::Pages() const
{
    return static_cast<TZulPages *>(fPages.data());
}

void TZulApp::setPages(TZulPages *lPages)
{
    fPages = lPages;
}
