// TZulLang, the translation service: lists the languages and countries whose files lie in
// the language folder, remembers the user's choice, translates windows component by
// component and answers single look-ups; plus the message translation that fills "%1%".."%5%".
#pragma once

#include "core/ZulClasses.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>

class QMenu;
class QWidget;
class TIniFile;
struct TPATHS;

// One available language or country.
struct TZulLangItem
{
    QString Folder;    // name of the language folder's subfolder the file lies in
    QString Name;      // display name
    QString Code;      // short code such as "PL"
    QString FileName;  // full name of the language file; empty for the built-in language
};

// Language files are INI files with the sections "LANG" and "COUNTRY" (keys "Name" and
// "Code"), one translation section per window ("Home" when none is named, "Messages" for
// messages) and "DEFAULTS". A translation key is a name, ":" and a type ("Title",
// "Caption", "Text" or "Msg"); the name is the component's name or, for texts without
// one, DigestKey of the text. The value "@" keeps the untranslated text.
//
// Threads: TransItem, TransDefault, the codes and the message translation may be called
// from any thread; one lock guards the open files, so a worker's look-up never meets a
// file being replaced and a missing key added while ReadOnly is off is added safely.
// Everything else (the lists, the menu, windows) belongs to the main thread.
class TZulLang : public TObject
{
public:
    // The built-in language ("Polski", "PL") and country ("Polska", "PL"), no files open,
    // empty lists, LangFolder lPaths.DATA + "lang". ReadOnly and Encrypt on, no password.
    // lPaths supplies the settings file and the registry key when they are used, so it
    // must outlive the service.
    explicit TZulLang(const TPATHS &lPaths);
    // Writes the language file back when ReadOnly is off and LangSupport on, then closes
    // both files.
    ~TZulLang() override;
    TZulLang(const TZulLang &) = delete;
    TZulLang &operator=(const TZulLang &) = delete;

    // The digest key of a text without a name of its own: the MD5 of the UTF-8 bytes of
    // the text lower-cased by Unicode rules (QString::toLower), as 32 upper-case
    // hexadecimal digits. Every caller that keys texts by their digest uses this.
    static QString DigestKey(const QString &lText);

    // Empties both lists and adds the built-in language first; then, when LangFolder
    // exists, every "*.ini" file of its immediate subfolders (in name order) that names a
    // language (section "LANG") or a country (section "COUNTRY") with both a non-empty
    // "Name" and "Code". Files that cannot be read add nothing.
    void LoadLanguagesList();
    // The first language (country) whose code or name equals lName without regard to
    // case; null when none does.
    TZulLangItem *FindLanguage(const QString &lName) const;
    TZulLangItem *FindCountry(const QString &lName) const;

    // Lists the languages; with a menu, adds one checkable item per language (its name as
    // text, its code as status tip) whose click chooses that language, saves the choice
    // and tells the user it takes effect after a restart (ignored while LangFolder does
    // not exist). Then chooses the language of the registry value "Language" under
    // REGISTRYKEY, overridden by key "lang" of section "config" of the settings file
    // ("PL" without either), and the country of key "country" ("PL"), without saving.
    void InitLang(QMenu *M);
    // Chooses the language whose code or name is lName: the open language file is closed
    // (written back unless ReadOnly), the language's file opened (none for the built-in
    // language), LangName and LangCode set, the choice saved when lSaveSettings, and the
    // menu item of LangCode checked. An unknown lName changes nothing.
    void SetLang(const QString &lName, bool lSaveSettings);
    // As SetLang for the country; the country file is always read-only.
    void SetCountry(const QString &lName, bool lSaveSettings);
    // Writes keys "lang" and "country" of section "config" of the settings file; an empty
    // argument writes the current code. A file that cannot be written is left as it was.
    void SaveSettings(const QString &lLang, const QString &lCountry);
    // Closes both files and opens those of the current codes again, without saving.
    void Reload();
    // Writes the language file back unless ReadOnly.
    void Save();
    // Writes the open country file back to its own name in plain text.
    void DecryptCountryFile();

