#include "framework/ZulLang.h"

#include "framework/ZulApp.h"
#include "core/ZulCrypt.h"
#include "core/ZulIniFiles.h"
#include "core/ZulTranslate.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <thread>
#include <vector>
#include <sys/stat.h>

// Failure messages show texts as text.
static void PrintTo(const QString &lText, std::ostream *lOut)
{
    *lOut << '"' << lText.toStdString() << '"';
}

namespace {

const QString kPassword = QStringLiteral("qfT8352");

// The English language file. Digest keys: "Drukarka nie odpowiada", "Błąd %1% w linii %2%",
// "Plik %1%", "zapisz łącznie", "Pomoc", "Wiersz 1\r\nWiersz 2", "Zamknij".
const char kEnglish[] =
    "[LANG]\r\n"
    "Name=English\r\n"
    "Code=EN\r\n"
    "[Messages]\r\n"
    "7DF7C909AB9A925EFE44FA7C2860EA57:Msg=Printer does not respond\r\n"
    "32DC9F77D232A6320601925E303777DF:Msg=Error %1% in line %2%\r\n"
    "DDBD785B9BEE958A1F6E0838628A1E47:Msg=File %1%\r\n"
    "422CDAA18F5424C18B1A94A52923C443:Msg=TOTAL\r\n"
    "BF750C7AAA65EE8F89FF94CCAC7F6912:Msg=@\r\n"
    "7A568207B47B1C2A573C25F2EDFB1A19:Msg=Line 1#13#10Line 2\r\n"
    "[Home]\r\n"
    "Form:Title=Main window\r\n"
    "btnOK:Caption=Save\r\n"
    "F6F8740F42A1CFA7E2D96D05B59EB1C0:Caption=Close\r\n"
    "lblInfo:Caption=Information\r\n"
    "lblNested:Caption=Nested\r\n"
    "edtName:Text=Name\r\n"
    "mnFile:Caption=File\r\n"
    "mnExit:Caption=Exit\r\n"
    "gbOptions:Caption=Options\r\n"
    "cbPrint:Caption=Print\r\n"
    "tabGeneral:Caption=General\r\n"
    "mnSep:Caption=SEPARATOR\r\n"
    "lblDays:Caption=WEEK\r\n"
    "lblAt:Caption=AT\r\n"
    "lblEmpty:Caption=EMPTY\r\n"
    "lblBlank:Caption=BLANK\r\n"
    "[fSettings]\r\n"
    "btnOK:Caption=Apply\r\n"
    "[DEFAULTS]\r\n"
    "currency=USD\r\n"
    "paper=A4\r\n";

// Language and country in one file.
const char kGerman[] =
    "[LANG]\r\n"
    "Name=Deutsch\r\n"
    "Code=DE\r\n"
    "[COUNTRY]\r\n"
    "Name=Deutschland\r\n"
    "Code=DE\r\n"
    "[DEFAULTS]\r\n"
    "currency=EUR\r\n";

// The translation of "Stan %1%" carries Romanian letters.
const char kRomanian[] =
    "[LANG]\r\n"
    "Name=Română\r\n"
    "Code=RO\r\n"
    "[Messages]\r\n"
    "4ADB66567279930FC4F7EA3EE1021543:Msg=Starea ţării: %1%\r\n";

// A language folder with files in subfolders, a settings file and paths for the service.
class LangFolder
{
public:
    LangFolder()
    {
        fPaths.DATA = fDir.path() + QLatin1Char('/');
        fPaths.CONFIGFILE = fPaths.DATA + QStringLiteral("config.ini");
    }

    QString path(const QString &lRelative) const { return fPaths.DATA + QStringLiteral("lang/") + lRelative; }

