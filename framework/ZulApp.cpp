// The application base object's start-up and shutdown, and the home window shell.
#include "framework/ZulApp.h"
#include "framework/ZulAppTitle.h"

#include "framework/ZulFiles.h"
#include "core/ZulFormatSettings.h"
#include "framework/ZulLang.h"
#include "framework/ZulLogging.h"
#include "framework/forms/ZulForms.h"
#include "platform/ZulNamedMutex.h"
#include "framework/script/ZulPascal.h"
#include "script/ZulScriptContext.h"
#include "framework/ZulWebAPI.h"
#include "core/ZulPromptLine.h"
#include "core/ZulTranslate.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "platform/ZulMainThread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>

TZulApp *APP = nullptr;

namespace {

const QString kAlreadyRunning = QStringLiteral("Aplikacja jest już uruchomiona!");
const QString kNoProgramDefinition =
    QStringLiteral("Brak wymaganych plików. Zainstaluj aplikację ponownie. Kod błędu: 0x100");
const QString kDamagedProgramDefinition =
    QStringLiteral("Uszkodzone pliki konfiguracyjne #0x102. Zainstaluj aplikację ponownie. Msg:");

// Whether message boxes can be seen: a widget application on a platform with a screen
// a user looks at. Under "offscreen" a modal box would block a headless start for good.
bool hasDisplay()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The start-up's own message: always on standard error, and in a plain box where a
// display exists, since it can come before any window.
void showStartMessage(const QString &lTitle, const QString &lText)
{
    const QByteArray line = lText.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    if (hasDisplay())
        QMessageBox(QMessageBox::NoIcon, lTitle, lText, QMessageBox::Ok).exec();
}

// Files can be made and removed in lFolder: a stale probe left by an interrupted start
// is removed, then a new probe is made and removed again. Any failure means no.
bool canWriteFolder(const QString &lFolder)
{
    const QString probe = lFolder + QStringLiteral("save.test");
    QFile::remove(probe);
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    return file.remove();
}

// Whether the file name, not a folder before it, has a "." in it.
bool hasExtension(const QString &lName)
{
    const qsizetype dot = lName.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = std::max(lName.lastIndexOf(QLatin1Char('/')), lName.lastIndexOf(QLatin1Char('\\')));
    return dot > separator;
}

// The settings file the "config" option names: a bare name lies in the data folder, a
// relative path below the program folder, anything else is taken as it stands.
QString configFileName(const QString &lValue, const TPATHS &lPath)
{
    if (lValue.isEmpty())
        return lPath.DATA + QStringLiteral("config.ini");
    QString name = lValue;
    if (!hasExtension(name))
        name += QStringLiteral(".ini");
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')))
        return lPath.DATA + name;
    const bool rooted = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'));
    if (name.size() > 1 && !rooted && name[1] != QLatin1Char(':'))
        return lPath.APP + name;
    return name;
}

// An address on a host of the reserved ".invalid" domain stands in for one not set yet: no
// name service ever answers it.
bool placeholderAddress(const QString &lUrl)
{
    return QUrl(lUrl).host().endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive);
}

// The "webapi" elements of the program definition name the web service's base addresses in
// the order they are tried; without any (or with placeholders only) there is none, and the
// program contacts nobody.
QStringList readServiceUrls(const IXMLNode &lProgram)
{
    QStringList named;
    for (int32_t i = 0; i < lProgram.FieldCount(); ++i) {
        const IXMLNode *child = lProgram.FindFieldByIndex(i);
        const QString url = child->getText().trimmed();
        if (child->NodeName() == QLatin1String("webapi") && !url.isEmpty() && !placeholderAddress(url))
            named.append(url);
    }
    return named;
}

} // namespace

int32_t VersionToInt(const QString &lVersion)
{
    QStringList parts = lVersion.split(QLatin1Char('.'));
    while (parts.size() < 3)
        parts.append(QStringLiteral("0"));
    QString digits;
    for (qsizetype i = 0; i < 3; ++i) {
        const QString &part = parts[i];
        digits += part.size() < 2 ? QLatin1Char('0') + part : part.left(2);
    }
    bool ok = false;
    const int32_t value = digits.toInt(&ok, 10);
    return ok ? value : 0;
}

// ---- Start-up ---------------------------------------------------------------------

TZulApp::TZulApp(const TZulAppClass &lMainAppClass)
    : TZulApp(lMainAppClass, QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1))
{
}

TZulApp::TZulApp(const TZulAppClass &lMainAppClass, const QString &lProgramFile, const QStringList &lArguments)
    : fCMDLines(std::make_unique<TZulPromptLine>()),
      fPreloader(std::make_unique<TZulFiles>()),
      fMainAppClass(lMainAppClass)
{
    APP = this;
    ZulSetAppContext(this);
    SetZulTranslator([this](const QString &lString) { return TTL(lString); });
    resetRegionalSettings();
    start(lProgramFile, lArguments);
}

