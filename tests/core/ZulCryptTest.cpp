#include "core/ZulCrypt.h"

#include "core/ZulError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Expected values below were computed with python3 (hashlib, hmac, base64, and a few lines
// following the cipher's definition) and with `openssl enc`, never with the code under test.

namespace {

const QString Polish = QStringLiteral("Zażółć gęślą jaźń");

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct TextCase {
    const char *what;
    QString actual;
    QString expected;
};

void expectAll(const std::vector<TextCase> &cases)
{
    for (const TextCase &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

} // namespace

// ---- Digests ----------------------------------------------------------------------

TEST(ZulCrypt, DigestsAreTheStandardOnesInUpperCaseHex)
{
    expectAll({
        {"MD5 empty", TZulCrypt::MD5(""), "D41D8CD98F00B204E9800998ECF8427E"},
        {"MD5 Polish", TZulCrypt::MD5(Polish), "25AF8716284FC8EFBAB13DBB3B517085"},
        {"SHA1 abc", TZulCrypt::SHA1("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"SHA1 Polish", TZulCrypt::SHA1(Polish), "839B3ECD39C5AC4118A24E3EBEE3401B0F62D1FC"},
        {"MD5B bytes", TZulCrypt::MD5B(Polish.toUtf8()), "25AF8716284FC8EFBAB13DBB3B517085"},
        {"SHA1B bytes", TZulCrypt::SHA1B(QByteArray("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"SHA256 Polish", TZulCrypt::SHA256(Polish),
         "BC5348FD7C2DD8BBF411F0B9268265F7C2E0D31EBF314695882B8170C7E1E9D7"},
        {"SHA256B bytes", TZulCrypt::SHA256B(Polish.toUtf8()),
         "BC5348FD7C2DD8BBF411F0B9268265F7C2E0D31EBF314695882B8170C7E1E9D7"},
    });
}

TEST(ZulCrypt, HmacUsesTheNamedDigestAndRefusesUnknownOnes)
{
    expectAll({
        {"SHA256", TZulCrypt::HMAC(Polish, "SHA256", "klucz"),
         "132A1BF1667C0818B045ADD5E9136258F7D3234362B383611E3243CB7327E1DE"},
        {"empty name means SHA-256", TZulCrypt::HMAC(Polish, "", "klucz"),
         "132A1BF1667C0818B045ADD5E9136258F7D3234362B383611E3243CB7327E1DE"},
        {"sha512 lower case", TZulCrypt::HMAC(Polish, "sha512", "klucz"),
         "A3A9ABA18D32444EFBFBD47718D4783761A5865AACF4C8782320611033F86EC1"
         "69BE13343FF0F4C8F56D88B690567476E146A4D180A90DA8A7EA29910DA96508"},
        {"MD5", TZulCrypt::HMAC("The quick brown fox jumps over the lazy dog", "MD5", "key"),
         "80070713463E7749B90C2DC24911E275"},
        {"empty key", TZulCrypt::HMAC("abc", "SHA-256", ""),
         "FD7ADB152C05EF80DCCF50A1FA4C05D5A3EC6DA95575FC312AE7C5D091836351"},
        {"unknown digest", TZulCrypt::HMAC(Polish, "NOPE512", "klucz"), ""},
    });
}

TEST(ZulCrypt, FileDigestsCoverTheWholeContent)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("plik.txt");
    writeFile(name, "Ala ma kota\n");
    expectAll({
        {"MD5File", TZulCrypt::MD5File(name), "59E4F8F04C0571616989CE77E669CFB9"},
        {"MD5FileBase64", TZulCrypt::MD5FileBase64(name), "WeT48EwFcWFpic535mnPuQ=="},
        {"SHA1File", TZulCrypt::SHA1File(name), "4F37C04186D169B5FDB095696F8834BF5169A737"},
        {"SHA1FileBase64", TZulCrypt::SHA1FileBase64(name), "TzfAQYbRabX9sJVpb4g0v1Fppzc="},
        {"SHA256File", TZulCrypt::SHA256File(name),
         "C51BC001DB0206126E1681BA88497CE583F077A92E427E4F62DA96B691D28813"},
        {"SHA256FileBase64", TZulCrypt::SHA256FileBase64(name), "xRvAAdsCBhJuFoG6iEl85YPwd6kuQn5PYtqWtpHSiBM="},
    });
}

TEST(ZulCrypt, FileDigestOfAnUnreadableFileRaisesOrIsEmpty)
{
    const QString missing = QStringLiteral("/nonexistent/plik.txt");
    EXPECT_THROW(TZulCrypt::MD5File(missing), ZulError);
    EXPECT_THROW(TZulCrypt::SHA1File(missing), ZulError);
    EXPECT_THROW(TZulCrypt::MD5FileBase64(missing), ZulError);
    EXPECT_THROW(TZulCrypt::SHA1FileBase64(missing), ZulError);
    EXPECT_EQ(TZulCrypt::SHA256File(missing), "");
    EXPECT_EQ(TZulCrypt::SHA256FileBase64(missing), "");
}

// ---- The password text cipher -------------------------------------------------------

TEST(ZulCrypt, TextCipherGivesTheSystemsCipherTextOnBothSides)
{
    struct Case {
        QString text, password, expected;
    } const cases[] = {
        {Polish, "hasło",
         "QQd/DgByBwB6eXEEDAoCAQdycgAHBHZyBXJydgMCegx2And3A3UBcFogg4X0hIDAhr9hV/Ch96td8sEWXFDw+fSw"},
        {"Ala ma kota", "tajne", "RnEFBwQFDAkHBgYBBAIBdnIFAQh6ewoABXVyc3IJCwMFcXIEAAB2dEEqVhJYUBRTXkJR"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TZulCrypt::XORTextCrypt(c.text, c.password), c.expected) << c.text.toStdString();
        EXPECT_EQ(TZulCrypt::TextCrypt(c.text, c.password), c.expected) << "library: " << c.text.toStdString();
        EXPECT_EQ(TZulCrypt::XORTextDecrypt(c.expected, c.password), c.text);
        EXPECT_EQ(TZulCrypt::TextDecrypt(c.expected, c.password), c.text);
    }
}

TEST(ZulCrypt, TextCipherOpensOnlyWithItsPassword)
{
    const QString sealed = TZulCrypt::XORTextCrypt(Polish, "hasło");
    struct Case {
        const char *what;
        QString data, password, expected;
    } const cases[] = {
        {"same password", sealed, "hasło", Polish},
        {"other password", sealed, "haslo", "@@"},
        {"line breaks in Base64 are skipped", sealed.left(20) + "\r\n" + sealed.mid(20), "hasło", Polish},
        {"damaged digest", QString(sealed).replace(0, 4, "AAAA"), "hasło", "@@"},
        {"not Base64", "to nie jest Base64!", "hasło", "@@"},
        {"too short", "QQd/", "hasło", "@@"},
        {"empty text", "", "hasło", ""},
        {"empty password gives the text back", "zwykły tekst", "", "zwykły tekst"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TZulCrypt::XORTextDecrypt(c.data, c.password), c.expected) << c.what;
        EXPECT_EQ(TZulCrypt::TextDecrypt(c.data, c.password), c.expected) << "library: " << c.what;
        bool old = true;
        EXPECT_EQ(TZulCrypt::TextDecryptExt(c.data, c.password, old), c.expected) << "library ext: " << c.what;
        EXPECT_FALSE(old);
    }
}

TEST(ZulCrypt, TextCipherLeavesEmptyInputsAlone)
{
    EXPECT_EQ(TZulCrypt::XORTextCrypt("", "hasło"), "");
    EXPECT_EQ(TZulCrypt::XORTextCrypt("jawny", ""), "jawny");
    EXPECT_EQ(TZulCrypt::TextCrypt("jawny", ""), "jawny");
    EXPECT_EQ(TZulCrypt::XORTextCryptB(QByteArray("Ala ma kota"), "tajne"),
              "RnEFBwQFDAkHBgYBBAIBdnIFAQh6ewoABXVyc3IJCwMFcXIEAAB2dEEqVhJYUBRTXkJR");
}

TEST(ZulCrypt, TextCipherFileHoldsExactlyTheCipherBytes)
{
    QTemporaryDir dir;
    const QString own = dir.filePath("own.zul");
    const QString library = dir.filePath("library.zul");
    const QByteArray expected = QByteArray::fromHex(
        "3102750406730E7A7077770A0975707172030D0D747303747400770073700672080E077305007673415D52");

    ASSERT_EQ(TZulCrypt::XOREncryptTextToFile("Ala", own, "k"), 0);
    ASSERT_EQ(TZulCrypt::EncryptTextToFile("Ala", library, "k"), 0);
    EXPECT_EQ(readFile(own), expected);
    EXPECT_EQ(readFile(library), expected);

    bool old = true;
    EXPECT_EQ(TZulCrypt::DecryptTextFromFile(own, "k"), "Ala");
    EXPECT_EQ(TZulCrypt::DecryptTextFromFileExt(own, "k", old), "Ala");
    EXPECT_FALSE(old);
    EXPECT_EQ(TZulCrypt::XORDecryptTextFromFile(library, "k"), "Ala");
    EXPECT_EQ(TZulCrypt::XORDecryptTextFromFileExt(library, "k", old), "Ala");
    EXPECT_EQ(TZulCrypt::DecryptTextFromFile(own, "K"), "@@");
    EXPECT_EQ(TZulCrypt::XORDecryptTextFromFile(own, "K"), "@@");
}

TEST(ZulCrypt, TextCipherFileFailuresReadAsNotOpened)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("settings.ini");
    writeFile(plain, "[Main]\r\nKey=Value\r\n");
    const QString missing = dir.filePath("missing.zul");
    const QString unwritable = dir.filePath("no/such/folder/file.zul");

    EXPECT_EQ(TZulCrypt::DecryptTextFromFile(plain, "k"), "@@");
    EXPECT_EQ(TZulCrypt::XORDecryptTextFromFile(plain, "k"), "@@");
    EXPECT_EQ(TZulCrypt::DecryptTextFromFile(missing, "k"), "@@");
    EXPECT_EQ(TZulCrypt::XORDecryptTextFromFile(missing, "k"), "@@");
    EXPECT_EQ(TZulCrypt::XOREncryptTextToFile("x", unwritable, "k"), -101);
    EXPECT_EQ(TZulCrypt::EncryptTextToFile("x", unwritable, "k"), -101);
}

TEST(ZulCrypt, TextCipherFileWithAnEmptyPasswordReadsBackWithAnEmptyPasswordOnly)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("empty.zul");
    ASSERT_EQ(TZulCrypt::EncryptTextToFile(Polish, name, ""), 0);
    // Written with the digest of the empty text (DA39A3EE...), so the first byte is "D".
    EXPECT_EQ(readFile(name).left(1), "D");
    EXPECT_EQ(readFile(name).size(), 40 + Polish.toUtf8().size());
    EXPECT_EQ(TZulCrypt::DecryptTextFromFile(name, ""), Polish);
    EXPECT_EQ(TZulCrypt::XORDecryptTextFromFile(name, ""), Polish);
    EXPECT_EQ(TZulCrypt::DecryptTextFromFile(name, "k"), "@@");

    // An encrypted file opened without its password must not read as an empty text.
    const QString secret = dir.filePath("secret.zul");
    ASSERT_EQ(TZulCrypt::EncryptTextToFile("tajne", secret, "k"), 0);
    EXPECT_EQ(TZulCrypt::DecryptTextFromFile(secret, ""), "@@");
}

TEST(ZulCrypt, XorFileToFileIsNotOffered)
{
    try {
        TZulCrypt::XOREncryptFileToFile("a", "b", "c");
        FAIL() << "expected ZulError";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), "TODO!");
    }
}

// ---- The checksum cipher -----------------------------------------------------------

TEST(ZulCrypt, SimpleCipherWritesChecksumLengthAndXoredBytes)
{
    expectAll({
        {"ASCII password", TZulCrypt::SimpleCryptH("Zażółć", "abc"), "443130663B03A6DDA1D0A4E0A7E6"},
        {"Polish password: its UTF-8 bytes", TZulCrypt::SimpleCryptH("Zażółć", "żółw"),
         "443130669FDD060F0631B2477844"},
        {"Base64 form", TZulCrypt::SimpleCryptB("Zażółć", "abc"),
         QString::fromLatin1(QByteArray::fromHex("443130663B03A6DDA1D0A4E0A7E6").toBase64())},
        {"empty password", TZulCrypt::SimpleCryptH("Ala", ""), "416C61"},
        {"empty text", TZulCrypt::SimpleCryptH("", "abc"), ""},
    });
}

TEST(ZulCrypt, SimpleCipherOpensOnlyIntactData)
{
    const QByteArray sealed = QByteArray::fromHex("443130663B03A6DDA1D0A4E0A7E6");
    QByteArray changed = sealed;
    changed[6] = static_cast<char>(changed[6] ^ 0x01);
    struct Case {
        const char *what;
        QByteArray data;
        QString password, expected;
    } const cases[] = {
        {"same password", sealed, "abc", "Zażółć"},
        {"Polish password", QByteArray::fromHex("443130669FDD060F0631B2477844"), "żółw", "Zażółć"},
        {"changed byte fails the checksum", changed, "abc", ""},
        {"three bytes", QByteArray("\x01" "1f", 3), "abc", ""},
        {"length does not match", sealed.left(sealed.size() - 1), "abc", ""},
        {"no length header", QByteArray("plain text"), "abc", ""},
        {"no length header, empty password", QByteArray("plain text"), "", "plain text"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulCrypt::SimpleDecrypt(c.data, c.password), c.expected) << c.what;
    EXPECT_EQ(TZulCrypt::SimpleDecryptB(QString::fromLatin1(sealed.toBase64()), "abc"), "Zażółć");
}

// ---- Hexadecimal text, keys, identifiers -----------------------------------------------

TEST(ZulCrypt, HexTextRoundTripsAndIgnoresAnOddLastCharacter)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    EXPECT_EQ(TZulCrypt::HexTextToBytes(TZulCrypt::ToHex(all)), all);
    EXPECT_EQ(TZulCrypt::ToHex(QByteArray("\x00\xAB\xff", 3)), "00ABFF");
    EXPECT_EQ(TZulCrypt::HexTextToBytes("0aFf7"), QByteArray("\x0a\xff", 2));
    EXPECT_EQ(TZulCrypt::HexTextToBytes("41zz42"), QByteArray("A"));
}

TEST(ZulCrypt, RandomKeysDrawFromTheGivenCharacters)
{
    EXPECT_EQ(TZulCrypt::RandKey(0, "ab"), "");
    EXPECT_EQ(TZulCrypt::RandKey(-5, ""), "");
    const QString fromTwo = TZulCrypt::RandKey(200, "ab");
    EXPECT_EQ(fromTwo.size(), 200);
    EXPECT_TRUE(fromTwo.contains('a') && fromTwo.contains('b'));
    EXPECT_EQ(QString(fromTwo).remove('a').remove('b'), "");
    const QString fromDefault = TZulCrypt::RandKey(300, "");
    EXPECT_TRUE(QRegularExpression(R"(^[a-zA-Z0-9,.;:\[\]{}()\-+*&^%$#@!]{300}$)").match(fromDefault).hasMatch());
}

TEST(ZulCrypt, GeneratedIdentifiersAndAesKeysHaveTheirShape)
{
    const QRegularExpression hex40(QStringLiteral("^[0-9A-F]{40}$"));
    EXPECT_TRUE(hex40.match(TZulCrypt::GenUniQ()).hasMatch());
    EXPECT_NE(TZulCrypt::GenUniQ(), TZulCrypt::GenUniQ());

    QString key, iv;
    EXPECT_EQ(TZulCrypt::AESGenerateKeys(key, iv), 0);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(key).hasMatch()) << key.toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{16}$").match(iv).hasMatch()) << iv.toStdString();
}