    void writePlain(const QString &lRelative, const QByteArray &lText) const
    {
        const QString file = path(lRelative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lText);
    }
    void writeEncrypted(const QString &lRelative, const QByteArray &lText, const QString &lPassword = kPassword) const
    {
        const QString file = path(lRelative);
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_EQ(TZulCrypt::EncryptTextToFile(QString::fromUtf8(lText), file, lPassword), 0);
    }
    QByteArray bytes(const QString &lRelative) const
    {
        QFile in(path(lRelative));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // A service set up as the application base object sets it up, its languages listed.
    std::unique_ptr<TZulLang> service(bool lEncrypt = true) const
    {
        auto lang = std::make_unique<TZulLang>(fPaths);
        lang->setEncryptPass(kPassword);
        lang->setReadOnly(true);
        lang->setEncrypt(lEncrypt);
        lang->LoadLanguagesList();
        return lang;
    }

    TPATHS fPaths;

private:
    QTemporaryDir fDir;
};

QStringList codes(const TZulList<TZulLangItem> &lList)
{
    QStringList out;
    for (int32_t i = 0; i < lList.Count(); ++i)
        out.append(lList[i]->Code);
    return out;
}

} // namespace

// ---- Languages and countries ----------------------------------------------------------------

TEST(ZulLang, ListsTheBuiltInLanguageFirstThenTheNamedFilesOfEachSubfolder)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    folder.writeEncrypted(QStringLiteral("de/deutsch.ini"), kGerman);
    folder.writePlain(QStringLiteral("broken/nocode.ini"), "[LANG]\r\nName=Nameless\r\n");
    folder.writeEncrypted(QStringLiteral("foreign/other.ini"), kRomanian, QStringLiteral("other"));
    folder.writeEncrypted(QStringLiteral("en/notes.txt"), kRomanian);
    folder.writeEncrypted(QStringLiteral("toplevel.ini"), kRomanian);
    const auto lang = folder.service();

    EXPECT_EQ(codes(lang->Langs()), (QStringList{"PL", "DE", "EN"}));
    EXPECT_EQ(codes(lang->Countries()), QStringList{"DE"});
    const TZulLangItem *builtIn = lang->Langs()[0];
    EXPECT_EQ(builtIn->Name, QStringLiteral("Polski"));
    EXPECT_TRUE(builtIn->FileName.isEmpty());
    const TZulLangItem *english = lang->FindLanguage(QStringLiteral("english"));
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->Code, QStringLiteral("EN"));
    EXPECT_EQ(english->Folder, QStringLiteral("en"));
    EXPECT_EQ(english->FileName, folder.path(QStringLiteral("en/english.ini")));
    EXPECT_EQ(lang->FindLanguage(QStringLiteral("de")), lang->Langs()[1]);
    EXPECT_EQ(lang->FindCountry(QStringLiteral("DEUTSCHLAND")), lang->Countries()[0]);
    EXPECT_EQ(lang->FindLanguage(QStringLiteral("Klingon")), nullptr);
    EXPECT_EQ(lang->FindCountry(QStringLiteral("EN")), nullptr);
}

TEST(ZulLang, AMissingLanguageFolderGivesOnlyTheBuiltInLanguage)
{
    LangFolder folder;
    const auto lang = folder.service();
    EXPECT_EQ(codes(lang->Langs()), QStringList{"PL"});
    EXPECT_EQ(lang->Countries().Count(), 0);
    EXPECT_EQ(lang->LangFolder(), folder.fPaths.DATA + QStringLiteral("lang"));
}

TEST(ZulLang, AnUnknownCodeKeepsTheCurrentLanguageAndCountry)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("de/deutsch.ini"), kGerman);
    const auto lang = folder.service();
    lang->SetLang(QStringLiteral("Deutsch"), false);
    lang->SetCountry(QStringLiteral("de"), false);
    lang->SetLang(QStringLiteral("XX"), false);
    lang->SetCountry(QStringLiteral("XX"), false);
    EXPECT_EQ(lang->LangCode(), QStringLiteral("DE"));
    EXPECT_EQ(lang->LangName(), QStringLiteral("Deutsch"));
    EXPECT_EQ(lang->CountryCode(), QStringLiteral("DE"));
    EXPECT_EQ(lang->CountryName(), QStringLiteral("Deutschland"));
    EXPECT_EQ(lang->LangFileName(), folder.path(QStringLiteral("de/deutsch.ini")));

    lang->SetLang(QStringLiteral("pl"), false);
    EXPECT_EQ(lang->LangCode(), QStringLiteral("PL"));
    EXPECT_TRUE(lang->LangFileName().isEmpty());
}