void TZulApp::start(const QString &lProgramFile, const QStringList &lArguments)
{
    fProgramFile = QFileInfo(lProgramFile).absoluteFilePath();
    if (!loadPaths(lProgramFile))
        return;
    createTranslation();
    fCMDLines->AddParam(QStringLiteral("multiinstance"), 0,
                        QStringLiteral("/multiinstance - możliwość uruchomienia wielu instancji aplikacji"));
    fCMDLines->AddParam(QStringLiteral("config"), 1,
                        QStringLiteral("/config [name] - nazwa pliku konfiguracyjnego"));
    if (!createApplicationObject())
        return;
    fCMDLines->Analise(lArguments);
    if (!holdSingleInstance())
        return;
    setConfigFile();
    if (!initApplicationObject())
        return;
    scanDefinitions();
    fInitialized = true;
    fScriptRunner = [this](const QString &lCode) { RunServiceScript(lCode); };
    startWebService();
}

void TZulApp::startWebService()
{
    if (TZulWebApi::Instance())
        return;
    fWebApiHost = std::make_unique<TZulAppWebApiHost>(this);
    new TZulWebApi(fWebApiHost.get());  // frees itself once its body ended
}

void TZulApp::resetRegionalSettings()
{
    SetZulFormatSettings(TZulFormatSettings{});
    // QCoreApplication takes the user's locale for the C library; number texts written and
    // read with printf and strtod must keep "." whatever that locale says.
    std::setlocale(LC_NUMERIC, "C");
}

bool TZulApp::loadPaths(const QString &lProgramFile)
{
    const QFileInfo program(lProgramFile);
    PATH.S = QStringLiteral("/");
    PATH.TMP = QDir::tempPath() + PATH.S;
    PATH.APP = program.absolutePath() + PATH.S;
    PATH.APPHOME = PATH.APP;
    PATH.DATA = PATH.APPHOME + QStringLiteral("data");
    PATH.CACHE = PATH.APPHOME + QStringLiteral("cache");

    if (QFileInfo::exists(PATH.APPHOME + QStringLiteral("nousb.dat")))
        fUSBMode = false;
    if (fUSBMode && !canWriteFolder(PATH.APPHOME))
        fUSBMode = false;
    fDeveloper = QFileInfo::exists(PATH.APP + QStringLiteral("developer.ini")) ||
                 QFileInfo::exists(PATH.APP + QStringLiteral("developer.txt"));

    try {
        if (!loadProgramDefinition(program.completeBaseName())) {
            fail(kNoProgramDefinition);
            return false;
        }
        readProgramInformation();
    } catch (const ZulError &e) {
        fail(kDamagedProgramDefinition + e.message());
        return false;
    } catch (const std::exception &e) {
        fail(kDamagedProgramDefinition + QString::fromLocal8Bit(e.what()));
        return false;
    }
    setDataFolder();
    return true;
}

bool TZulApp::loadProgramDefinition(const QString &lExe)
{
    const QString exeXml = lExe + QStringLiteral(".xml");
    const QString programXml = QStringLiteral("program.xml");
    const QString mainXml = QStringLiteral("main.xml");
    const QString modules = PATH.APP + QStringLiteral("modules") + PATH.S;
    const QString plugins = PATH.APP + QStringLiteral("plugins") + PATH.S;
    const QStringList candidates = {
        PATH.APPHOME + exeXml,     PATH.APP + exeXml,         PATH.APPHOME + programXml, PATH.APP + programXml,
        modules + exeXml,          plugins + exeXml,          PATH.APPHOME + mainXml,    PATH.APP + mainXml,
        modules + programXml,      plugins + programXml,
    };
    for (const QString &candidate : candidates) {
        if (TXMLBuffers::Document document = fPreloader->BXML().ParseXMLFile(candidate)) {
            fStartFile = document->FileName();
            fXMLHomeFile = std::move(document);
            return true;
        }
    }
    return false;
}

void TZulApp::readProgramInformation()
{
    const IXMLNode *root = fXMLHomeFile->DocumentElement();
    if (const IXMLNode *program = root ? root->FindNode(QStringLiteral("program")) : nullptr) {
        const auto read = [program](const char *lElement, QString &lField) {
            lField = program->GetElementValue(QString::fromLatin1(lElement), lField);
        };
        read("title", INFO.NAME);
        read("subtitle1", INFO.NAME1);
        read("subtitle2", INFO.NAME2);
        read("dir", INFO.DIRNAME);
        read("url", INFO.URL);
        read("updateurl", INFO.URLUPDATE);
        read("id", INFO.ID);
        read("version", INFO.VERSION);
        fOldSkin = program->FindNode(QStringLiteral("oldskin")) != nullptr;
        read("skin", fSkinName);
        fURLS = readServiceUrls(*program);
        read("webapicafile", fURLSCAFile);
        if (!fURLSCAFile.isEmpty() && QFileInfo(fURLSCAFile).isRelative())
            fURLSCAFile = PATH.APP + fURLSCAFile;
    }
    INFO.FULLVERSION = INFO.VERSION + QStringLiteral(" (%1bit)").arg(QSysInfo::WordSize);
    if (INFO.NAME1.isEmpty()) {
        INFO.NAME1 = INFO.NAME;
        INFO.NAME2.clear();
    }
    INFO.INTVERSION = VersionToInt(INFO.VERSION);
    SetZulApplicationTitle(INFO.NAME);
    if (INFO.URL.isEmpty() && !fURLS.isEmpty())
        INFO.URL = fURLS.first();
}