TEST(ZulCrypt, Base64ForwardsToTheSystemsCoding)
{
    EXPECT_EQ(TZulCrypt::Base64Encode("Zażółć"), "WmHFvMOzxYLEhw==");
    EXPECT_EQ(TZulCrypt::Base64Decode("WmHFvMOzxYLEhw=="), "Zażółć");
    EXPECT_EQ(TZulCrypt::Base64EncodeB(QByteArray("\x00\xff", 2)), "AP8=");
    EXPECT_EQ(TZulCrypt::Base64DecodeB("AP8="), QByteArray("\x00\xff", 2));
}

TEST(ZulCrypt, ErrorStateKeepsWhatWasSet)
{
    EXPECT_EQ(TZulCrypt::setError(17, "Błąd"), 17);
    EXPECT_EQ(TZulCrypt::getLastErrorCode(), 17);
    EXPECT_EQ(TZulCrypt::getLastErrorStr(), "Błąd");
    EXPECT_EQ(TZulCrypt::ClearError(), 0);
    EXPECT_EQ(TZulCrypt::getLastErrorCode(), 0);
    EXPECT_EQ(TZulCrypt::getLastErrorStr(), "");
}

// ---- AES ----------------------------------------------------------------------------

TEST(ZulCrypt, AesTextOpensWithItsPasswordOnly)
{
    const QString sealed = TZulCrypt::AESTextCrypt(Polish, "hasło");
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(QByteArray::fromBase64(sealed.toLatin1()).contains(Polish.toUtf8())) << "the text is hidden";
    EXPECT_NE(sealed, TZulCrypt::AESTextCrypt(Polish, "hasło")) << "a fresh salt and nonce every time";
    EXPECT_EQ(TZulCrypt::AESTextDecrypt(sealed, "hasło"), Polish);
    EXPECT_EQ(TZulCrypt::AESTextDecrypt(sealed, "haslo"), "");
    EXPECT_EQ(TZulCrypt::AESTextDecrypt("bm90IHNlYWxlZA==", "hasło"), "");
    // A header asking for a key derivation of 2^30 rounds (128 GiB) is refused, not run.
    QByteArray greedy = QByteArray::fromBase64(sealed.toLatin1());
    greedy[7] = 30;
    EXPECT_EQ(TZulCrypt::AESTextDecrypt(QString::fromLatin1(greedy.toBase64()), "hasło"), "");
    EXPECT_EQ(TZulCrypt::AESTextCrypt(Polish, ""), "") << "no encryption without a password";
}