// ---- Look-ups -------------------------------------------------------------------------------

TEST(ZulLang, DigestKeyIsTheMd5OfTheUnicodeLowerCasedText)
{
    const struct Case
    {
        const char *text;
        const char *key;
    } cases[] = {
        {"Zamknij", "F6F8740F42A1CFA7E2D96D05B59EB1C0"},
        {"zamknij", "F6F8740F42A1CFA7E2D96D05B59EB1C0"},
        // Polish capitals lower-case too, not only A to Z.
        {"ZAPISZ ŁĄCZNIE", "422CDAA18F5424C18B1A94A52923C443"},
        {"zapisz łącznie", "422CDAA18F5424C18B1A94A52923C443"},
        {"Wiersz 1\r\nWiersz 2", "7A568207B47B1C2A573C25F2EDFB1A19"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulLang::DigestKey(QString::fromUtf8(c.text)), QString::fromLatin1(c.key)) << c.text;
}

TEST(ZulLang, TranslatesByNameOrDigestFromAnEncryptedFile)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    const auto lang = folder.service();
    lang->SetLang(QStringLiteral("EN"), false);

    const struct Case
    {
        const char *text, *name, *type, *section, *expected;
    } cases[] = {
        {"Drukarka nie odpowiada", "#", "Msg", "Messages", "Printer does not respond"},
        {"ZAPISZ ŁĄCZNIE", "#", "Msg", "Messages", "TOTAL"},
        {"Zapisz Łącznie", "#", "Msg", "Messages", "TOTAL"},
        {"Wiersz 1\r\nWiersz 2", "#", "Msg", "Messages", "Line 1\r\nLine 2"},
        {"OK", "btnOK", "Caption", "Home", "Save"},
        {"OK", "btnOK", "Caption", "", "Save"},
        {"OK", "btnOK", "Caption", "fSettings", "Apply"},
        {"OK", "btnOK", "Caption", "fOther", "OK"},
        {"Zamknij", "zulItem12", "Caption", "Home", "Close"},
        {"Zamknij", "zulMenuItem3", "Caption", "Home", "Close"},
        {"Zamknij", "", "Caption", "Home", "Close"},
        {"Zamknij", "btnClose", "Caption", "Home", "Zamknij"},
        {"Nieznany tekst", "#", "Msg", "Messages", "Nieznany tekst"},
        // The value "@" keeps the text.
        {"Pomoc", "#", "Msg", "Messages", "Pomoc"},
        // Never looked up, although their keys are in the file.
        {"-", "mnSep", "Caption", "Home", "-"},
        {"7 dni", "lblDays", "Caption", "Home", "7 dni"},
        {"@", "lblAt", "Caption", "Home", "@"},
        {"@empty@", "lblEmpty", "Caption", "Home", "@empty@"},
        {"   ", "lblBlank", "Caption", "Home", "   "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lang->TransItem(QString::fromUtf8(c.text), QString::fromLatin1(c.name), QString::fromLatin1(c.type),
                                  QString::fromLatin1(c.section)),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.name << " / " << c.section;
}

TEST(ZulLang, TranslatesFromAPlainFileWithEncryptionOffAndLeavesItPlain)
{
    LangFolder folder;
    folder.writePlain(QStringLiteral("en/english.ini"), kEnglish);
    const auto lang = folder.service(false);
    lang->SetLang(QStringLiteral("EN"), false);
    EXPECT_EQ(lang->TransItem(QStringLiteral("OK"), QStringLiteral("btnOK"), QStringLiteral("Caption"), QString()),
              QStringLiteral("Save"));
    EXPECT_EQ(folder.bytes(QStringLiteral("en/english.ini")), QByteArray(kEnglish));
}

TEST(ZulLang, AFileUnderAnotherPasswordIsNeitherListedNorRead)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish, QStringLiteral("another"));
    const QByteArray before = folder.bytes(QStringLiteral("en/english.ini"));
    const auto lang = folder.service();
    lang->SetLang(QStringLiteral("EN"), false);
    EXPECT_EQ(lang->LangCode(), QStringLiteral("PL"));
    EXPECT_EQ(folder.bytes(QStringLiteral("en/english.ini")), before);
}