void TZulApp::setDataFolder()
{
    QString base;
    if (fUSBMode)
        base = PATH.APPHOME;
    else
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + PATH.S;
    if (!INFO.DIRNAME.isEmpty())
        base += INFO.DIRNAME + PATH.S;
    PATH.DATA = base + QStringLiteral("data");
    if (!QDir().mkpath(PATH.DATA))
        qCWarning(lcZulFramework, "The data folder %s cannot be made", qUtf8Printable(PATH.DATA));
    PATH.DATA += PATH.S;
}

bool TZulApp::startStep(const std::function<void()> &lStep)
{
    try {
        lStep();
        return true;
    } catch (const ZulError &e) {
        fail(e.message());
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool TZulApp::createApplicationObject()
{
    return startStep([this] { fMainApp = CreateAppObject(fMainAppClass); });
}

bool TZulApp::holdSingleInstance()
{
    fInstanceMutex = std::make_unique<ZulNamedMutex>(QStringLiteral("N:") + INFO.NAME + QStringLiteral(":Tovask:"));
    switch (fInstanceMutex->state()) {
    case ZulNamedMutex::State::Held:
        return true;
    case ZulNamedMutex::State::Unavailable:
        // Without a lock file nothing can tell another instance apart; the start goes on.
        qCWarning(lcZulFramework, "The single-instance lock %s cannot be made: %s",
                  qUtf8Printable(fInstanceMutex->FileName()), qUtf8Printable(fInstanceMutex->ErrorString()));
        return true;
    case ZulNamedMutex::State::HeldElsewhere:
        break;
    }
    if (fCMDLines->isParam(QStringLiteral("multiinstance")))
        return true;
    fInstanceMutex.reset();
    fail(kAlreadyRunning);
    return false;
}

void TZulApp::setConfigFile()
{
    PATH.CONFIGFILE = configFileName(fCMDLines->Param(QStringLiteral("config"), 0, QString()), PATH);
}

bool TZulApp::initApplicationObject()
{
    return startStep([this] { fMainApp->Init(); });
}

void TZulApp::scanDefinitions()
{
    // The program folder itself, without its subfolders: the data folder of a portable
    // installation, where job files arrive, must never declare forms or filters.
    PATH.MODULES = PATH.APP + QStringLiteral("modules");
    fPreloader->AddFolder(PATH.APP, TZulFiles::ThisFolderOnly);
    fPreloader->AddFolder(PATH.MODULES, TZulFiles::WithSubfolders);
    fPreloader->AddFolder(PATH.APP + QStringLiteral("plugins"), TZulFiles::WithSubfolders);
    fPreloader->ParseFiles();
}

void TZulApp::fail(const QString &lText)
{
    fExitCode = 1;
    showStartMessage(INFO.NAME, lText);
}

// ---- Running --------------------------------------------------------------------------

bool TZulApp::RunGUI(QWidget *lForm)
{
    BeforeRun();
    if (fMainApp) {
        fMainApp->BeforeRun();
        fMainApp->RunGUI(lForm);
        fMainApp->AfterRunGUI();
    }
    return true;
}

void TZulApp::CreateMainForm(QWidget *lForm)
{
    TZulFormInfo *info = fPreloader ? fPreloader->Forms().find(QStringLiteral("@Main")) : nullptr;
    if (!info)
        return;
    fHomeForm = lForm;
    lForm->setWindowTitle(INFO.NAME + QStringLiteral(" v") + INFO.VERSION);
    if (!info->InheritedForm.isEmpty()) {
        TZulFormInfo *base = info->InheritedForm.compare(info->Name, Qt::CaseInsensitive) == 0
                                 ? fPreloader->Forms().findPriority(info->InheritedForm, info->Priority)
                                 : fPreloader->Forms().find(info->InheritedForm);
        if (base)
            TZulFormItemBase::setFormProperties(lForm, base->E);
    }
    TZulFormItemBase::setFormProperties(lForm, info->E);
    try {
        CreateOrReuseForm(nullptr, info, false, fMainApp ? fMainApp->DB() : nullptr, nullptr, nullptr, 0, lForm, false,
                          QString());
    } catch (const std::exception &e) {
        qCWarning(lcZulFramework, "The home window could not be built: %s", e.what());
    }
    watchMinimize(lForm);
    armTimer(1);
}

void TZulApp::BeforeRun()
{
    if (TZulWebApi *worker = TZulWebApi::Instance())
        worker->AutoCheck();
}

void TZulApp::BeforeEnd()
{
    constexpr int kEndWaits = 300;
    constexpr int kEndWaitMs = 10;
    TZulWebApi *worker = TZulWebApi::Instance();
    if (!worker)
        return;
    worker->setEnabled(false);
    worker->Terminate();
    for (int i = 0; i < kEndWaits && TZulWebApi::Instance(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(kEndWaitMs);
    }
    if (TZulWebApi::Instance())
        qCWarning(lcZulFramework, "The web-service worker did not end in time");
}

// ---- Windows and scripts ---------------------------------------------------------------------

namespace {

// Routes the home window's minimising to ApplicationMinimize.
class TMinimizeWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *lWatched, QEvent *lEvent) override
    {
        auto *form = qobject_cast<QWidget *>(lWatched);
        if (lEvent->type() == QEvent::WindowStateChange && form && form->isMinimized() && APP)
            APP->ApplicationMinimize();
        return false;
    }
};

} // namespace

void TZulApp::watchMinimize(QWidget *lForm)
{
    lForm->installEventFilter(new TMinimizeWatch(lForm));
}

void TZulApp::setTrayIcon(QSystemTrayIcon *lIcon, bool lHideWhileShown)
{
    fTrayIcon = lIcon;
    fTrayHideWhileShown = lHideWhileShown;
}

void TZulApp::HideApp()
{
    if (!fTrayIcon || !fHomeForm || !fHomeForm->isVisible())
        return;
    fHomeForm->hide();
    fHomeForm->setWindowState(fHomeForm->windowState() | Qt::WindowMinimized);
    if (fTrayHideWhileShown && QSystemTrayIcon::isSystemTrayAvailable())
        fTrayIcon->show();
}

void TZulApp::RestoreApp()
{
    if (!fTrayIcon || !fHomeForm)
        return;
    if (fTrayHideWhileShown)
        fTrayIcon->hide();
    fHomeForm->setWindowState(fHomeForm->windowState() & ~Qt::WindowMinimized);
    fHomeForm->showNormal();
    fHomeForm->raise();
    fHomeForm->activateWindow();
}

void TZulApp::ApplicationMinimize()
{
    HideApp();
}

bool TZulApp::RunPascal(TObject *, const QString &Code, const QString &fncName, const std::vector<TScriptValue> &lArgs)
{
    runPascal(Code, fncName, lArgs, {});
    return false;
}

void TZulApp::RunServiceScript(const QString &lCode)
{
    // Often enough that a command server's client hardly notices the script.
    constexpr qint64 kServeEventsEveryMs = 50;
    QElapsedTimer clock;
    clock.start();
    qint64 served = 0;
    bool late = false;
    const unsigned stops = TScriptContext::stopCount();
    const bool ran = runPascal(lCode, QString(), {}, [&] {
        if (clock.elapsed() - served >= kServeEventsEveryMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            served = clock.elapsed();
        }
        return late = clock.hasExpired(fServiceScriptTimeLimitMs);
    });
    if (ran)
        return;
    if (late)
        qCWarning(lcZulFramework, "A script of the web service was stopped: it ran longer than %d ms", fServiceScriptTimeLimitMs);
    else if (TScriptContext::stopCount() != stops)
        qCWarning(lcZulFramework, "A script of the web service was stopped: the program is ending");
}

bool TZulApp::runPascal(const QString &Code, const QString &fncName, const std::vector<TScriptValue> &lArgs,
                        std::function<bool()> lStopCheck)
{
    TZulPascal pascal(this, nullptr, nullptr, fMainApp.get());
    pascal.setStopCheck(std::move(lStopCheck));
    try {
        if (!pascal.LoadFromCode(Code, QString()) || !pascal.CompileAndRun(true))
            return false;
        if (!fncName.isEmpty())
            pascal.RunFunctionIfExists(fncName, lArgs);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcZulFramework, "A script failed: %s", qUtf8Printable(ZulErrorText(e)));
    }
    return false;
}

