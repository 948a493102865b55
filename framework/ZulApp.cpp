// The application base object's start-up and shutdown, and the home window shell.
#include "ZulApp.h"

#include "ZulFiles.h"
#include "ZulFormatSettings.h"
#include "ZulNamedMutex.h"
#include "ZulPromptLine.h"
#include "ZulXMLReader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>

Q_LOGGING_CATEGORY(lcZulApp, "zul.framework")

TZulApp *APP = nullptr;

namespace {

// The maker's web service; the worker tries the addresses of URLS in order.
const QString kDefaultServiceUrl = QStringLiteral("https://ws.zulprinter.invalid/api/");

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
      fURLS{kDefaultServiceUrl},
      fMainAppClass(lMainAppClass)
{
    APP = this;
    resetRegionalSettings();
    start(lProgramFile, lArguments);
}

void TZulApp::start(const QString &lProgramFile, const QStringList &lArguments)
{
    if (!loadPaths(lProgramFile))
        return;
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
    }
    INFO.FULLVERSION = INFO.VERSION + QStringLiteral(" (%1bit)").arg(QSysInfo::WordSize);
    if (INFO.NAME1.isEmpty()) {
        INFO.NAME1 = INFO.NAME;
        INFO.NAME2.clear();
    }
    INFO.INTVERSION = VersionToInt(INFO.VERSION);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(INFO.NAME);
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
        qCWarning(lcZulApp, "The data folder %s cannot be made", qUtf8Printable(PATH.DATA));
    PATH.DATA += PATH.S;
}

bool TZulApp::createApplicationObject()
{
    try {
        fMainApp = CreateAppObject(fMainAppClass);
        return true;
    } catch (const ZulError &e) {
        fail(e.message());
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool TZulApp::holdSingleInstance()
{
    fInstanceMutex = std::make_unique<ZulNamedMutex>(QStringLiteral("N:") + INFO.NAME + QStringLiteral(":Tovask:"));
    switch (fInstanceMutex->state()) {
    case ZulNamedMutex::State::Held:
        return true;
    case ZulNamedMutex::State::Unavailable:
        // Without a lock file nothing can tell another instance apart; the start goes on.
        qCWarning(lcZulApp, "The single-instance lock %s cannot be made: %s",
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
    try {
        fMainApp->Init();
        return true;
    } catch (const ZulError &e) {
        fail(e.message());
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    return false;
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
    if (fMainApp) {
        fMainApp->BeforeRun();
        fMainApp->RunGUI(lForm);
        fMainApp->AfterRunGUI();
    }
    return true;
}

void TZulApp::CreateMainForm(QWidget *lForm)
{
    if (!fPreloader || !fPreloader->Forms().find(QStringLiteral("@Main")))
        return;
    fHomeForm = lForm;
    lForm->setWindowTitle(INFO.NAME + QStringLiteral(" v") + INFO.VERSION);
}

// ---- Shutdown ---------------------------------------------------------------------------

TZulApp::~TZulApp()
{
    if (fMainApp) {
        try {
            fMainApp->BeforeEnd();
        } catch (const std::exception &e) {
            qCWarning(lcZulApp, "The application object failed to end: %s", e.what());
        }
    }
    fCMDLines.reset();
    fXMLHomeFile.reset();
    fPreloader.reset();
    fMainApp.reset();
    fURLS.clear();
    fInstanceMutex.reset();
    if (APP == this)
        APP = nullptr;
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