TEST(ZulLang, TheBuiltInLanguageTranslatesNothing)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    const auto lang = folder.service();
    lang->SetLang(QStringLiteral("EN"), false);
    lang->SetLang(QStringLiteral("PL"), false);

    EXPECT_EQ(lang->TransItem(QStringLiteral("OK"), QStringLiteral("btnOK"), QStringLiteral("Caption"), QString()),
              QStringLiteral("OK"));
    EXPECT_EQ(lang->TransDefault(QStringLiteral("currency"), QStringLiteral("PLN")), QStringLiteral("PLN"));
    QWidget form;
    form.setWindowTitle(QStringLiteral("Okno główne"));
    auto *button = new QPushButton(QStringLiteral("OK"), &form);
    button->setObjectName(QStringLiteral("btnOK"));
    lang->InitForm(&form, QStringLiteral("Home"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Okno główne"));
    EXPECT_EQ(button->text(), QStringLiteral("OK"));
}

TEST(ZulLang, DefaultsComeFromTheCountryFileThenTheLanguageFile)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    folder.writeEncrypted(QStringLiteral("de/deutsch.ini"), kGerman);
    const auto lang = folder.service();
    lang->SetLang(QStringLiteral("EN"), false);
    lang->SetCountry(QStringLiteral("DE"), false);

    const struct Case
    {
        const char *name, *expected;
    } cases[] = {{"currency", "EUR"}, {"paper", "A4"}, {"margin", "5"}};
    for (const Case &c : cases)
        EXPECT_EQ(lang->TransDefault(QString::fromLatin1(c.name), QStringLiteral("5")), QString::fromLatin1(c.expected))
            << c.name;
}

TEST(ZulLang, WritableFilesCollectEveryMissingKey)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    {
        const auto lang = folder.service();
        lang->setReadOnly(false);
        lang->SetLang(QStringLiteral("EN"), false);
        EXPECT_EQ(TranslateMessage(lang.get(), QStringLiteral("Gotowe"), QStringLiteral("#"), QStringLiteral("Msg")),
                  QStringLiteral("Gotowe"));
        EXPECT_EQ(lang->TransItem(QStringLiteral("Ustawienia"), QStringLiteral("btnSetup"), QStringLiteral("Caption"),
                                  QStringLiteral("fSettings_2")),
                  QStringLiteral("Ustawienia"));
        EXPECT_EQ(lang->TransItem(QStringLiteral("Linia A\nLinia B"), QStringLiteral("lblTwo"),
                                  QStringLiteral("Caption"), QString()),
                  QStringLiteral("Linia A\nLinia B"));
    }
    // Written back encrypted when the service ends.
    EXPECT_FALSE(folder.bytes(QStringLiteral("en/english.ini")).contains("Gotowe"));
    const TIniFile written(folder.path(QStringLiteral("en/english.ini")), kPassword);
    EXPECT_EQ(written.ReadString(QStringLiteral("Messages"), QStringLiteral("C20674CBB0040AD8AD3160FFC0FCD8F5:Msg"),
                                 QString()),
              QStringLiteral("Gotowe"));
    EXPECT_EQ(written.ReadString(QStringLiteral("fSettings_2"), QStringLiteral("btnSetup:Caption"), QString()),
              QStringLiteral("Ustawienia"));
    EXPECT_TRUE(written.Text().contains(QStringLiteral("lblTwo:Caption=Linia A#10Linia B")));
    EXPECT_EQ(written.ReadString(QStringLiteral("Home"), QStringLiteral("btnOK:Caption"), QString()),
              QStringLiteral("Save"));
}