// ---- Translation ----------------------------------------------------------------------

void TZulApp::createTranslation()
{
    fLang = std::make_unique<TZulLang>(PATH);
    fLang->setEncryptPass(QStringLiteral("qfT8352"));
    fLang->setReadOnly(true);
    fLang->setEncrypt(true);
}

QString TZulApp::TL(const QString &lString, const QString &lName, const QString &lType) const
{
    return TranslateMessage(fLang.get(), lString, lName, lType);
}

QString TZulApp::TLRun(const QString &lString, const QString &lName, const QString &lType) const
{
    return TranslateMessageText(fLang.get(), lString, lName, lType);
}

QString TZulApp::TTL(const QString &lString) const
{
    return TL(lString, QStringLiteral("#"), QStringLiteral("Msg"));
}

QString TZulApp::TTLP(const QString &lString)
{
    return ProtectMessageArgument(lString);
}

QString TZulApp::TTLC(const QString &lString, const QString &lDefault) const
{
    return fLang ? fLang->TransDefault(lString, lDefault) : lDefault;
}

QString TZulApp::TTLName() const
{
    const QString code = fLang ? fLang->LangCode().toUpper() : QString();
    return code.isEmpty() ? QStringLiteral("PL") : code;
}

// ---- Text variables ----------------------------------------------------------------