TEST(ZulCrypt, AesFilesOpenWithTheirPasswordOnly)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.bin");
    const QString sealed = dir.filePath("sealed.bin");
    const QString opened = dir.filePath("opened.bin");
    QByteArray content;
    for (int i = 0; i < 200000; ++i)
        content.append(static_cast<char>(i * 7));
    writeFile(plain, content);

    ASSERT_EQ(TZulCrypt::AESEncryptFile(plain, sealed, "hasło"), 0);
    EXPECT_EQ(readFile(sealed).left(6), "ZULAES");
    EXPECT_FALSE(readFile(sealed).contains(content.left(64))) << "the content is hidden";
    EXPECT_NE(TZulCrypt::AESDecryptFile(sealed, opened, "haslo"), 0);
    EXPECT_FALSE(QFile::exists(opened)) << "nothing written for a wrong password";
    ASSERT_EQ(TZulCrypt::AESDecryptFile(sealed, opened, "hasło"), 0);
    EXPECT_EQ(readFile(opened), content);

    const QString text = dir.filePath("text.aes");
    ASSERT_EQ(TZulCrypt::AESEncryptTextToFile(Polish, text, "hasło"), 0);
    EXPECT_FALSE(readFile(text).contains(Polish.toUtf8()));
    EXPECT_EQ(TZulCrypt::AESDecryptTextFromFile(text, "hasło"), Polish);
    EXPECT_NE(TZulCrypt::AESEncryptFile(dir.filePath("missing"), sealed, "hasło"), 0);
}