TEST(ZulLang, LookUpsNeverWriteWhenReadOnlyOrWithoutLangSupport)
{
    const struct Case
    {
        const char *what;
        bool readOnly, langSupport;
    } cases[] = {{"read-only", true, true}, {"without language support", false, false}};
    for (const Case &c : cases) {
        LangFolder folder;
        folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
        const QByteArray before = folder.bytes(QStringLiteral("en/english.ini"));
        {
            const auto lang = folder.service();
            lang->setReadOnly(c.readOnly);
            lang->LangSupport = c.langSupport;
            lang->SetLang(QStringLiteral("EN"), false);
            lang->TransItem(QStringLiteral("Gotowe"), QStringLiteral("#"), QStringLiteral("Msg"), QString());
        }
        EXPECT_EQ(folder.bytes(QStringLiteral("en/english.ini")), before) << c.what;
    }
}

TEST(ZulLang, ConcurrentLookUpsAddEveryMissingKeyOnce)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    constexpr int kThreads = 4;
    constexpr int kTexts = 50;
    {
        const auto lang = folder.service();
        lang->setReadOnly(false);
        lang->SetLang(QStringLiteral("EN"), false);
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&lang, t] {
                for (int i = 0; i < kTexts; ++i) {
                    const QString text = QStringLiteral("Komunikat %1 wątku %2").arg(i).arg(t);
                    lang->TransItem(text, QStringLiteral("msg%1x%2").arg(i).arg(t), QStringLiteral("Msg"),
                                    QStringLiteral("Messages"));
                    lang->TransItem(QStringLiteral("Drukarka nie odpowiada"), QStringLiteral("#"),
                                    QStringLiteral("Msg"), QStringLiteral("Messages"));
                }
            });
        for (std::thread &worker : workers)
            worker.join();
    }
    TIniFile written(folder.path(QStringLiteral("en/english.ini")), kPassword);
    QStringList fields;
    written.ReadFields(QStringLiteral("Messages"), fields);
    EXPECT_EQ(fields.size(), 6 + kThreads * kTexts);
    EXPECT_EQ(written.ReadString(QStringLiteral("Messages"), QStringLiteral("msg49x3:Msg"), QString()),
              QStringLiteral("Komunikat 49 wątku 3"));
}

TEST(ZulLang, ReloadReadsTheFilesOfTheCurrentCodesAgain)
{
    LangFolder folder;
    folder.writePlain(QStringLiteral("en/english.ini"), kEnglish);
    const auto lang = folder.service(false);
    lang->SetLang(QStringLiteral("EN"), false);
    folder.writePlain(QStringLiteral("en/english.ini"), "[LANG]\r\nName=English\r\nCode=EN\r\n"
                                                        "[Home]\r\nbtnOK:Caption=Store\r\n");
    lang->Reload();
    EXPECT_EQ(lang->LangCode(), QStringLiteral("EN"));
    EXPECT_EQ(lang->TransItem(QStringLiteral("OK"), QStringLiteral("btnOK"), QStringLiteral("Caption"), QString()),
              QStringLiteral("Store"));
}

// ---- Messages -------------------------------------------------------------------------------

