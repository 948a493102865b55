// The translation service and the message translation.
#include "framework/ZulLang.h"

#include "framework/ZulAppContext.h"
#include "core/ZulCrypt.h"
#include "core/ZulIniFiles.h"
#include "platform/ZulRegistry.h"
#include "core/ZulUtils.h"
#include "framework/html/ZulHtmlPanel.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

namespace {

const QString kBuiltInCode = QStringLiteral("PL");
const QString kHomeSection = QStringLiteral("Home");
const QString kMessagesSection = QStringLiteral("Messages");
const QString kDefaultsSection = QStringLiteral("DEFAULTS");
const QString kConfigSection = QStringLiteral("config");
// The value read for a key the language file lacks; no translation is ever this text.
const QString kMissing = QStringLiteral("@#");
const QString kCaption = QStringLiteral("Caption");
const QString kLanguageChanged = QStringLiteral("Zmiana języka nastąpi po ponownym uruchomieniu programu!");

constexpr QChar kProtectedHash = QChar(0x0163);
constexpr QChar kProtectedHashCapital = QChar(0x0162);

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Texts that are never looked up: blanks, the "keep" markers, numbers and separators.
bool isNeverTranslated(const QString &S)
{
    if (S.trimmed().isEmpty() || S == QLatin1String("@") || S == QLatin1String("@empty@"))
        return true;
    return S[0] == QLatin1Char('-') || isAsciiDigit(S[0]);
}

// Names the forms framework gives components that have none, and the message name "#",
// stand for the text's digest.
bool keyedByDigest(const QString &lName)
{
    return lName.isEmpty() || lName == QLatin1String("#") || lName.startsWith(QLatin1String("zulItem")) ||
           lName.startsWith(QLatin1String("zulMenuItem"));
}

// A window definition's name up to a "_" after its first character.
QString sectionOf(const QString &lSection)
{
    const qsizetype underscore = lSection.indexOf(QLatin1Char('_'));
    return underscore > 0 ? lSection.left(underscore) : lSection;
}

QString restoreProtected(QString lText)
{
    lText.replace(kProtectedHash, QLatin1Char('#'));
    lText.replace(kProtectedHashCapital, QLatin1Char('#'));
    return lText;
}

// The placeholder number at lText[lAt] == '%' ("%n%", n written without leading zeros),
// and the length of the placeholder; -1 when none starts there.
int placeholderAt(const QString &lText, qsizetype lAt, qsizetype &lLength)
{
    qsizetype end = lAt + 1;
    while (end < lText.size() && isAsciiDigit(lText[end]))
        ++end;
    const qsizetype digits = end - lAt - 1;
    if (digits == 0 || digits > 9 || end >= lText.size() || lText[end] != QLatin1Char('%'))
        return -1;
    if (digits > 1 && lText[lAt + 1] == QLatin1Char('0'))
        return -1;
    lLength = digits + 2;
    return lText.mid(lAt + 1, digits).toInt();
}

// One pass over the translation: arguments go in, unfilled placeholders up to 5 and "%0%"
// go out, everything else (the arguments included) is copied as it stands.
QString fillArguments(const QString &lText, const QStringList &lArguments)
{
    constexpr int kLastRemoved = 5;
    const int count = static_cast<int>(lArguments.size());
    QString out;
    out.reserve(lText.size());
    qsizetype at = 0;
    while (at < lText.size()) {
        qsizetype length = 0;
        const int n = lText[at] == QLatin1Char('%') ? placeholderAt(lText, at, length) : -1;
        if (n < 0 || (n > count && n > kLastRemoved)) {
            out += lText[at++];
            continue;
        }
        if (n >= 1 && n <= count)
            out += restoreProtected(lArguments[n - 1]);
        at += length;
    }
    return out;
}

} // namespace

// ---- Creation -------------------------------------------------------------------------------

TZulLang::TZulLang(const TPATHS &lPaths)
    : fPaths(lPaths),
      fLangFolder(lPaths.DATA + QStringLiteral("lang")),
      fLangName(QStringLiteral("Polski")),
      fLangCode(kBuiltInCode),
      fCountryName(QStringLiteral("Polska")),
      fCountryCode(kBuiltInCode)
{
}

