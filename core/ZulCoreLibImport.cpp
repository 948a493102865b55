#include "core/ZulCoreLibImport.h"

#include "core/ZulThreads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <memory>
#include <mutex>

namespace {

// Identifies a call into the companion library in the global lock table.
const char gLockToken = 0;
// Waiting rounds of 1 ms before a call goes ahead anyway.
constexpr int32_t LockRounds = 50;
const QString NotOpened = QStringLiteral("@@");

using Text1 = int32_t (*)(const char16_t *, char16_t **);
using Text2 = int32_t (*)(const char16_t *, const char16_t *, char16_t **);
using Text3 = int32_t (*)(const char16_t *, const char16_t *, const char16_t *, char16_t **);
using TextExt = int32_t (*)(const char16_t *, const char16_t *, uint8_t *, char16_t **);
using Code3 = int32_t (*)(const char16_t *, const char16_t *, const char16_t *);
using Code4 = int32_t (*)(const char16_t *, const char16_t *, const char16_t *, const char16_t *);
using Generate = int32_t (*)(const char16_t *, const char16_t *, double, const char16_t *, int32_t,
                             const char16_t *, const char16_t *, const char16_t *);
using CodeOut = int32_t (*)(const char16_t *, char16_t **, const char16_t *);
using CodeOut2 = int32_t (*)(const char16_t *, char16_t **, const char16_t *, const char16_t *);
using Info = int32_t (*)(const char16_t *, const char16_t *, char16_t **, int32_t *);
using LastError = int32_t (*)();
using Free = void (*)(char16_t *);

// The loaded library and its functions.
struct Api {
    QLibrary library;
    Text1 SHA256 = nullptr, SHA256File = nullptr;
    Text3 HMAC = nullptr;
    Text2 XORTextCrypt = nullptr, XORTextDecrypt = nullptr, XORDecryptTextFromFile = nullptr;
    TextExt XORTextDecryptExt = nullptr, XORDecryptTextFromFileExt = nullptr;
    Code3 XOREncryptTextToFile = nullptr;
    Text2 AESTextCrypt = nullptr, AESTextDecrypt = nullptr, AESDecryptTextFromFile = nullptr;
    Code3 AESEncryptTextToFile = nullptr, AESEncryptFile = nullptr, AESDecryptFile = nullptr;
    Code4 AESEncryptFile2Key = nullptr, AESDecryptFile2Key = nullptr;
    Generate PGPGenerateKeys = nullptr;
    Code3 PGPEncryptFile = nullptr;
    Code4 PGPDecryptFile = nullptr, PGPLoadSaveKeys = nullptr;
    CodeOut PGPEncryptCode = nullptr;
    CodeOut2 PGPDecryptCode = nullptr;
    Info PGPInfoKey = nullptr;
    Text2 EncryptRSA = nullptr;
    LastError LastErrorCode = nullptr;
    Free FreeString = nullptr;
};

template <class F>
bool bind(QLibrary &library, const char *name, F &slot)
{
    slot = reinterpret_cast<F>(library.resolve(name));
    return slot != nullptr;
}

bool bindAll(Api &a)
{
    QLibrary &l = a.library;
    return bind(l, "_SHA256", a.SHA256) && bind(l, "_SHA256File", a.SHA256File) && bind(l, "_HMAC", a.HMAC)
        && bind(l, "_XORTextCrypt", a.XORTextCrypt) && bind(l, "_XORTextDecrypt", a.XORTextDecrypt)
        && bind(l, "_XORTextDecryptExt", a.XORTextDecryptExt)
        && bind(l, "_XOREncryptTextToFile", a.XOREncryptTextToFile)
        && bind(l, "_XORDecryptTextFromFile", a.XORDecryptTextFromFile)
        && bind(l, "_XORDecryptTextFromFileExt", a.XORDecryptTextFromFileExt)
        && bind(l, "_AESTextCrypt", a.AESTextCrypt) && bind(l, "_AESTextDecrypt", a.AESTextDecrypt)
        && bind(l, "_AESDecryptTextFromFile", a.AESDecryptTextFromFile)
        && bind(l, "_AESEncryptTextToFile", a.AESEncryptTextToFile) && bind(l, "_AESEncryptFile", a.AESEncryptFile)
        && bind(l, "_AESDecryptFile", a.AESDecryptFile) && bind(l, "_AESEncryptFile2Key", a.AESEncryptFile2Key)
        && bind(l, "_AESDecryptFile2Key", a.AESDecryptFile2Key) && bind(l, "_PGPGenerateKeys", a.PGPGenerateKeys)
        && bind(l, "_PGPEncryptFile", a.PGPEncryptFile) && bind(l, "_PGPDecryptFile", a.PGPDecryptFile)
        && bind(l, "_PGPEncryptCode", a.PGPEncryptCode) && bind(l, "_PGPDecryptCode", a.PGPDecryptCode)
        && bind(l, "_PGPInfoKey", a.PGPInfoKey) && bind(l, "_PGPLoadSaveKeys", a.PGPLoadSaveKeys)
        && bind(l, "_EncryptRSA", a.EncryptRSA) && bind(l, "_LastErrorCode", a.LastErrorCode)
        && bind(l, "_FreeString", a.FreeString);
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Loads the library on first use and keeps it; calls take a shared reference, so that a
// change of the library file never pulls the functions from under a running call.
class Loader
{
public:
    std::shared_ptr<const Api> api()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fTried) {
            fTried = true;
            fApi = load();
        }
        return fApi;
    }