TEST(ZulLang, MessagesFillTheirArgumentsIntoTheTranslation)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    folder.writeEncrypted(QStringLiteral("ro/romana.ini"), kRomanian);
    const auto english = folder.service();
    english->SetLang(QStringLiteral("EN"), false);
    const auto romanian = folder.service();
    romanian->SetLang(QStringLiteral("RO"), false);

    const QString protectedHash = ProtectMessageArgument(QStringLiteral("a#b"));
    const struct Case
    {
        const char *what;
        TZulLang *lang;
        QString message;
        QString expected;
    } cases[] = {
        {"Polish, no service", nullptr, QStringLiteral("Błąd %1% w linii %2%#zapisu#7"),
         QStringLiteral("Błąd zapisu w linii 7")},
        {"translated template", english.get(), QStringLiteral("Błąd %1% w linii %2%#zapisu#7"),
         QStringLiteral("Error zapisu in line 7")},
        {"a missing argument's placeholder goes", english.get(), QStringLiteral("Błąd %1% w linii %2%#zapisu"),
         QStringLiteral("Error zapisu in line ")},
        {"no argument at all", english.get(), QStringLiteral("Plik %1%#"), QStringLiteral("File ")},
        {"protected hash in an argument", english.get(), QStringLiteral("Plik %1%#") + protectedHash,
         QStringLiteral("File a#b")},
        {"capital protection mark too", nullptr, QStringLiteral("Plik %1%#a") + QChar(0x0162) + QStringLiteral("b"),
         QStringLiteral("Plik a#b")},
        {"an argument is never filled in again", english.get(), QStringLiteral("Plik %1%#%2%#x"),
         QStringLiteral("File %2%")},
        {"%0% and unfilled placeholders up to 5 go, above 5 stay", nullptr,
         QStringLiteral("A%0%B%1%C%6%D%5%E%01%#x"), QStringLiteral("ABxC%6%DE%01%")},
        {"more than five arguments", nullptr, QStringLiteral("%7%%6%#1#2#3#4#5#6#7"), QStringLiteral("76")},
        {"a lone percent", nullptr, QStringLiteral("100% %1%#x"), QStringLiteral("100% x")},
        {"hash before percent: the whole text", english.get(), QStringLiteral("Nr #5 %1%"),
         QStringLiteral("Nr #5 %1%")},
        {"no arguments: protection stays", english.get(), protectedHash, protectedHash},
        {"whole text translated", english.get(), QStringLiteral("Drukarka nie odpowiada"),
         QStringLiteral("Printer does not respond")},
        {"empty", english.get(), QString(), QString()},
        {"literal @10 is text", nullptr, QStringLiteral("Kod %1%#@10"), QStringLiteral("Kod @10")},
        {"line breaks in arguments", nullptr, QStringLiteral("Błąd:\r\n%1%#a\r\nb"), QStringLiteral("Błąd:\r\na\r\nb")},
        {"Romanian letters of a translation stay", romanian.get(), QStringLiteral("Stan %1%#") + protectedHash,
         QStringLiteral("Starea ţării: a#b")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TranslateMessage(c.lang, c.message, QStringLiteral("#"), QStringLiteral("Msg")), c.expected)
            << c.what;
}

// ---- Windows --------------------------------------------------------------------------------