TZulLang::~TZulLang()
{
    const std::lock_guard lock(fMutex);
    if (fLangFile && !LangSupport)
        fLangFile->setReadOnly(true);
    closeFiles();
}

QString TZulLang::DigestKey(const QString &lText)
{
    return TZulCrypt::MD5(lText.toLower());
}

// ---- Languages and countries -------------------------------------------------------------

void TZulLang::LoadLanguagesList()
{
    fLangs.Clear();
    fCountries.Clear();
    fLangs.Add(kBuiltInCode, new TZulLangItem{QString(), QStringLiteral("Polski"), kBuiltInCode, QString()});
    const QDir root(fLangFolder);
    if (fLangFolder.isEmpty() || !root.exists())
        return;
    const QFileInfoList folders = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders) {
        const QFileInfoList files =
            QDir(folder.filePath()).entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files)
            addItems(folder.fileName(), file.filePath());
    }
}

void TZulLang::addItems(const QString &lFolder, const QString &lFileName)
{
    const std::unique_ptr<TIniFile> ini = openFile(lFileName, true);
    const auto add = [&](const QString &lSection, TZulList<TZulLangItem> &lList) {
        const QString name = ini->ReadString(lSection, QStringLiteral("Name"), QString());
        const QString code = ini->ReadString(lSection, QStringLiteral("Code"), QString());
        if (!name.isEmpty() && !code.isEmpty())
            lList.Add(code, new TZulLangItem{lFolder, name, code, lFileName});
    };
    add(QStringLiteral("LANG"), fLangs);
    add(QStringLiteral("COUNTRY"), fCountries);
}

std::unique_ptr<TIniFile> TZulLang::openFile(const QString &lFileName, bool lReadOnly) const
{
    auto ini = std::make_unique<TIniFile>(lFileName, fEncryptPass, fEncrypt);
    ini->setReadOnly(lReadOnly);
    return ini;
}