    // Translates a window unless the language is the built-in "PL": its title (name
    // "Form", type "Title"), then every component below it by object name: menus, menu
    // items, buttons, labels, group boxes and tab pages as "Caption", line edits as
    // "Text". The section is lSection up to a "_" after its first character. HTML panels,
    // Qt's own inner parts and separate windows below it are left alone. Null does nothing.
    void InitForm(QWidget *lForm, const QString &lSection);
    // The translation of S in section lSection ("Home" when empty) under the key lName:lType,
    // where "#", an empty name or one beginning with "zulItem" or "zulMenuItem" stands for
    // DigestKey(S). S itself without a language file, for a blank S, "@", "@empty@", an S
    // beginning with "-" or a digit, a value "@" and a missing key; with ReadOnly off a
    // missing key is added with S as its value so translators find it.
    QString TransItem(const QString &S, const QString &lName, const QString &lType, const QString &lSection);
    // Key lName of section "DEFAULTS": the language file's value (lDefault when missing),
    // then the country file's value with that as default.
    QString TransDefault(const QString &lName, const QString &lDefault) const;

    const TZulList<TZulLangItem> &Langs() const { return fLangs; }
    const TZulList<TZulLangItem> &Countries() const { return fCountries; }
    QString LangName() const;
    QString LangCode() const;
    QString CountryName() const;
    QString CountryCode() const;
    // Full name of the open language (country) file; empty when none is open.
    QString LangFileName() const;
    QString CountryFileName() const;

    const QString &LangFolder() const { return fLangFolder; }
    void setLangFolder(const QString &value) { fLangFolder = value; }
    const QString &EncryptPass() const { return fEncryptPass; }
    // Used for files opened from now on.
    void setEncryptPass(const QString &value) { fEncryptPass = value; }
    bool ReadOnly() const;
    // Also sets the open language file's read-only flag.
    void setReadOnly(bool value);
    bool Encrypt() const;
    // Also switches the open files: off writes them in plain text at once (TIniFile::setEncrypt).
    void setEncrypt(bool value);
    // The language file is written back at destruction only while this is on.
    bool LangSupport = true;
    // A switch for scripts; the framework itself never reads it.
    bool CountrySupport = true;

private:
    void addItems(const QString &lFolder, const QString &lFileName);
    std::unique_ptr<TIniFile> openFile(const QString &lFileName, bool lReadOnly) const;
    void closeFiles();
    void markMenu();
    void onMenuClick(const QString &lCode);
    void translateChildren(QObject *lParent, const QString &lSection);
    void translateComponent(QObject *lComponent, const QString &lSection);

    const TPATHS &fPaths;
    TZulList<TZulLangItem> fLangs;
    TZulList<TZulLangItem> fCountries;
    QString fLangFolder;
    QString fEncryptPass;
    QPointer<QMenu> fMenu;
    // Receives the menu's clicks; freed with the service, so a menu that outlives it
    // calls nothing.
    QObject fMenuReceiver;

    // Guards the files, the codes and names, and the flags below.
    mutable std::mutex fMutex;
    std::unique_ptr<TIniFile> fLangFile;
    std::unique_ptr<TIniFile> fCountryFile;
    QString fLangName;
    QString fLangCode;
    QString fCountryName;
    QString fCountryCode;
    bool fReadOnly = true;
    bool fEncrypt = true;
};

// ---- Message translation ----------------------------------------------------------------
// A message may carry arguments: the text, then each argument after a "#", with the
// placeholders "%1%".."%5%" in the text. An argument that itself holds "#" is passed
// protected (ProtectMessageArgument).

// The text translated in section "Messages" under lName:lType; lString unchanged without
// a service (lLang null).
QString TranslateMessageText(TZulLang *lLang, const QString &lString, const QString &lName, const QString &lType);
// The message translation: empty for an empty text. When the text holds "#" and "%" and
// its first "%" comes before its first "#", only the part before the first "#" is
// translated; in the translation each "%n%" with n from 1 to the number of arguments
// becomes argument n (its protected "#" restored), "%0%" and the other placeholders up to
// "%5%" are removed, anything else stays. The text is read once, so an argument that
// holds a placeholder is never filled in again. Otherwise the whole text is translated.
QString TranslateMessage(TZulLang *lLang, const QString &lString, const QString &lName, const QString &lType);
// Protects a text passed as an argument: every "#" becomes U+0163.
QString ProtectMessageArgument(const QString &lString);