TEST(ZulLang, TranslatesAWindowComponentByComponent)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    const auto lang = folder.service();
    lang->SetLang(QStringLiteral("EN"), false);

    QWidget form;
    form.setWindowTitle(QStringLiteral("Okno główne"));
    const auto named = [](QObject *lObject, const char *lName) {
        lObject->setObjectName(QString::fromLatin1(lName));
        return lObject;
    };
    auto *ok = new QPushButton(QStringLiteral("OK"), &form);
    named(ok, "btnOK");
    auto *close = new QPushButton(QStringLiteral("Zamknij"), &form);
    auto *unknown = new QPushButton(QStringLiteral("Drukuj"), &form);
    named(unknown, "btnPrint");
    auto *info = new QLabel(QStringLiteral("Informacja"), &form);
    named(info, "lblInfo");
    auto *edit = new QLineEdit(QStringLiteral("Nazwa"), &form);
    named(edit, "edtName");
    auto *group = new QGroupBox(QStringLiteral("Opcje"), &form);
    named(group, "gbOptions");
    auto *nested = new QLabel(QStringLiteral("Zagnieżdżony"), group);
    named(nested, "lblNested");
    auto *check = new QCheckBox(QStringLiteral("Drukuj"), group);
    named(check, "cbPrint");
    auto *tabs = new QTabWidget(&form);
    auto *page = new QWidget;
    named(page, "tabGeneral");
    tabs->addTab(page, QStringLiteral("Ogólne"));
    auto *onPage = new QLabel(QStringLiteral("Informacja"), page);
    named(onPage, "lblInfo");
    auto *bar = new QMenuBar(&form);
    QMenu *file = bar->addMenu(QStringLiteral("Plik"));
    named(file, "mnFile");
    QAction *exit = file->addAction(QStringLiteral("Zakończ"));
    named(exit, "mnExit");
    QAction *separator = file->addSeparator();
    // A dialog below the window is a window of its own, translated when it is made.
    auto *dialog = new QDialog(&form);
    auto *dialogOk = new QPushButton(QStringLiteral("OK"), dialog);
    named(dialogOk, "btnOK");

    lang->InitForm(&form, QStringLiteral("Home_2"));

    const struct Case
    {
        const char *what;
        QString actual;
        const char *expected;
    } cases[] = {
        {"title", form.windowTitle(), "Main window"},
        {"named button", ok->text(), "Save"},
        {"unnamed button by digest", close->text(), "Close"},
        {"button without translation", unknown->text(), "Drukuj"},
        {"label", info->text(), "Information"},
        {"line edit", edit->text(), "Name"},
        {"group box", group->title(), "Options"},
        {"label in a group box", nested->text(), "Nested"},
        {"check box", check->text(), "Print"},
        {"tab page", tabs->tabText(0), "General"},
        {"label on a tab page", onPage->text(), "Information"},
        {"menu", file->title(), "File"},
        {"menu's own action", file->menuAction()->text(), "File"},
        {"menu item", exit->text(), "Exit"},
        {"separator", separator->text(), ""},
        {"separate window", dialogOk->text(), "OK"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected)) << c.what;
}

TEST(ZulLang, InitLangFillsTheMenuAndChoosesTheSavedLanguage)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    folder.writeEncrypted(QStringLiteral("de/deutsch.ini"), kGerman);
    {
        TIniFile config(folder.fPaths.CONFIGFILE);
        config.WriteString(QStringLiteral("config"), QStringLiteral("lang"), QStringLiteral("en"));
        config.WriteString(QStringLiteral("config"), QStringLiteral("country"), QStringLiteral("DE"));
    }
    const auto lang = folder.service();
    QMenu menu;
    lang->InitLang(&menu);

    EXPECT_EQ(lang->LangCode(), QStringLiteral("EN"));
    EXPECT_EQ(lang->CountryCode(), QStringLiteral("DE"));
    const QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    const char *const names[] = {"Polski", "Deutsch", "English"};
    const bool checked[] = {false, false, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(names[i]));
        EXPECT_EQ(actions[i]->isChecked(), checked[i]) << names[i];
    }

    // A click chooses the language and saves the choice; the country stays.
    actions[1]->trigger();
    EXPECT_EQ(lang->LangCode(), QStringLiteral("DE"));
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[2]->isChecked());
    const TIniFile config(folder.fPaths.CONFIGFILE);
    EXPECT_EQ(config.ReadString(QStringLiteral("config"), QStringLiteral("lang"), QString()), QStringLiteral("DE"));
    EXPECT_EQ(config.ReadString(QStringLiteral("config"), QStringLiteral("country"), QString()), QStringLiteral("DE"));
}