TEST(ZulCrypt, AesWithKeyAndIvIsPlainCbcOfTheirBytes)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.txt");
    const QString sealed = dir.filePath("sealed.bin");
    const QString opened = dir.filePath("opened.txt");
    const QString key = "0123456789ABCDEF0123456789ABCDEF";
    const QString iv = "FEDCBA9876543210";
    writeFile(plain, Polish.toUtf8() + '\n');

    ASSERT_EQ(TZulCrypt::AESEncryptFile2Key(plain, sealed, key, iv), 0);
    // openssl enc -aes-256-cbc -K <hex of the key text> -iv <hex of the IV text>
    EXPECT_EQ(readFile(sealed).toHex().toUpper(), "D9D172A59D8FF392B38B1975863D6FC9F274F11C317E79A98A5A2D11FB3099AF");
    ASSERT_EQ(TZulCrypt::AESDecryptFile2Key(sealed, opened, key, iv), 0);
    EXPECT_EQ(readFile(opened), Polish.toUtf8() + '\n');

    EXPECT_NE(TZulCrypt::AESEncryptFile2Key(plain, sealed, "short", iv), 0);
    EXPECT_NE(TZulCrypt::AESEncryptFile2Key(plain, sealed, key, "short"), 0);
}

// ---- RSA ------------------------------------------------------------------------------