    void setFile(const QString &fileName)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fFile = fileName;
        fApi.reset();
        fTried = false;
    }

private:
    QStringList candidates() const
    {
        if (!fFile.isEmpty())
            return {fFile};
        const QString folder = programFolder();
        return {QDir::cleanPath(folder + QStringLiteral("/../lib/libCoreZul.so")),
                QDir::cleanPath(folder + QStringLiteral("/libCoreZul.so")), QStringLiteral("CoreZul")};
    }

    std::shared_ptr<const Api> load() const
    {
        for (const QString &candidate : candidates()) {
            auto api = std::make_shared<Api>();
            api->library.setFileName(candidate);
            if (api->library.load() && bindAll(*api))
                return api;
        }
        return nullptr;
    }

    std::mutex fMutex;
    QString fFile;
    bool fTried = false;
    std::shared_ptr<const Api> fApi;
};

Loader &loader()
{
    static Loader instance;
    return instance;
}

// Holds the library's token in the global lock table for one call; the call goes ahead
// whether or not the wait ended in time.
class LockScope
{
public:
    LockScope() { (void)GlobalThreadLocker().Enter(&gLockToken, QString(), LockRounds); }
    ~LockScope() { GlobalThreadLocker().Exit(&gLockToken); }
    LockScope(const LockScope &) = delete;
    LockScope &operator=(const LockScope &) = delete;
};

// The zero-terminated UTF-16 form of a text, valid while the text lives unchanged.
const char16_t *u16(const QString &s)
{
    static const char16_t empty[1] = {0};
    return s.isEmpty() ? empty : reinterpret_cast<const char16_t *>(s.utf16());
}

// A "var" text: the library finds the caller's text (or an empty one of ours) and replaces
// the pointer with its own allocation, which is copied and released here.
class VarText
{
public:
    VarText(const Api &api, const QString &initial)
        : fApi(api), fInitial(initial), fOwn(const_cast<char16_t *>(u16(fInitial))), fText(fOwn)
    {
    }
    ~VarText() { release(); }
    VarText(const VarText &) = delete;
    VarText &operator=(const VarText &) = delete;

    char16_t **address() { return &fText; }
    // The text the library gave, or the initial one when it left the pointer alone.
    QString take()
    {
        const QString value = fText == fOwn ? fInitial : QString::fromUtf16(fText);
        release();
        return value;
    }

private:
    void release()
    {
        if (fText && fText != fOwn)
            fApi.FreeString(fText);
        fText = fOwn;
    }

    const Api &fApi;
    QString fInitial;
    char16_t *const fOwn;
    char16_t *fText;
};

// A call whose answer is a "var" text: the text on success, failure otherwise.
template <class Call>
QString textCall(const QString &failure, Call call)
{
    LockScope lock;
    const auto api = loader().api();
    if (!api)
        return failure;
    VarText out(*api, QString());
    const int32_t result = call(*api, out.address());
    const QString value = out.take();
    return result == 0 ? value : failure;
}

