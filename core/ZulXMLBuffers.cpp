#include "core/ZulXMLBuffers.h"

#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "core/ZulTextParse.h"
#include "core/ZulUtils.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace {

const QString kPlainExt = QStringLiteral(".xml");
const QString kEncryptedExt = QStringLiteral(".zul");
const QString kPooledName = QStringLiteral("inline");
const QString kCDataOpen = QStringLiteral("<![CDATA[");
const QString kCDataClose = QStringLiteral("]]>");

// Activates the document; a text the reader refuses raises ZulError with `failure`, two
// line breaks and the reader's own text.
void activate(TXMLDocument &document, const QString &failure)
{
    try {
        document.setActive(true);
    } catch (const ZulError &e) {
        throw ZulError(failure + QStringLiteral("\r\n\r\n") + e.message());
    }
}

}  // namespace

QString ZulTooLargeFileText(const QString &lFileName, int64_t lSize)
{
    return QStringLiteral("Plik %1 jest za duży (%2 B, najwięcej %3 B)").arg(lFileName).arg(lSize).arg(ZulMaxDefinitionFileBytes);
}

// ---- TXMLBuffer -------------------------------------------------------------------

TXMLBuffer::TXMLBuffer(std::shared_ptr<const TXMLDocument> lXML, const QString &lFileName, TDateTime lModyfTime,
                       int64_t lSize)
    : fXML(std::move(lXML)), fFileName(lFileName), fDateMod(lModyfTime), fSize(lSize)
{
}

// ---- TXMLBuffers: the cache -----------------------------------------------------------

TXMLBuffers::TXMLBuffers() : fXMLs(true, false) {}

TXMLBuffers::~TXMLBuffers() = default;

TXMLBuffers::Document TXMLBuffers::ParseXMLFile(const QString &lFileName, bool /*lBuff*/, bool /*lRemote*/)
{
    QMutexLocker lock(&fLock);
    const QString name = completedName(lFileName);
    if (name.isEmpty())
        return nullptr;
    // Taken before the text is read: a change made while it is read is seen next time.
    FileStamp stamp = stampOf(name);
    if (stamp.size > ZulMaxDefinitionFileBytes) {
        if (const int32_t entry = entryOf(name); entry >= 0)
            fXMLs.Delete(entry);
        throw ZulError(ZulTooLargeFileText(name, stamp.size));
    }
    QString decrypted;
    const bool encrypted = TZulUtils::URLExtractFileExt(name) == kEncryptedExt;
    if (encrypted && !decrypt(name, decrypted, stamp))
        return nullptr;
    const int32_t entry = entryOf(name);
    if (entry >= 0) {
        const TXMLBuffer *buffer = fXMLs[entry];
        if (buffer->DateMod() == stamp.modified && buffer->Size() == stamp.size)
            return buffer->XML();
    }
    Document document;
    try {
        document = parseFile(name, encrypted ? &decrypted : nullptr);
    } catch (...) {
        if (entry >= 0)
            fXMLs.Delete(entry);
        throw;
    }
    keep(entry, name, document, stamp);
    return document;
}

TXMLBuffers::Document TXMLBuffers::ParseXMLCode(const QString &lCode, bool addToPool)
{
    auto document = std::make_shared<TXMLDocument>();
    document->setSecureKey(SecureKey());
    document->LoadFromCode(lCode);
    activate(*document, QStringLiteral("Nieprawidłowy format pliku XML."));
    if (addToPool) {
        auto buffer = std::make_unique<TXMLBuffer>(document, kPooledName, 0, 0);
        QMutexLocker lock(&fLock);
        fXMLs.Add(kPooledName, buffer.get(), 0);
        buffer.release();
    }
    return document;
}

void TXMLBuffers::Clear()
{
    QMutexLocker lock(&fLock);
    fXMLs.Clear();
}

int32_t TXMLBuffers::Count() const
{
    QMutexLocker lock(&fLock);
    return fXMLs.Count();
}

QString TXMLBuffers::SecureKey() const
{
    QMutexLocker lock(&fLock);
    return fSecureKey;
}

void TXMLBuffers::setSecureKey(const QString &lKey)
{
    QMutexLocker lock(&fLock);
    fSecureKey = lKey;
}

QStringList TXMLBuffers::IncludeFolders() const
{
    QMutexLocker lock(&fLock);
    return fIncludeFolders;
}