class ZulCryptRsa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        fKey = fDir.filePath("key.pem");
        fCert = fDir.filePath("cert.pem");
        QProcess openssl;
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", fKey, "-out", fCert,
                                  "-subj", "/CN=zul-test", "-days", "1"});
        if (!openssl.waitForFinished() || openssl.exitCode() != 0)
            GTEST_SKIP() << "the openssl command is needed to make a test certificate";
    }

    // The plain bytes of a Base64 cipher text, decrypted by the openssl command.
    QByteArray decrypt(const QString &base64)
    {
        const QString in = fDir.filePath("cipher.bin");
        writeFile(in, QByteArray::fromBase64(base64.toLatin1()));
        QProcess openssl;
        openssl.start("openssl", {"pkeyutl", "-decrypt", "-inkey", fKey, "-in", in, "-pkeyopt",
                                  "rsa_padding_mode:pkcs1"});
        openssl.waitForFinished();
        return openssl.readAllStandardOutput();
    }

    QTemporaryDir fDir;
    QString fKey, fCert;
};

TEST_F(ZulCryptRsa, EncryptsForTheCertificatesPrivateKey)
{
    QString out = "poprzedni";
    ASSERT_EQ(TZulCrypt::EncryptRSA(fCert, Polish, out), 0);
    EXPECT_EQ(QByteArray::fromBase64(out.toLatin1()).size(), 256);
    EXPECT_EQ(decrypt(out), Polish.toUtf8());
}