// A call whose answer is its result code.
template <class Call>
int32_t codeCall(Call call)
{
    LockScope lock;
    const auto api = loader().api();
    return api ? call(*api) : TZulCoreLib::LibraryMissing;
}

} // namespace

void TZulCoreLib::SetLibraryFile(const QString &lFileName)
{
    loader().setFile(lFileName);
}

bool TZulCoreLib::Available()
{
    return loader().api() != nullptr;
}

QString TZulCoreLib::SHA256(const QString &lInput)
{
    return textCall({}, [&](const Api &a, char16_t **out) { return a.SHA256(u16(lInput), out); });
}

QString TZulCoreLib::SHA256File(const QString &lFileName)
{
    return textCall({}, [&](const Api &a, char16_t **out) { return a.SHA256File(u16(lFileName), out); });
}

QString TZulCoreLib::HMAC(const QString &AData, const QString &lAlg, const QString &lKey)
{
    return textCall({}, [&](const Api &a, char16_t **out) { return a.HMAC(u16(AData), u16(lAlg), u16(lKey), out); });
}

QString TZulCoreLib::XORTextCrypt(const QString &AData, const QString &lPassword)
{
    return textCall({}, [&](const Api &a, char16_t **out) { return a.XORTextCrypt(u16(AData), u16(lPassword), out); });
}

QString TZulCoreLib::XORTextDecrypt(const QString &AData, const QString &lPassword)
{
    return textCall(NotOpened,
                    [&](const Api &a, char16_t **out) { return a.XORTextDecrypt(u16(AData), u16(lPassword), out); });
}

QString TZulCoreLib::XORTextDecryptExt(const QString &AData, const QString &lPassword, bool &lOldMethod)
{
    uint8_t oldMethod = 0;
    const QString text = textCall(NotOpened, [&](const Api &a, char16_t **out) {
        return a.XORTextDecryptExt(u16(AData), u16(lPassword), &oldMethod, out);
    });
    lOldMethod = oldMethod != 0;
    return text;
}

int32_t TZulCoreLib::XOREncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword)
{
    return codeCall([&](const Api &a) { return a.XOREncryptTextToFile(u16(AData), u16(lFileName), u16(lPassword)); });
}

QString TZulCoreLib::XORDecryptTextFromFile(const QString &lFileName, const QString &lPassword)
{
    return textCall(NotOpened, [&](const Api &a, char16_t **out) {
        return a.XORDecryptTextFromFile(u16(lFileName), u16(lPassword), out);
    });
}

QString TZulCoreLib::XORDecryptTextFromFileExt(const QString &lFileName, const QString &lPassword, bool &lOldMethod)
{
    uint8_t oldMethod = 0;
    const QString text = textCall(NotOpened, [&](const Api &a, char16_t **out) {
        return a.XORDecryptTextFromFileExt(u16(lFileName), u16(lPassword), &oldMethod, out);
    });
    lOldMethod = oldMethod != 0;
    return text;
}

QString TZulCoreLib::AESTextCrypt(const QString &AData, const QString &lPassword)
{
    return textCall({}, [&](const Api &a, char16_t **out) { return a.AESTextCrypt(u16(AData), u16(lPassword), out); });
}

QString TZulCoreLib::AESTextDecrypt(const QString &AData, const QString &lPassword)
{
    return textCall({},
                    [&](const Api &a, char16_t **out) { return a.AESTextDecrypt(u16(AData), u16(lPassword), out); });
}

QString TZulCoreLib::AESDecryptTextFromFile(const QString &lFileName, const QString &lPassword)
{
    return textCall({}, [&](const Api &a, char16_t **out) {
        return a.AESDecryptTextFromFile(u16(lFileName), u16(lPassword), out);
    });
}

int32_t TZulCoreLib::AESEncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword)
{
    return codeCall([&](const Api &a) { return a.AESEncryptTextToFile(u16(AData), u16(lFileName), u16(lPassword)); });
}