namespace {

// The text "{@loadfile:NAME}" stands for: NAME as it stands, else a relative NAME beside the
// program's resources or in its home folder.
QString loadFileVariable(const QString &lName, const TPATHS &lPath)
{
    QString file = lName;
    const bool relative = lName.size() > 2 && !lName.startsWith(QLatin1Char('/')) &&
                          !lName.startsWith(QLatin1Char('\\')) && lName[1] != QLatin1Char(':');
    if (!QFileInfo::exists(file) && relative) {
        if (QFileInfo::exists(lPath.APP + QStringLiteral("../Resources/") + lName))
            file = lPath.APP + QStringLiteral("../Resources/") + lName;
        else if (QFileInfo::exists(lPath.APPHOME + lName))
            file = lPath.APPHOME + lName;
    }
    if (!QFileInfo(file).isFile())
        return QStringLiteral("File ") + lName + QStringLiteral(" not found!");
    return TZulUtils::LoadTextFromFile(file);
}

}  // namespace

QString TZulApp::S2Vis(const QString &lCaption, TObject *) const
{
    if (lCaption.isEmpty() || lCaption == QLatin1String("@empty@"))
        return lCaption;
    const QList<std::pair<QString, QString>> variables{
        {QStringLiteral("@appname"), INFO.NAME + QStringLiteral(" v") + INFO.VERSION},
        {QStringLiteral("@appversion"), INFO.VERSION},
        {QStringLiteral("@appproducent"), INFO.PRODUCENT},
        {QStringLiteral("@appid"), INFO.ID},
        {QStringLiteral("@pathapp"), PATH.APP},
        {QStringLiteral("@pathapphome"), PATH.APPHOME},
        {QStringLiteral("@pathdata"), PATH.DATA},
        {QStringLiteral("@pathtmp"), PATH.TMP},
        {QStringLiteral("@pathsep"), PATH.S},
        {QStringLiteral("@pathmodules"), PATH.MODULES},
        {QStringLiteral("@pathplugins"), PATH.PLUGINS},
        {QStringLiteral("@pathcache"), PATH.CACHE},
    };
    QString text = lCaption;
    qsizetype start = text.indexOf(QStringLiteral("{@"));
    while (start >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), start + 1);
        if (close < 0) {
            start = text.indexOf(QStringLiteral("{@"), start + 1);
            continue;
        }
        const QString name = text.mid(start + 1, close - start - 1);
        const auto known = std::find_if(variables.begin(), variables.end(),
                                        [&name](const auto &lVariable) { return lVariable.first == name; });
        QString inserted;
        if (known != variables.end())
            inserted = known->second;
        else if (name.startsWith(QLatin1String("@loadfile:")))
            inserted = loadFileVariable(name.mid(10), PATH);
        else {
            start = text.indexOf(QStringLiteral("{@"), start + 1);
            continue;
        }
        // The search goes on after the inserted text: a file that names itself is inserted
        // once, never without end.
        text.replace(start, close - start + 1, inserted);
        start = text.indexOf(QStringLiteral("{@"), start + inserted.size());
    }
    return text;
}

QString TZulApp::TTCName() const
{
    const QString code = fLang ? fLang->CountryCode().toUpper() : QString();
    return code.isEmpty() ? QStringLiteral("PL") : code;
}

// ---- Timer and alerts -------------------------------------------------------------------

namespace {

const QString kDatabaseLost = QStringLiteral(
    "Utracono połączenie z bazą danych! Uruchom ponownie program gdy odzyskasz połączenie z siecią.");
const QString kReconnecting = QStringLiteral("Trwa wznawianie połączenia. Funkcja chwilowo niedostępna!");
// Yes and No, and OK alone, in the numbering of TZulApp::MessageBox.
constexpr int32_t kMessageBoxYesNo = 3;
constexpr int32_t kMessageBoxOK = 8;

// The tick is called from the event loop: a failure of its work is logged and ends there.
template <class Work>
void runLogged(const char *lWhat, Work &&lWork)
{
    try {
        lWork();
    } catch (const ZulError &e) {
        qCWarning(lcZulFramework, "%s failed: %s", lWhat, qUtf8Printable(e.message()));
    } catch (const std::exception &e) {
        qCWarning(lcZulFramework, "%s failed: %s", lWhat, e.what());
    }
}

} // namespace