TEST_F(ZulCryptRsa, RefusesMissingCertificatesAndOversizedData)
{
    QString out = "poprzedni";
    EXPECT_NE(TZulCrypt::EncryptRSA(fDir.filePath("missing.pem"), "x", out), 0);
    EXPECT_EQ(out, "");
    EXPECT_NE(TZulCrypt::EncryptRSA(fKey, "x", out), 0) << "a key file is no certificate";
    EXPECT_NE(TZulCrypt::EncryptRSA(fCert, QString(300, 'x'), out), 0);
    EXPECT_EQ(out, "");
}

// ---- PGP ------------------------------------------------------------------------------

// Keys are made in a GnuPG home of the test's own, whose agent forgets passphrases at once
// and protects secret keys with the cheapest key stretching, to keep the tests quick.
class ZulCryptPgp : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sHome = new QTemporaryDir;
        sHadHome = qEnvironmentVariableIsSet("GNUPGHOME");
        sOldHome = qgetenv("GNUPGHOME");
        writeFile(sHome->filePath("gpg-agent.conf"), "default-cache-ttl 0\nmax-cache-ttl 0\ns2k-count 65536\n");
        qputenv("GNUPGHOME", sHome->path().toUtf8());
        sPublic = sHome->filePath("public.asc");
        sPrivate = sHome->filePath("private.asc");
        sGenerated = TZulCrypt::PGPGenerateKeys("Zuł Tester", "tester@example.com", 0, "ECC", 0, "hasło",
                                                sPublic, sPrivate);
    }

    static void TearDownTestSuite()
    {
        QProcess::execute("gpgconf", {"--kill", "gpg-agent"});
        if (sHadHome)
            qputenv("GNUPGHOME", sOldHome);
        else
            qunsetenv("GNUPGHOME");
        delete sHome;
        sHome = nullptr;
    }

    void SetUp() override { ASSERT_EQ(sGenerated, 0) << "key generation failed"; }

    static inline QTemporaryDir *sHome = nullptr;
    static inline bool sHadHome = false;
    static inline QByteArray sOldHome;
    static inline QString sPublic, sPrivate;
    static inline int32_t sGenerated = -1;
};