int32_t TZulCoreLib::AESEncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword)
{
    return codeCall([&](const Api &a) { return a.AESEncryptFile(u16(lFileIn), u16(lFileOut), u16(lPassword)); });
}

int32_t TZulCoreLib::AESDecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword)
{
    return codeCall([&](const Api &a) { return a.AESDecryptFile(u16(lFileIn), u16(lFileOut), u16(lPassword)); });
}

int32_t TZulCoreLib::AESEncryptFile2Key(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                                        const QString &fAESIV)
{
    return codeCall([&](const Api &a) {
        return a.AESEncryptFile2Key(u16(lFileIn), u16(lFileOut), u16(fAESKey), u16(fAESIV));
    });
}

int32_t TZulCoreLib::AESDecryptFile2Key(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                                        const QString &fAESIV)
{
    return codeCall([&](const Api &a) {
        return a.AESDecryptFile2Key(u16(lFileIn), u16(lFileOut), u16(fAESKey), u16(fAESIV));
    });
}

int32_t TZulCoreLib::PGPGenerateKeys(const QString &lUserName, const QString &lUserEmail, double lExpires,
                                     const QString &lKeyType, int32_t lKeyLen, const QString &lKeyPass,
                                     const QString &lFilePublic, const QString &lFilePrivate)
{
    return codeCall([&](const Api &a) {
        return a.PGPGenerateKeys(u16(lUserName), u16(lUserEmail), lExpires, u16(lKeyType), lKeyLen, u16(lKeyPass),
                                 u16(lFilePublic), u16(lFilePrivate));
    });
}

int32_t TZulCoreLib::PGPEncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPublic)
{
    return codeCall([&](const Api &a) { return a.PGPEncryptFile(u16(lFileIn), u16(lFileOut), u16(lKeyPublic)); });
}

int32_t TZulCoreLib::PGPDecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPrivate,
                                    const QString &lKeyPrivPass)
{
    return codeCall([&](const Api &a) {
        return a.PGPDecryptFile(u16(lFileIn), u16(lFileOut), u16(lKeyPrivate), u16(lKeyPrivPass));
    });
}

int32_t TZulCoreLib::PGPEncryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPublic)
{
    return codeCall([&](const Api &a) {
        VarText dest(a, lDestCode);
        const int32_t result = a.PGPEncryptCode(u16(lSourceCode), dest.address(), u16(lKeyPublic));
        lDestCode = dest.take();
        return result;
    });
}

int32_t TZulCoreLib::PGPDecryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPrivate,
                                    const QString &lKeyPrivPass)
{
    return codeCall([&](const Api &a) {
        VarText dest(a, lDestCode);
        const int32_t result =
            a.PGPDecryptCode(u16(lSourceCode), dest.address(), u16(lKeyPrivate), u16(lKeyPrivPass));
        lDestCode = dest.take();
        return result;
    });
}

int32_t TZulCoreLib::PGPInfoKey(const QString &lPublicKeyFile, const QString &lPrivateKeyFile, QString &lKeyAlg,
                                int32_t &lKeyLen)
{
    return codeCall([&](const Api &a) {
        VarText alg(a, lKeyAlg);
        const int32_t result = a.PGPInfoKey(u16(lPublicKeyFile), u16(lPrivateKeyFile), alg.address(), &lKeyLen);
        lKeyAlg = alg.take();
        return result;
    });
}

int32_t TZulCoreLib::PGPLoadSaveKeys(const QString &lKeyFile, const QString &lKeyPass, const QString &lFilePublic,
                                     const QString &lFilePrivate)
{
    return codeCall([&](const Api &a) {
        return a.PGPLoadSaveKeys(u16(lKeyFile), u16(lKeyPass), u16(lFilePublic), u16(lFilePrivate));
    });
}

int32_t TZulCoreLib::EncryptRSA(const QString &lCertFileName, const QString &lDataIn, QString &lOutData)
{
    return codeCall([&](const Api &a) {
        VarText out(a, lOutData);
        const int32_t result = a.EncryptRSA(u16(lCertFileName), u16(lDataIn), out.address());
        lOutData = out.take();
        return result;
    });
}

int32_t TZulCoreLib::getLastErrorCode()
{
    return codeCall([](const Api &a) { return a.LastErrorCode(); });
}