std::unique_ptr<QTimer> TZulApp::createTimer()
{
    // Single-shot and started again as each wake-up begins: Qt never fires a timer whose
    // previous timeout is still being handled, and a question box's own message loop must
    // go on receiving ticks. With no alert waiting, the ticks of kIdleTicksPerWake periods
    // run together at the end of them: an idle program wakes once where it woke four times,
    // and every tick still comes, its work at most those periods late.
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this] {
        const int32_t due = fTicksArmed;
        if (!fAlerts->Closed())
            armTimer(fAlerts->Count() > 0 ? 1 : kIdleTicksPerWake);
        for (int32_t i = 0; i < due && !fAlerts->Closed(); ++i)
            TimerTick();
    });
    return timer;
}

void TZulApp::armTimer(int32_t lTicks)
{
    fTicksArmed = lTicks;
    fArmedAt.start();
    fTimer->start(fTickMs * lTicks);
}

// An alert queued while the timer waits for several periods is served at the end of the
// period running now; the ticks that have passed come first.
void TZulApp::hurryTimer()
{
    if (!fTimer->isActive() || fTicksArmed <= 1)
        return;
    const qint64 elapsed = fArmedAt.elapsed();
    fTicksArmed = std::min(int32_t(elapsed / fTickMs) + 1, fTicksArmed);
    fTimer->start(int(std::max<qint64>(0, qint64(fTicksArmed) * fTickMs - elapsed)));
}

void TZulApp::closeAlerts()
{
    fAlerts->Close();
    fTimer->stop();
}

bool TZulApp::TimerEnabled() const
{
    return fTimer->isActive();
}

int32_t TZulApp::TimerInterval() const
{
    return fTickMs;
}

void TZulApp::setTimerInterval(int32_t lMs)
{
    fTickMs = std::max(lMs, 1);
    if (fTimer->isActive())
        armTimer(1);
}

void TZulApp::SendMessageAlert(TObject *lFrom, TObject *lPage, int32_t lType, const QString &lMsg1,
                               const QString &lMsg2, const QString &lMsg3, const QString &lMsg4, const QString &lMsg5,
                               const QString &lMsg6)
{
    TAlertSystem alert;
    alert.fFrom = lFrom;
    alert.fPage = lPage;
    alert.fType = lType;
    alert.fMsg1 = lMsg1;
    alert.fMsg2 = lMsg2;
    alert.fMsg3 = lMsg3;
    alert.fMsg4 = lMsg4;
    alert.fMsg5 = lMsg5;
    alert.fMsg6 = lMsg6;
    if (fAlerts->Send(alert))
        QMetaObject::invokeMethod(fTimer.get(), [this] { hurryTimer(); }, Qt::QueuedConnection);
}

void TZulApp::ShowMessageInfoThread(const QString &lMsg)
{
    SendMessageAlert(nullptr, nullptr, atInformation, lMsg);
}

void TZulApp::ShowMessageErrorThread(const QString &lMsg)
{
    SendMessageAlert(nullptr, nullptr, atError, lMsg);
}

void TZulApp::ShowMessageAlertThread(const QString &lMsg)
{
    SendMessageAlert(nullptr, nullptr, atWarning, lMsg);
}

void TZulApp::MessageBoxThread(const QString &lTitle, const QString &lMsg, int32_t DlgType, int32_t Buttons,
                               const QString &IDMessage, const QString &lCode)
{
    SendMessageAlert(nullptr, nullptr, atQuestion, lTitle, lMsg, QString::number(DlgType), QString::number(Buttons),
                     IDMessage, lCode);
}

void TZulApp::Close()
{
    SendMessageAlert(nullptr, nullptr, atClose);
}

void TZulApp::TimerTick()
{
    if (fAlerts->Closed())
        return;
    ++fTimerTag;
    TAlertSystem alert;
    // A question box runs its own message loop, in which further ticks arrive: they count
    // and call RunTimer but leave the queue to the tick that is waiting.
    if (!fServingAlert && fAlerts->First(alert)) {
        fServingAlert = true;
        runLogged("An alert", [&] { serveAlert(alert); });
        fServingAlert = false;
        fAlerts->RemoveFirst();
    }
    if (fMainApp)
        runLogged("The application tick", [&] { fMainApp->RunTimer(fTimerTag); });
}

void TZulApp::serveAlert(const TAlertSystem &lAlert)
{
    switch (lAlert.fType) {
    case atInformation:
        ShowMessageInfoTitle(lAlert.fMsg1, QString());
        break;
    case atError:
        ShowMessageErrorTitle(lAlert.fMsg1, QString());
        break;
    case atQuestion:
        askQuestion(lAlert);
        break;
    case atNotification:
        notify(lAlert);
        break;
    case atWarning:
        ShowMessageAlertTitle(lAlert.fMsg1, QString());
        break;
    case atDatabaseLost:
        ShowMessageErrorTitle(kDatabaseLost, QString());
        break;
    case atReconnecting:
        ShowMessageErrorTitle(kReconnecting, QString());
        break;
    case atTerminate:
        APPTerminate();
        break;
    case atExecute:
        TZulUtils::Execute(lAlert.fMsg1);
        break;
    case atScript:
        runScript(lAlert.fMsg1);
        break;
    case atAskAndExecute:
        if (MessageBox(lAlert.fMsg2, lAlert.fMsg1, mtConfirmation, kMessageBoxYesNo, QString()) == ID_YES)
            TZulUtils::Execute(lAlert.fMsg3);
        break;
    case atClose:
        CloseRun();
        break;
    default:
        break;
    }
}

