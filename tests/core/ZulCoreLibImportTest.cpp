#include "core/ZulCoreLibImport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Points the binding at a library file that does not exist, and back to the search after.
class MissingLibrary
{
public:
    MissingLibrary() { TZulCoreLib::SetLibraryFile(QStringLiteral("/nonexistent/libCoreZul.so")); }
    ~MissingLibrary() { TZulCoreLib::SetLibraryFile(QString()); }
};

} // namespace

TEST(ZulCoreLibImport, FindsTheLibraryInTheBuildTree)
{
    EXPECT_TRUE(TZulCoreLib::Available());
    // python3: hashlib.sha256(b"abc").hexdigest().upper()
    EXPECT_EQ(TZulCoreLib::SHA256("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(ZulCoreLibImport, AnswersEveryTextCallAsFailedWithoutTheLibrary)
{
    MissingLibrary missing;
    ASSERT_FALSE(TZulCoreLib::Available());
    bool old = true;
    struct Case {
        const char *what;
        QString actual, expected;
    } const cases[] = {
        {"SHA256", TZulCoreLib::SHA256("abc"), ""},
        {"SHA256File", TZulCoreLib::SHA256File("/etc/hostname"), ""},
        {"HMAC", TZulCoreLib::HMAC("abc", "SHA256", "k"), ""},
        {"XORTextCrypt", TZulCoreLib::XORTextCrypt("abc", "k"), ""},
        {"XORTextDecrypt", TZulCoreLib::XORTextDecrypt("QQd/DgByBwB6", "k"), "@@"},
        {"XORTextDecryptExt", TZulCoreLib::XORTextDecryptExt("QQd/DgByBwB6", "k", old), "@@"},
        {"XORDecryptTextFromFile", TZulCoreLib::XORDecryptTextFromFile("/etc/hostname", "k"), "@@"},
        {"XORDecryptTextFromFileExt", TZulCoreLib::XORDecryptTextFromFileExt("/etc/hostname", "k", old), "@@"},
        {"AESTextCrypt", TZulCoreLib::AESTextCrypt("abc", "k"), ""},
        {"AESTextDecrypt", TZulCoreLib::AESTextDecrypt("abc", "k"), ""},
        {"AESDecryptTextFromFile", TZulCoreLib::AESDecryptTextFromFile("/etc/hostname", "k"), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_FALSE(old);
}

TEST(ZulCoreLibImport, AnswersEveryCodeCallWithoutTheLibraryAsLibraryMissing)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    MissingLibrary missing;
    QString text = "zostaje";
    int32_t length = 7;
    struct Case {
        const char *what;
        std::function<int32_t()> call;
    } const cases[] = {
        {"XOREncryptTextToFile", [&] { return TZulCoreLib::XOREncryptTextToFile("a", out, "k"); }},
        {"AESEncryptTextToFile", [&] { return TZulCoreLib::AESEncryptTextToFile("a", out, "k"); }},
        {"AESEncryptFile", [&] { return TZulCoreLib::AESEncryptFile("/etc/hostname", out, "k"); }},
        {"AESDecryptFile", [&] { return TZulCoreLib::AESDecryptFile("/etc/hostname", out, "k"); }},
        {"AESEncryptFile2Key", [&] { return TZulCoreLib::AESEncryptFile2Key("/etc/hostname", out, "k", "i"); }},
        {"AESDecryptFile2Key", [&] { return TZulCoreLib::AESDecryptFile2Key("/etc/hostname", out, "k", "i"); }},
        {"PGPGenerateKeys", [&] { return TZulCoreLib::PGPGenerateKeys("n", "e", 0, "ECC", 0, "", out, out); }},
        {"PGPEncryptFile", [&] { return TZulCoreLib::PGPEncryptFile("/etc/hostname", out, "k"); }},
        {"PGPDecryptFile", [&] { return TZulCoreLib::PGPDecryptFile("/etc/hostname", out, "k", "p"); }},
        {"PGPEncryptCode", [&] { return TZulCoreLib::PGPEncryptCode("a", text, "k"); }},
        {"PGPDecryptCode", [&] { return TZulCoreLib::PGPDecryptCode("a", text, "k", "p"); }},
        {"PGPInfoKey", [&] { return TZulCoreLib::PGPInfoKey("k", "", text, length); }},
        {"PGPLoadSaveKeys", [&] { return TZulCoreLib::PGPLoadSaveKeys("k", "p", out, out); }},
        {"EncryptRSA", [&] { return TZulCoreLib::EncryptRSA("c", "a", text); }},
        {"getLastErrorCode", [&] { return TZulCoreLib::getLastErrorCode(); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), TZulCoreLib::LibraryMissing) << c.what;
    EXPECT_EQ(text, "zostaje") << "the caller's texts stay as they were";
    EXPECT_EQ(length, 7);
    EXPECT_FALSE(QFile::exists(out));
}

TEST(ZulCoreLibImport, FindsTheLibraryAgainWhenTheSearchIsRestored)
{
    {
        MissingLibrary missing;
        EXPECT_FALSE(TZulCoreLib::Available());
    }
    EXPECT_TRUE(TZulCoreLib::Available());
    // The system's cipher text of "Ala ma kota" under "tajne" (see ZulCryptTest).
    const QString sealed = TZulCoreLib::XORTextCrypt("Ala ma kota", "tajne");
    EXPECT_EQ(sealed, "RnEFBwQFDAkHBgYBBAIBdnIFAQh6ewoABXVyc3IJCwMFcXIEAAB2dEEqVhJYUBRTXkJR");
    EXPECT_EQ(TZulCoreLib::XORTextDecrypt(sealed, "tajne"), "Ala ma kota");
}

TEST(ZulCoreLibImport, LibraryCiphersHideTheTextAndOpenItOnlyWithTheirPassword)
{
    const QString plain = QStringLiteral("Zażółć gęślą jaźń");
    const QByteArray plainBytes = plain.toUtf8();

    const QString xor_ = TZulCoreLib::XORTextCrypt(plain, "hasło");
    const QString aes = TZulCoreLib::AESTextCrypt(plain, "hasło");
    for (const QString &sealed : {xor_, aes}) {
        EXPECT_FALSE(sealed.isEmpty());
        EXPECT_NE(sealed, plain);
        EXPECT_FALSE(QByteArray::fromBase64(sealed.toLatin1()).contains(plainBytes));
    }
    EXPECT_EQ(TZulCoreLib::XORTextDecrypt(xor_, "hasło"), plain);
    EXPECT_EQ(TZulCoreLib::XORTextDecrypt(xor_, "haslo"), "@@");
    EXPECT_EQ(TZulCoreLib::AESTextDecrypt(aes, "hasło"), plain);
    EXPECT_EQ(TZulCoreLib::AESTextDecrypt(aes, "haslo"), "");

    QTemporaryDir dir;
    const QString in = dir.filePath("plain.txt");
    const QString out = dir.filePath("sealed.bin");
    const QString back = dir.filePath("back.txt");
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plainBytes.repeated(100));
    file.close();
    ASSERT_EQ(TZulCoreLib::AESEncryptFile(in, out, "hasło"), 0);
    QFile sealedFile(out);
    ASSERT_TRUE(sealedFile.open(QIODevice::ReadOnly));
    const QByteArray sealedBytes = sealedFile.readAll();
    EXPECT_GT(sealedBytes.size(), plainBytes.size() * 100);
    EXPECT_FALSE(sealedBytes.contains(plainBytes));
    EXPECT_NE(TZulCoreLib::AESDecryptFile(out, back, "haslo"), 0);
    ASSERT_EQ(TZulCoreLib::AESDecryptFile(out, back, "hasło"), 0);
    QFile opened(back);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), plainBytes.repeated(100));
}

TEST(ZulCoreLibImport, VarTextsTakeTheLibrarysAnswerWhateverTheResult)
{
    QString out = "poprzedni";
    EXPECT_EQ(TZulCoreLib::EncryptRSA("/nonexistent/cert.pem", "abc", out), -2);
    EXPECT_EQ(out, "");
    QString algorithm = "poprzedni";
    int32_t length = 9;
    EXPECT_NE(TZulCoreLib::PGPInfoKey("/nonexistent/key.asc", "", algorithm, length), 0);
    EXPECT_EQ(algorithm, "");
    EXPECT_EQ(length, 0);
}

TEST(ZulCoreLibImport, LastErrorCodeIsThatOfTheCallingThreadsLastCall)
{
    EXPECT_EQ(TZulCoreLib::AESEncryptFile("/nonexistent/in", "/nonexistent/out", "k"), -2);
    EXPECT_EQ(TZulCoreLib::getLastErrorCode(), -2);
    std::thread other([] { EXPECT_EQ(TZulCoreLib::getLastErrorCode(), 0); });
    other.join();
    EXPECT_EQ(TZulCoreLib::HMAC("a", "NOPE", "k"), "");
    EXPECT_EQ(TZulCoreLib::getLastErrorCode(), -5);
    EXPECT_NE(TZulCoreLib::SHA256("a"), "");
    EXPECT_EQ(TZulCoreLib::getLastErrorCode(), 0);
}

TEST(ZulCoreLibImport, CallsFromSeveralThreadsEachGetTheirOwnAnswer)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 100; ++i) {
                const QString text = QStringLiteral("wątek %1 wywołanie %2").arg(t).arg(i);
                const QString password = QStringLiteral("hasło %1").arg(t);
                const QString sealed = TZulCoreLib::XORTextCrypt(text, password);
                if (sealed.isEmpty() || sealed == text || TZulCoreLib::XORTextDecrypt(sealed, password) != text)
                    ++wrong;
                if (TZulCoreLib::SHA256(text).size() != 64)
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
