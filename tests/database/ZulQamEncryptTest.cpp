// The registry of encrypted columns and the encoding of their values: registration without
// regard to case, round trips with Polish letters, the bare marker for a wrong password,
// plain values passing through, and values that would not read back being refused.
#include "database/ZulDatabases.h"

#include "core/ZulCodePages.h"
#include "core/ZulError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kMarker = QStringLiteral("@#$ZUL$#@");

class ZulQamEncryptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = TQamDatabase::CreateSQLite(dir.filePath(QStringLiteral("e.db")), QString());
    }

    TQamEncrypt &crypt() { return db->Crypt(); }

    QTemporaryDir dir;
    std::unique_ptr<TQamDatabase> db;
};

TEST_F(ZulQamEncryptTest, ColumnsAreRegisteredWithoutRegardToCase)
{
    EXPECT_FALSE(db->FieldEncrypted(QStringLiteral("PIN"), QStringLiteral("Orders")));
    crypt().Add(QStringLiteral("orders"), QStringLiteral("pin"));
    EXPECT_TRUE(crypt().FieldEncrypted(QStringLiteral("Orders"), QStringLiteral("PIN")));
    EXPECT_TRUE(db->FieldEncrypted(QStringLiteral("PIN"), QStringLiteral("Orders")));
    EXPECT_FALSE(crypt().FieldEncrypted(QStringLiteral("orders"), QStringLiteral("pin2")));
    EXPECT_FALSE(crypt().FieldEncrypted(QStringLiteral("order"), QStringLiteral("spin")));
}

TEST_F(ZulQamEncryptTest, RegistrationReachesTheConnectionACloneCameFromWhenAsked)
{
    const std::unique_ptr<TQamDatabase> clone = db->CloneDB(nullptr, QStringLiteral("worker"), true);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->AddEncryptedField(QStringLiteral("a"), QStringLiteral("x"), false));
    EXPECT_FALSE(clone->AddEncryptedField(QStringLiteral("b"), QStringLiteral("y"), true));
    EXPECT_TRUE(clone->FieldEncrypted(QStringLiteral("x"), QStringLiteral("a")));
    EXPECT_FALSE(db->FieldEncrypted(QStringLiteral("x"), QStringLiteral("a")));
    EXPECT_TRUE(db->FieldEncrypted(QStringLiteral("y"), QStringLiteral("b")));
}

TEST_F(ZulQamEncryptTest, ValuesRoundTripUnderTheFieldPasswordOnly)
{
    const QString texts[] = {QString::fromUtf8("Zażółć gęślą jaźń"), QStringLiteral("1234"),
                             QStringLiteral("'; DROP TABLE x; --"), QString(300, QLatin1Char('x'))};
    for (const QString &text : texts) {
        const QString sealed = crypt().Encrypt(text);
        EXPECT_TRUE(sealed.startsWith(kMarker)) << text.toStdString();
        EXPECT_FALSE(sealed.contains(text)) << text.toStdString();
        EXPECT_EQ(crypt().Decrypt(sealed), text);
    }
    const QString sealed = crypt().Encrypt(QStringLiteral("tajne"));
    db->SetFieldPass(QStringLiteral("inne"));
    EXPECT_EQ(crypt().Decrypt(sealed), kMarker);
    EXPECT_EQ(crypt().Decrypt(kMarker + QStringLiteral("zepsute!")), kMarker);
}

TEST_F(ZulQamEncryptTest, PlainValuesPassThroughAndEmptyStaysEmpty)
{
    for (const char *plain : {"", "zwykły tekst", "@#$ZUL$", " @#$ZUL$#@ z odstępem"})
        EXPECT_EQ(crypt().Decrypt(QString::fromUtf8(plain)), QString::fromUtf8(plain)) << plain;
    EXPECT_EQ(crypt().Encrypt(QString()), QString());
}

TEST_F(ZulQamEncryptTest, WithoutAFieldPasswordNothingIsEncrypted)
{
    db->SetFieldPass(QString());
    EXPECT_THROW(crypt().Encrypt(QStringLiteral("tajne")), ZulError);
}

TEST_F(ZulQamEncryptTest, AnsiValuesRoundTripInWindows1250)
{
    const QByteArray ansi("\xaf\xf3\xb3w \xb9", 6);   // "Żółw ą" in Windows-1250
    const QByteArray sealed = crypt().EncryptAnsi(ansi);
    EXPECT_TRUE(sealed.startsWith(kMarker.toLatin1()));
    EXPECT_EQ(crypt().DecryptAnsi(sealed), ansi);
    EXPECT_EQ(crypt().Decrypt(TZulCodePages::Decode(sealed, TZulCodePage::Windows1250)), QString::fromUtf8("Żółw ą"));
    EXPECT_EQ(crypt().DecryptAnsi(QByteArray("plain")), QByteArray("plain"));
}

} // namespace