void TZulApp::askQuestion(const TAlertSystem &lAlert)
{
    // Scripts can queue any text as the dialog type and buttons: what is not a decimal
    // number still shows the message, as information with OK.
    bool typeRead = false;
    bool buttonsRead = false;
    const int32_t dlgType = lAlert.fMsg3.toInt(&typeRead, 10);
    const int32_t buttons = lAlert.fMsg4.toInt(&buttonsRead, 10);
    MessageBoxQuery(lAlert.fMsg1, lAlert.fMsg2, typeRead ? dlgType : mtInformation,
                    MessageBoxButtons(buttonsRead ? buttons : kMessageBoxOK), lAlert.fMsg5, QString(), QString(),
                    lAlert.fMsg6);
}

void TZulApp::notify(const TAlertSystem &lAlert)
{
    if (fNotifications && fNotifications->Available()) {
        fNotifications->Show(TTL(lAlert.fMsg1), TTL(lAlert.fMsg2));
        return;
    }
    if (lAlert.fMsg3 == QLatin1String("true"))
        ShowMessageInfoThread(lAlert.fMsg2);
}

void TZulApp::runScript(const QString &lCode)
{
    if (!fScriptRunner) {
        qCWarning(lcZulFramework, "A script alert was dropped: no script interpreter is available");
        return;
    }
    fScriptRunner(lCode);
}

void TZulApp::CloseRun()
{
    if (fMainApp)
        fMainApp->BeforeClose();
    if (fHomeForm)
        fHomeForm->close();
}

void TZulApp::APPTerminate()
{
    // exit, not quit: quit would first ask every window to close.
    QCoreApplication::exit(0);
}

// ---- Message boxes ------------------------------------------------------------------------

namespace {

QString defaultTitle(int32_t lDlgType)
{
    switch (lDlgType) {
    case mtError:
        return QStringLiteral("Błąd");
    case mtConfirmation:
        return QStringLiteral("Potwierdzenie");
    default:
        return QStringLiteral("Uwaga");
    }
}

} // namespace