TZulLangItem *TZulLang::FindLanguage(const QString &lName) const
{
    for (int32_t i = 0; i < fLangs.Count(); ++i) {
        TZulLangItem *item = fLangs[i];
        if (item->Code.compare(lName, Qt::CaseInsensitive) == 0 || item->Name.compare(lName, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

TZulLangItem *TZulLang::FindCountry(const QString &lName) const
{
    for (int32_t i = 0; i < fCountries.Count(); ++i) {
        TZulLangItem *item = fCountries[i];
        if (item->Code.compare(lName, Qt::CaseInsensitive) == 0 || item->Name.compare(lName, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

void TZulLang::InitLang(QMenu *M)
{
    LoadLanguagesList();
    fMenu = M;
    if (M) {
        for (int32_t i = 0; i < fLangs.Count(); ++i) {
            const TZulLangItem *item = fLangs[i];
            QAction *action = M->addAction(item->Name);
            action->setStatusTip(item->Code);
            action->setCheckable(true);
            const QString code = item->Code;
            QObject::connect(action, &QAction::triggered, &fMenuReceiver, [this, code] { onMenuClick(code); });
        }
    }
    QString lang = kBuiltInCode;
    if (!fPaths.REGISTRYKEY.isEmpty()) {
        ZulRegistry registry;
        if (registry.OpenKey(fPaths.REGISTRYKEY, true) && registry.ValueExists(QStringLiteral("Language")))
            lang = registry.ReadValue(QStringLiteral("Language")).toString().trimmed();
    }
    QString country;
    {
        const TIniFile config(fPaths.CONFIGFILE);
        lang = config.ReadString(kConfigSection, QStringLiteral("lang"), lang);
        country = config.ReadString(kConfigSection, QStringLiteral("country"), kBuiltInCode);
    }
    SetLang(lang, false);
    SetCountry(country, false);
}

void TZulLang::onMenuClick(const QString &lCode)
{
    if (fLangFolder.isEmpty() || !QDir(fLangFolder).exists())
        return;
    SetLang(lCode, true);
    if (IZulAppContext *app = ZulAppContext())
        app->ShowMessageInfo(kLanguageChanged);
}

void TZulLang::SetLang(const QString &lName, bool lSaveSettings)
{
    const TZulLangItem *item = FindLanguage(lName);
    if (!item)
        return;
    {
        const std::lock_guard lock(fMutex);
        fLangFile.reset();
        if (!item->FileName.isEmpty())
            fLangFile = openFile(item->FileName, fReadOnly);
        fLangName = item->Name;
        fLangCode = item->Code;
    }
    if (lSaveSettings)
        SaveSettings(QString(), QString());
    markMenu();
}

void TZulLang::SetCountry(const QString &lName, bool lSaveSettings)
{
    const TZulLangItem *item = FindCountry(lName);
    if (!item)
        return;
    {
        const std::lock_guard lock(fMutex);
        fCountryFile.reset();
        if (!item->FileName.isEmpty())
            fCountryFile = openFile(item->FileName, true);
        fCountryName = item->Name;
        fCountryCode = item->Code;
    }
    if (lSaveSettings)
        SaveSettings(QString(), QString());
    markMenu();
}

void TZulLang::markMenu()
{
    if (!fMenu)
        return;
    const QString code = LangCode();
    const QList<QAction *> actions = fMenu->actions();
    for (QAction *action : actions)
        action->setChecked(action->statusTip() == code);
}

void TZulLang::SaveSettings(const QString &lLang, const QString &lCountry)
{
    const QString lang = lLang.isEmpty() ? LangCode() : lLang;
    const QString country = lCountry.isEmpty() ? CountryCode() : lCountry;
    TIniFile config(fPaths.CONFIGFILE);
    config.WriteString(kConfigSection, QStringLiteral("lang"), lang);
    config.WriteString(kConfigSection, QStringLiteral("country"), country);
}

void TZulLang::Reload()
{
    {
        const std::lock_guard lock(fMutex);
        closeFiles();
    }
    SetLang(LangCode(), false);
    SetCountry(CountryCode(), false);
}

void TZulLang::closeFiles()
{
    fLangFile.reset();
    fCountryFile.reset();
}

void TZulLang::Save()
{
    const std::lock_guard lock(fMutex);
    if (fLangFile && !fReadOnly)
        fLangFile->UpdateFile();
}

void TZulLang::DecryptCountryFile()
{
    const std::lock_guard lock(fMutex);
    if (fCountryFile)
        fCountryFile->SaveFile(QString(), QStringLiteral("@"));
}

// ---- Look-ups -------------------------------------------------------------------------------

QString TZulLang::TransItem(const QString &S, const QString &lName, const QString &lType, const QString &lSection)
{
    const std::lock_guard lock(fMutex);
    if (!fLangFile || isNeverTranslated(S))
        return S;
    const QString section = lSection.isEmpty() ? kHomeSection : lSection;
    const QString name = keyedByDigest(lName) ? DigestKey(S) : lName;
    const QString key = TZulUtils::StringToItem(name + QLatin1Char(':') + lType);
    const QString value = fLangFile->ReadString(section, key, kMissing);
    if (value == kMissing) {
        // A key that would not read back as itself is not stored: it would be added again
        // at every look-up.
        if (!fReadOnly && TIniFile::IsStorable(section, key))
            fLangFile->WriteString(section, key, S);
        return S;
    }
    return value == QLatin1String("@") ? S : value;
}

QString TZulLang::TransDefault(const QString &lName, const QString &lDefault) const
{
    const std::lock_guard lock(fMutex);
    QString value = lDefault;
    if (fLangFile)
        value = fLangFile->ReadString(kDefaultsSection, lName, value);
    if (fCountryFile)
        value = fCountryFile->ReadString(kDefaultsSection, lName, value);
    return value;
}

QString TZulLang::LangName() const
{
    const std::lock_guard lock(fMutex);
    return fLangName;
}

QString TZulLang::LangCode() const
{
    const std::lock_guard lock(fMutex);
    return fLangCode;
}

QString TZulLang::CountryName() const
{
    const std::lock_guard lock(fMutex);
    return fCountryName;
}

QString TZulLang::CountryCode() const
{
    const std::lock_guard lock(fMutex);
    return fCountryCode;
}

QString TZulLang::LangFileName() const
{
    const std::lock_guard lock(fMutex);
    return fLangFile ? fLangFile->FileName() : QString();
}

QString TZulLang::CountryFileName() const
{
    const std::lock_guard lock(fMutex);
    return fCountryFile ? fCountryFile->FileName() : QString();
}

bool TZulLang::ReadOnly() const
{
    const std::lock_guard lock(fMutex);
    return fReadOnly;
}

void TZulLang::setReadOnly(bool value)
{
    const std::lock_guard lock(fMutex);
    fReadOnly = value;
    if (fLangFile)
        fLangFile->setReadOnly(value);
}

bool TZulLang::Encrypt() const
{
    const std::lock_guard lock(fMutex);
    return fEncrypt;
}

void TZulLang::setEncrypt(bool value)
{
    const std::lock_guard lock(fMutex);
    fEncrypt = value;
    if (fLangFile)
        fLangFile->setEncrypt(value);
    if (fCountryFile)
        fCountryFile->setEncrypt(value);
}

// ---- Windows --------------------------------------------------------------------------------

void TZulLang::InitForm(QWidget *lForm, const QString &lSection)
{
    if (!lForm || LangCode() == kBuiltInCode)
        return;
    const QString section = sectionOf(lSection);
    lForm->setWindowTitle(TransItem(lForm->windowTitle(), QStringLiteral("Form"), QStringLiteral("Title"), section));
    translateChildren(lForm, section);
}

void TZulLang::translateChildren(QObject *lParent, const QString &lSection)
{
    const QObjectList children = lParent->children();
    for (QObject *child : children) {
        // Qt's own inner parts (the line edit of a spin box) are no components, but some
        // hold the window's components (a scroll area's viewport, the pages of tabs).
        if (!child->objectName().startsWith(QLatin1String("qt_")))
            translateComponent(child, lSection);
        const auto *widget = qobject_cast<QWidget *>(child);
        const bool ownWindow = widget && widget->isWindow() && !qobject_cast<QMenu *>(child);
        // An HTML panel's fields are its text's, not the window's.
        if (!ownWindow && !dynamic_cast<TZulHtmlPanel *>(child))
            translateChildren(child, lSection);
    }
}

void TZulLang::translateComponent(QObject *lComponent, const QString &lSection)
{
    const QString name = lComponent->objectName();
    const auto caption = [&](const QString &lText) { return TransItem(lText, name, kCaption, lSection); };
    if (auto *action = qobject_cast<QAction *>(lComponent)) {
        // A submenu's own action carries the submenu's title, which the menu translates.
        if (!action->isSeparator() && !action->menu())
            action->setText(caption(action->text()));
    } else if (auto *menu = qobject_cast<QMenu *>(lComponent)) {
        menu->setTitle(caption(menu->title()));
    } else if (auto *button = qobject_cast<QAbstractButton *>(lComponent)) {
        button->setText(caption(button->text()));
    } else if (auto *label = qobject_cast<QLabel *>(lComponent)) {
        label->setText(caption(label->text()));
    } else if (auto *group = qobject_cast<QGroupBox *>(lComponent)) {
        group->setTitle(caption(group->title()));
    } else if (auto *edit = qobject_cast<QLineEdit *>(lComponent)) {
        const QObject *owner = edit->parent();
        if (!qobject_cast<const QAbstractSpinBox *>(owner) && !qobject_cast<const QComboBox *>(owner))
            edit->setText(TransItem(edit->text(), name, QStringLiteral("Text"), lSection));
    } else if (auto *tabs = qobject_cast<QTabWidget *>(lComponent)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, TransItem(tabs->tabText(i), tabs->widget(i)->objectName(), kCaption, lSection));
    }
}

// ---- Message translation ----------------------------------------------------------------------

QString TranslateMessageText(TZulLang *lLang, const QString &lString, const QString &lName, const QString &lType)
{
    return lLang ? lLang->TransItem(lString, lName, lType, kMessagesSection) : lString;
}

QString TranslateMessage(TZulLang *lLang, const QString &lString, const QString &lName, const QString &lType)
{
    if (lString.isEmpty())
        return QString();
    const qsizetype hash = lString.indexOf(QLatin1Char('#'));
    const qsizetype percent = lString.indexOf(QLatin1Char('%'));
    if (hash < 0 || percent < 0 || percent > hash)
        return TranslateMessageText(lLang, lString, lName, lType);
    const QStringList parts = lString.split(QLatin1Char('#'));
    return fillArguments(TranslateMessageText(lLang, parts.first(), lName, lType), parts.mid(1));
}

QString ProtectMessageArgument(const QString &lString)
{
    QString text = lString;
    text.replace(QLatin1Char('#'), kProtectedHash);
    return text;
}