TEST_F(ZulCryptPgp, GeneratedKeysAreWrittenArmoredAndDescribed)
{
    EXPECT_TRUE(readFile(sPublic).startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));
    EXPECT_TRUE(readFile(sPrivate).startsWith("-----BEGIN PGP PRIVATE KEY BLOCK-----"));
    QString algorithm;
    int32_t length = 0;
    ASSERT_EQ(TZulCrypt::PGPInfoKey(sPublic, "", algorithm, length), 0);
    EXPECT_EQ(algorithm, "EdDSA");
    EXPECT_EQ(length, 255);
}

TEST_F(ZulCryptPgp, TextsAndFilesOpenWithTheSecretKeyAndItsPassphrase)
{
    // The public key given as its armored block, the secret key as a file name.
    QString armored;
    ASSERT_EQ(TZulCrypt::PGPEncryptCode(Polish, armored, QString::fromLatin1(readFile(sPublic))), 0);
    EXPECT_TRUE(armored.startsWith("-----BEGIN PGP MESSAGE-----"));
    EXPECT_FALSE(armored.contains(Polish));
    QString opened;
    ASSERT_EQ(TZulCrypt::PGPDecryptCode(armored, opened, sPrivate, "hasło"), 0);
    EXPECT_EQ(opened, Polish);

    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.txt");
    const QString sealed = dir.filePath("plain.txt.gpg");
    const QString back = dir.filePath("back.txt");
    writeFile(plain, Polish.toUtf8());
    ASSERT_EQ(TZulCrypt::PGPEncryptFile(plain, sealed, sPublic), 0);
    EXPECT_FALSE(readFile(sealed).contains(Polish.toUtf8())) << "the content is hidden";
    ASSERT_EQ(TZulCrypt::PGPDecryptFile(sealed, back, sPrivate, "hasło"), 0);
    EXPECT_EQ(readFile(back), Polish.toUtf8());
}

TEST_F(ZulCryptPgp, AWrongPassphraseOrMissingKeyOpensNothing)
{
    QString armored;
    ASSERT_EQ(TZulCrypt::PGPEncryptCode(Polish, armored, sPublic), 0);
    QString opened = "poprzedni";
    EXPECT_NE(TZulCrypt::PGPDecryptCode(armored, opened, sPrivate, "zle"), 0);
    EXPECT_EQ(opened, "");
    EXPECT_NE(TZulCrypt::PGPEncryptCode(Polish, armored, sHome->filePath("missing.asc")), 0);
    EXPECT_EQ(armored, "");
}

TEST_F(ZulCryptPgp, LoadSaveKeysSplitsAKeyFileIntoItsParts)
{
    QTemporaryDir dir;
    const QString pub = dir.filePath("pub.asc");
    const QString sec = dir.filePath("sec.asc");
    ASSERT_EQ(TZulCrypt::PGPLoadSaveKeys(sPrivate, "hasło", pub, sec), 0);
    EXPECT_TRUE(readFile(pub).startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));
    EXPECT_TRUE(readFile(sec).startsWith("-----BEGIN PGP PRIVATE KEY BLOCK-----"));
}