void TZulApp::ShowMessage(const QString &lMsg)
{
    if (!ZulOnWidgetThread()) {
        qCWarning(lcZulFramework, "A message box cannot be shown here: %s", qUtf8Printable(lMsg));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString(), lMsg, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int32_t TZulApp::showMessageDlg(const QString &lMsg, int32_t DlgType, TMsgDlgButtons Buttons, const QString &lTitle)
{
    const QString title = lTitle.isEmpty() ? defaultTitle(DlgType) : lTitle;
    return MessageBoxQuery(title, lMsg, DlgType, Buttons, QString(), QString(), QString(), QString());
}

void TZulApp::ShowMessageErrorTitle(const QString &lMsg, const QString &lTitle)
{
    showMessageDlg(lMsg, mtError, MsgDlgButton(mbOK), lTitle);
}

void TZulApp::ShowMessageInfoTitle(const QString &lMsg, const QString &lTitle)
{
    showMessageDlg(lMsg, mtInformation, MsgDlgButton(mbOK), lTitle);
}

void TZulApp::ShowMessageAlertTitle(const QString &lMsg, const QString &lTitle)
{
    showMessageDlg(lMsg, mtWarning, MsgDlgButton(mbOK), lTitle);
}

void TZulApp::ShowMessageError(const QString &lMsg)
{
    if (ZulOnMainThread())
        ShowMessageErrorTitle(lMsg, QString());
    else
        ShowMessageErrorThread(lMsg);
}

void TZulApp::ShowMessageInfo(const QString &lMsg)
{
    if (ZulOnMainThread())
        ShowMessageInfoTitle(lMsg, QString());
    else
        ShowMessageInfoThread(lMsg);
}

void TZulApp::ShowMessageAlert(const QString &lMsg)
{
    if (ZulOnMainThread())
        ShowMessageAlertTitle(lMsg, QString());
    else
        ShowMessageAlertThread(lMsg);
}

void TZulApp::ShowDebugError(const QString &lMsg, bool lShow)
{
    ShowDebugErrorExt(QString(), QString(), lMsg, lShow);
}

void TZulApp::ShowDebugErrorExt(const QString &, const QString &lMsgException, const QString &lMsg, bool lAShow)
{
    if (!lAShow || !isDEVELOPER())
        return;
    ShowMessageError(QStringLiteral("%1%#") + TTLP(QStringLiteral("Wystąpił problem podczas wykonywania kodu.<br><b>") +
                                                    lMsg + QStringLiteral("</b><br>NS:") + lMsgException));
}

int32_t TZulApp::MessageBox(const QString &lTitle, const QString &lMsg, int32_t DlgType, int32_t Buttons,
                            const QString &IDMessage)
{
    return MessageBoxQuery(lTitle, lMsg, DlgType, MessageBoxButtons(Buttons), IDMessage, QString(), QString(),
                           QString()) &
           0x7F;
}

int32_t TZulApp::MessageBoxQuery(const QString &lTitle, const QString &lMsg, int32_t DlgType, TMsgDlgButtons Buttons,
                                 const QString &IDMessage, const QString &lP1, const QString &lP2, const QString &lCode)
{
    return TZulMessageBoxes::MessageBoxQuery(lTitle, lMsg, DlgType, Buttons, -1, IDMessage, lP1, lP2, lCode);
}

std::optional<QString> TZulApp::InputBox(TObject *, const QString &lTitle, const QString &lCaption,
                                        const QString &lDefault, const QString &lDesc)
{
    return TZulMessageBoxes::InputBox(lTitle, lCaption, lDefault, lDesc, -1, QString());
}

int32_t TZulApp::InputSelectBox(TObject *, const QString &lTitle, const QString &lCaption, const QStringList &lList,
                                int32_t lDefault, const QString &lDesc)
{
    return TZulMessageBoxes::InputSelectBox(lTitle, lCaption, lList, lDefault, lDesc);
}

// ---- Shutdown ---------------------------------------------------------------------------

TZulApp::~TZulApp()
{
    // Scripts still running (a job filter on a channel's thread) stop at once, so the
    // workers end within their budget and nothing they use is freed under them.
    TScriptContext::stopAllRuns();
    closeAlerts();
    if (fMainApp) {
        try {
            fMainApp->BeforeEnd();
        } catch (const std::exception &e) {
            qCWarning(lcZulFramework, "The application object failed to end: %s", e.what());
        }
    }
    BeforeEnd();
    destroyForms();
    delete fWaitForm.data();
    TZulPascal::FreeRemaining();
    fLang.reset();
    fCMDLines.reset();
    fXMLHomeFile.reset();
    fPreloader.reset();
    fMainApp.reset();
    fURLS.clear();
    fInstanceMutex.reset();
    if (APP == this) {
        SetZulTranslator({});
        ZulSetAppContext(nullptr);
        APP = nullptr;
    }
}

// ---- Home window shell ------------------------------------------------------------------

TfHome::TfHome()
{
    setWindowTitle(QStringLiteral("Home"));
    resize(640, 480);
    if (APP)
        APP->CreateMainForm(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// ---- The host over the application base object ----------------------------------------

QStringList TZulAppWebApiHost::ServiceUrls() const
{
    return fApp->URLS();
}

QString TZulAppWebApiHost::CAFile() const
{
    return fApp->URLSCAFile();
}

QList<std::pair<QString, QString>> TZulAppWebApiHost::InstallationFields() const
{
    return {{QStringLiteral("appname"), fApp->INFO.NAME},
            {QStringLiteral("appversion"), fApp->INFO.VERSION},
            {QStringLiteral("appcoreversion"), QStringLiteral("10")},
            {QStringLiteral("appplatform"), QStringLiteral("Windows")},
            {QStringLiteral("appbit"), QStringLiteral("32bit")},
            {QStringLiteral("lang"), fApp->Lang() ? fApp->Lang()->LangCode() : QString()},
            {QStringLiteral("country"), fApp->TTCName()},
            {QStringLiteral("appid"), fApp->INFO.ID},
            {QStringLiteral("developer"), fApp->isDEVELOPER() ? QStringLiteral("1") : QStringLiteral("0")}};
}

void TZulAppWebApiHost::SendMessageAlert(int32_t lType, const QString &lMsg1, const QString &lMsg2,
                                         const QString &lMsg3)
{
    fApp->SendMessageAlert(nullptr, nullptr, lType, lMsg1, lMsg2, lMsg3);
}

void TZulAppWebApiHost::ShowMessageError(const QString &lMsg)
{
    fApp->ShowMessageErrorThread(lMsg);
}

QString TZulAppWebApiHost::ExpandFileName(const QString &lName) const
{
    return fApp->S2Vis(lName, nullptr);
}

QString TZulAppWebApiHost::DataFolder() const
{
    return fApp->PATH.DATA;
}

TZulBaseApp *TZulAppWebApiHost::MainApp() const
{
    return fApp->MainApp();
}

bool TZulAppWebApiHost::MaySave(const QString &lFile) const
{
    TZulBaseApp *app = fApp->MainApp();
    return !app || app->WebAPIMaySave(lFile);
}

void TZulAppWebApiHost::SaveRefused(const QString &lName) const
{
    if (TZulBaseApp *app = fApp->MainApp())
        app->WebAPISaveRefused(lName);
    else
        TZulWebApiHost::SaveRefused(lName);
}