TEST(ZulLang, MenuClicksAreIgnoredWhileTheLanguageFolderIsMissing)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    const auto lang = folder.service();
    QMenu menu;
    lang->InitLang(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    lang->setLangFolder(folder.fPaths.DATA + QStringLiteral("gone"));
    menu.actions()[1]->trigger();
    EXPECT_EQ(lang->LangCode(), QStringLiteral("PL"));
    EXPECT_FALSE(QFileInfo::exists(folder.fPaths.CONFIGFILE));
}

TEST(ZulLang, AMenuThatOutlivesTheServiceCallsNothing)
{
    LangFolder folder;
    folder.writeEncrypted(QStringLiteral("en/english.ini"), kEnglish);
    QMenu menu;
    folder.service()->InitLang(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    menu.actions()[1]->trigger();
    EXPECT_FALSE(QFileInfo::exists(folder.fPaths.CONFIGFILE));
}

// ---- The application base object's service ---------------------------------------------------

TEST(ZulLang, TheApplicationBaseObjectOwnsAReadOnlyServiceAndForwardsMessages)
{
    QTemporaryDir dir;
    const QString bin = dir.path() + QStringLiteral("/bin/");
    const QString run = dir.path() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(run));
    ::chmod(QFile::encodeName(run).constData(), 0700);
    {
        QFile definition(bin + QStringLiteral("program.xml"));
        ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
        definition.write("<root><program><title>Tłumaczenia</title></program></root>\r\n");
    }
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    {
        TZulApp app(TZulAppClass(), bin + QStringLiteral("zulprinter"), {});
        ASSERT_TRUE(app.Initialized());
        TZulLang *lang = app.Lang();
        ASSERT_NE(lang, nullptr);
        EXPECT_EQ(lang->EncryptPass(), kPassword);
        EXPECT_TRUE(lang->ReadOnly());
        EXPECT_TRUE(lang->Encrypt());
        EXPECT_EQ(lang->LangFolder(), app.PATH.DATA + QStringLiteral("lang"));
        EXPECT_EQ(app.TTL(QStringLiteral("Błąd %1% w linii %2%#zapisu#7")), QStringLiteral("Błąd zapisu w linii 7"));
        EXPECT_EQ(app.TTLName(), QStringLiteral("PL"));

        const QString file = app.PATH.DATA + QStringLiteral("lang/en/english.ini");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_EQ(TZulCrypt::EncryptTextToFile(QString::fromUtf8(kEnglish), file, kPassword), 0);
        lang->LoadLanguagesList();
        lang->SetLang(QStringLiteral("english"), false);
        EXPECT_EQ(app.TTL(QStringLiteral("Drukarka nie odpowiada")), QStringLiteral("Printer does not respond"));
        // The other layers reach the same translation through core's hook.
        EXPECT_EQ(ZulTTL(QStringLiteral("Drukarka nie odpowiada")), QStringLiteral("Printer does not respond"));
        EXPECT_EQ(app.TTL(QStringLiteral("Błąd %1% w linii %2%#zapisu#") + app.TTLP(QStringLiteral("#7"))),
                  QStringLiteral("Error zapisu in line #7"));
        EXPECT_EQ(app.TTL(QStringLiteral("Nieznany tekst")), QStringLiteral("Nieznany tekst"));
        // Named look-ups of TL read the "Messages" section only.
        EXPECT_EQ(app.TL(QStringLiteral("OK"), QStringLiteral("btnOK"), QStringLiteral("Caption")), QStringLiteral("OK"));
        EXPECT_EQ(app.TTLC(QStringLiteral("currency"), QStringLiteral("PLN")), QStringLiteral("USD"));
        EXPECT_EQ(app.TTLName(), QStringLiteral("EN"));
        EXPECT_EQ(app.TTCName(), QStringLiteral("PL"));
    }
    // Without the application a text stands for itself again.
    EXPECT_EQ(ZulTTL(QStringLiteral("Drukarka nie odpowiada")), QStringLiteral("Drukarka nie odpowiada"));
    if (savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}