void TXMLBuffers::setIncludeFolders(const QStringList &lFolders)
{
    QMutexLocker lock(&fLock);
    fIncludeFolders = lFolders;
}

// "menu" reads menu.xml and "page.html" reads page.html.xml; when that file is missing,
// the same name with ".zul". Empty when neither exists.
QString TXMLBuffers::completedName(const QString &lFileName)
{
    QString name = lFileName;
    const QString ext = TZulUtils::URLExtractFileExt(name);
    if (ext.isEmpty() || ext.size() > 4)
        name += kPlainExt;
    if (TZulUtils::FileExists(name))
        return name;
    name = TZulUtils::URLChangeFileExt(name, kEncryptedExt);
    return TZulUtils::FileExists(name) ? name : QString();
}

TXMLBuffers::FileStamp TXMLBuffers::stampOf(const QString &lFileName)
{
    const QFileInfo info(lFileName);
    return {QDateTimeToDateTime(info.lastModified()), info.size()};
}

// The text of an encrypted file; false when the key does not open it. A file in the older
// form is written again in the current one, and its new stamp taken.
bool TXMLBuffers::decrypt(const QString &lFileName, QString &text, FileStamp &stamp) const
{
    bool oldMethod = false;
    text = TZulCrypt::DecryptTextFromFileExt(lFileName, fSecureKey, oldMethod);
    if (text.trimmed() == QLatin1String("@@"))
        return false;
    if (oldMethod && TZulCrypt::EncryptTextToFile(text, lFileName, fSecureKey) == 0)
        stamp = stampOf(lFileName);
    return true;
}

// File names are matched exactly: on this platform names that differ in letter case
// are different files.
int32_t TXMLBuffers::entryOf(const QString &lFileName) const
{
    for (int32_t i = 0; i < fXMLs.Count(); ++i)
        if (fXMLs.getItemName(i) == lFileName)
            return i;
    return -1;
}

TXMLBuffers::Document TXMLBuffers::parseFile(const QString &lFileName, const QString *decrypted) const
{
    auto document = std::make_shared<TXMLDocument>();
    document->setSecureKey(fSecureKey);
    document->setIncludeFolders(QStringList{QFileInfo(lFileName).absolutePath()} + fIncludeFolders);
    if (decrypted) {
        document->setFileName(lFileName);
        document->LoadFromCode(*decrypted);
    } else {
        document->LoadFromFile(lFileName);
    }
    activate(*document, QStringLiteral("Nieprawidłowy format pliku XML. [") + lFileName + QLatin1Char(']'));
    return document;
}

void TXMLBuffers::keep(int32_t entry, const QString &lFileName, const Document &document, const FileStamp &stamp)
{
    auto buffer = std::make_unique<TXMLBuffer>(document, lFileName, stamp.modified, stamp.size);
    if (entry >= 0) {
        delete fXMLs[entry];
        fXMLs.setItem(entry, buffer.release());
    } else {
        fXMLs.Add(lFileName, buffer.get(), 0);
        buffer.release();
    }
}

// ---- TXMLBuffers: reading values ------------------------------------------------------

QString TXMLBuffers::GetUniParam(const TXMLDocument *XML, const QString &Name, const QString &Default)
{
    const IXMLNode *root = XML ? XML->DocumentElement() : nullptr;
    if (Name.isEmpty() || !root)
        return Default;
    for (int32_t i = 0; i < root->FieldCount(); ++i) {
        const IXMLNode *param = root->FindFieldByIndex(i);
        if (param->LocalName() != QLatin1String("param") || param->getAttr(QStringLiteral("name"), QString()) != Name)
            continue;
        QString value = param->getAttr(QStringLiteral("value"), QStringLiteral("####"));
        if (value == QLatin1String("####"))
            value = param->getText();
        if (value.trimmed().startsWith(kCDataOpen)) {
            value.remove(kCDataOpen, Qt::CaseInsensitive);
            value.remove(kCDataClose, Qt::CaseInsensitive);
        }
        return value;
    }
    return Default;
}

int32_t TXMLBuffers::GetAttr(const IXMLNode *D, const QString &P, int32_t Def)
{
    if (!D)
        return Def;
    const QString text = D->getAttr(P, QString::number(Def));
    int32_t value = 0;
    return TryParseInt32(text, value) ? value : Def;
}

QString TXMLBuffers::GetAttr(const IXMLNode *D, const QString &P, const QString &Def)
{
    return D ? CleanParam(D->getAttr(P, Def), true) : Def;
}
