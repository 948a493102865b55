// The INI store: reading and detecting the file form, the line walks behind reads and
// writes, the read cache, and saving through a temporary file.
#include "core/ZulIniFiles.h"

#include "core/ZulCodePages.h"
#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringBuilder>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace {

// How many leading bytes decide between the plain and the encrypted form.
constexpr qsizetype kFormProbe = 20;
// The encrypted form opens with a 40-byte digest mixed with itself: hexadecimal digits
// XORed together, which gives control bytes that no settings text starts with.
constexpr qsizetype kDigestProbe = 40;

const QString kWrongPassword = QStringLiteral("@@");
const QString kLineEnd = QStringLiteral("\r\n");

bool allZero(const QByteArray &bytes)
{
    return !bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// The detection rule of the file form: leading bytes of a byte-order mark, blanks, tabs,
// bells, "#" and ";" are passed over; the file is plain when "[" comes next, encrypted
// when anything else does or nothing is left. An empty file is plain.
bool startsAsPlain(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    for (const char c : bytes.left(kFormProbe)) {
        switch (static_cast<unsigned char>(c)) {
        case 0x07: case 0x09: case 0x20: case 0x23: case 0x3B: case 0xBB: case 0xBF: case 0xEF:
            continue;
        default:
            return c == '[';
        }
    }
    return false;
}

// A plain settings file that opens with a comment or an empty line: its first bytes are
// text (no control byte but TAB, CR and LF) and it has a section header. The encrypted
// form never passes this test, so such a file can be read as plain without risk of
// reading, and later rewriting, a cipher text.
bool isPlainTextWithSections(const QByteArray &bytes, const QStringList &lines)
{
    const bool textStart = std::none_of(bytes.begin(), bytes.begin() + std::min(bytes.size(), kDigestProbe), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F;
    });
    return textStart && std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return QStringView(line).trimmed().startsWith(QLatin1Char('['));
    });
}

// The lines of a text; CR LF, CR and LF each end a line, and a break at the very end
// opens no further line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// The bytes as UTF-8 (a byte-order mark skipped); nothing when they are not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The bytes in the ANSI code page of Polish systems, Windows-1250.
QString ansiText(const QByteArray &bytes)
{
    return TZulCodePages::Decode(bytes, TZulCodePage::Windows1250);
}

QString lowered(QStringView text)
{
    return text.toString().toLower();
}

bool isHeader(QStringView trimmed)
{
    return trimmed.startsWith(QLatin1Char('['));
}

QString headerFor(const QString &Section)
{
    return QLatin1Char('[') + Section.toLower() + QLatin1Char(']');
}

QString cacheKey(const QString &Section, QStringView Name)
{
    QString key = QLatin1Char('[') % Section % QLatin1String("]:") % Name.trimmed();
    return std::move(key).toLower();
}

// Position of the "=" of a key line (trimmed, not a header or a comment, "=" after at
// least one character); -1 for any other line.
qsizetype keySeparator(QStringView trimmed)
{
    if (trimmed.isEmpty() || isHeader(trimmed) || trimmed.startsWith(QLatin1Char('#'))
        || trimmed.startsWith(QLatin1Char(';')))
        return -1;
    const qsizetype at = trimmed.indexOf(QLatin1Char('='));
    return at >= 1 ? at : -1;
}

// Sets a flag for the life of the guard and puts the old value back, raised or not.
class FlagOverride
{
public:
    FlagOverride(bool &flag, bool value) : fFlag(flag), fSaved(std::exchange(flag, value)) {}
    ~FlagOverride() { fFlag = fSaved; }
    FlagOverride(const FlagOverride &) = delete;
    FlagOverride &operator=(const FlagOverride &) = delete;

private:
    bool &fFlag;
    bool fSaved;
};

} // namespace

// ---- Opening --------------------------------------------------------------

TIniFile::TIniFile(const QString &lFileName, const QString &lPass, bool lEncrypt)
    : fFileName(lFileName), fPassword(lPass), fEncrypt(!lPass.isEmpty() && lEncrypt)
{
    open();
    CacheData();
}

TIniFile::~TIniFile()
{
    try {
        SaveFile();
    } catch (...) {
        // A destructor cannot raise; the file keeps its previous contents.
    }
}

void TIniFile::open()
{
    if (fFileName.isEmpty() || !QFileInfo::exists(fFileName))
        return;
    QFile file(fFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fReadFailed = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fReadFailed = true;
        return;
    }
    // A file of zero bytes only is what a crash during a write can leave behind; there
    // is nothing in it to keep.
    if (allZero(bytes)) {
        fCorrupted = true;
        return;
    }
    if (startsAsPlain(bytes))
        readPlain(bytes);
    else
        readEncrypted(bytes);
}

void TIniFile::readPlain(const QByteArray &bytes)
{
    std::optional<QString> text = utf8Text(bytes);
    if (!text || QStringView(*text).trimmed().isEmpty())
        text = ansiText(bytes);
    fText = splitLines(*text);
    if (!fPassword.isEmpty() && fEncrypt) {
        fChanges = true;
        store();
    }
}

void TIniFile::readEncrypted(const QByteArray &bytes)
{
    // Without a password nothing can be decrypted; asking would give an empty text that
    // must not pass for the file's contents.
    bool oldMethod = false;
    const QString text = fPassword.isEmpty() ? kWrongPassword
                                             : TZulCrypt::DecryptTextFromFileExt(fFileName, fPassword, oldMethod);
    if (QStringView(text).trimmed() == kWrongPassword) {
        const std::optional<QString> utf8 = utf8Text(bytes);
        if (isPlainTextWithSections(bytes, splitLines(utf8 ? *utf8 : ansiText(bytes)))) {
            readPlain(bytes);
            return;
        }
        fIncorectPassword = true;
        return;
    }
    fText = splitLines(text);
    if (oldMethod)
        fChanges = true;
    if (!fEncrypt) {
        fChanges = true;
        store();
    }
}

// ---- Reading --------------------------------------------------------------

void TIniFile::CacheData()
{
    if (!fFastRead)
        return;
    fFastReadCache.clear();
    fFastReadCache.reserve(fText.size());
    QString section;
    for (const QString &line : std::as_const(fText)) {
        const QStringView trimmed = QStringView(line).trimmed();
        if (isHeader(trimmed)) {
            section = lowered(trimmed);
            continue;
        }
        const qsizetype at = keySeparator(trimmed);
        if (at < 0)
            continue;
        // The first of several equal keys wins; the value is trimmed as a walk over the
        // lines trims it, so both read modes answer alike.
        QString key = section % QLatin1Char(':') % trimmed.left(at).trimmed();
        key = std::move(key).toLower();
        if (!fFastReadCache.contains(key))
            fFastReadCache.insert(key, trimmed.mid(at + 1).trimmed().toString());
    }
}

// The stored value of the first key line of that name in any section of that name, by
// a walk over the lines.
std::optional<QString> TIniFile::walkValue(const QString &Section, const QString &Name) const
{
    const QString header = headerFor(Section);
    const QString name = Name.trimmed().toLower();
    bool inside = false;
    for (const QString &line : fText) {
        const QStringView trimmed = QStringView(line).trimmed();
        if (isHeader(trimmed)) {
            inside = lowered(trimmed) == header;
            continue;
        }
        if (!inside)
            continue;
        const qsizetype at = keySeparator(trimmed);
        if (at >= 0 && lowered(trimmed.left(at).trimmed()) == name)
            return trimmed.mid(at + 1).trimmed().toString();
    }
    return std::nullopt;
}

QString TIniFile::ReadString(const QString &Section, const QString &Name, const QString &Default) const
{
    std::optional<QString> stored;
    if (!fFastRead) {
        stored = walkValue(Section, Name);
    } else if (const auto found = fFastReadCache.constFind(cacheKey(Section, Name)); found != fFastReadCache.cend()) {
        stored = *found;
    }
    return stored ? TZulUtils::ItemToString(*stored) : Default;
}

int32_t TIniFile::ReadInteger(const QString &Section, const QString &Name, int32_t Default) const
{
    return TZulUtils::S2I(ReadString(Section, Name, QString()), Default);
}

double TIniFile::ReadFloat(const QString &Section, const QString &Name, double Default) const
{
    return ReadProcessDecimal(ReadString(Section, Name, QString())).value_or(Default);
}

bool TIniFile::ReadBool(const QString &Section, const QString &Name, bool Default) const
{
    const QString value = ReadString(Section, Name, Default ? QStringLiteral("-1") : QStringLiteral("0")).toLower();
    if (value.isEmpty() || value == QLatin1String("false") || value == QLatin1String("no") || value == QLatin1String("0"))
        return false;
    if (value == QLatin1String("true") || value == QLatin1String("yes") || value == QLatin1String("-1"))
        return true;
    const std::optional<double> number = ReadProcessDecimal(value);
    return number && *number != 0;
}

// ---- Writing --------------------------------------------------------------

bool TIniFile::IsStorable(const QString &Section, const QString &Name)
{
    const auto breaksLine = [](const QString &lText) {
        return lText.contains(QLatin1Char('\r')) || lText.contains(QLatin1Char('\n'));
    };
    const QString name = Name.trimmed();
    return !breaksLine(Section) && !breaksLine(Name) && !name.isEmpty() && !name.contains(QLatin1Char('=')) &&
           keySeparator(QString(name + QLatin1Char('='))) > 0;
}

void TIniFile::WriteString(const QString &Section, const QString &Name, const QString &W)
{
    if (!IsStorable(Section, Name))
        throw ZulError(QStringLiteral("Niepoprawna nazwa ustawienia: [%1] %2")
                           .arg(TZulUtils::StringToItem(Section), TZulUtils::StringToItem(Name)));
    const QString escaped = TZulUtils::StringToItem(W);
    const QString header = headerFor(Section);
    const QString name = Name.trimmed().toLower();
    const QString line = Name + QLatin1Char('=') + escaped;
    qsizetype first = -1;
    bool inside = false;
    bool found = false;
    for (qsizetype i = 0; i < fText.size() && !found; ++i) {
        const QStringView trimmed = QStringView(std::as_const(fText)[i]).trimmed();
        if (isHeader(trimmed)) {
            inside = lowered(trimmed) == header;
            if (inside && first < 0)
                first = i;
            continue;
        }
        const qsizetype at = inside ? keySeparator(trimmed) : -1;
        if (at < 0 || lowered(trimmed.left(at).trimmed()) != name)
            continue;
        found = true;
        if (trimmed.mid(at + 1).trimmed() != escaped) {
            fText[i] = line;
            fChanges = true;
        }
    }
    if (!found) {
        if (first >= 0) {
            fText.insert(first + 1, line);
        } else {
            fText.append(QLatin1Char('[') + Section + QLatin1Char(']'));
            fText.append(line);
            flastSections.clear();
        }
        fChanges = true;
    }
    if (fFastRead)
        fFastReadCache.insert(cacheKey(Section, Name), escaped.trimmed());
}

void TIniFile::WriteInteger(const QString &Section, const QString &Name, int32_t W)
{
    WriteString(Section, Name, QString::number(W));
}

void TIniFile::WriteFloat(const QString &Section, const QString &Name, double W)
{
    QString text = QString::number(W, 'g', 15);
    text.replace(QLatin1Char('.'), ZulFormatSettings().DecimalSeparator);
    WriteString(Section, Name, text);
}

void TIniFile::WriteBool(const QString &Section, const QString &Name, bool W)
{
    WriteString(Section, Name, W ? QStringLiteral("-1") : QStringLiteral("0"));
}

// ---- Sections ---------------------------------------------------------------

void TIniFile::fillSections()
{
    if (!flastSections.isEmpty())
        return;
    for (const QString &line : std::as_const(fText)) {
        const QStringView trimmed = QStringView(line).trimmed();
        if (isHeader(trimmed))
            flastSections.append(trimmed.mid(1, std::max<qsizetype>(trimmed.size() - 2, 0)).toString());
    }
}

bool TIniFile::SectionExists(const QString &Section)
{
    fillSections();
    return flastSections.contains(Section, Qt::CaseInsensitive);
}

int32_t TIniFile::SectionsCount()
{
    fillSections();
    return static_cast<int32_t>(flastSections.size());
}

void TIniFile::ReadSections(QStringList &L)
{
    fillSections();
    L = flastSections;
}

// Index of the first header of that name; -1 when there is none.
qsizetype TIniFile::firstHeader(const QString &Section) const
{
    const QString header = headerFor(Section);
    for (qsizetype i = 0; i < fText.size(); ++i) {
        const QStringView trimmed = QStringView(std::as_const(fText)[i]).trimmed();
        if (isHeader(trimmed) && lowered(trimmed) == header)
            return i;
    }
    return -1;
}

// The trimmed lines of the first section of that name, up to the next header; none
// without that section.
QList<QStringView> TIniFile::sectionLines(const QString &Section) const
{
    QList<QStringView> lines;
    const qsizetype first = firstHeader(Section);
    if (first < 0)
        return lines;
    for (qsizetype i = first + 1; i < fText.size(); ++i) {
        const QStringView trimmed = QStringView(std::as_const(fText)[i]).trimmed();
        if (isHeader(trimmed))
            break;
        lines.append(trimmed);
    }
    return lines;
}

void TIniFile::ReadSection(const QString &Section, QStringList &L) const
{
    L.clear();
    for (const QStringView line : sectionLines(Section))
        L.append(line.toString());
}

void TIniFile::ReadFields(const QString &Section, QStringList &L) const
{
    L.clear();
    for (const QStringView line : sectionLines(Section)) {
        const qsizetype at = keySeparator(line);
        if (at >= 0)
            L.append(line.left(at).trimmed().toString());
    }
}

void TIniFile::EraseSection(const QString &lSection)
{
    const QString header = headerFor(lSection);
    QStringList kept;
    kept.reserve(fText.size());
    bool erasing = false;
    for (const QString &line : std::as_const(fText)) {
        const QStringView trimmed = QStringView(line).trimmed();
        if (isHeader(trimmed))
            erasing = lowered(trimmed) == header;
        if (!erasing)
            kept.append(line);
    }
    if (kept.size() != fText.size()) {
        fText = std::move(kept);
        fChanges = true;
    }
    flastSections.clear();
    CacheData();
}

void TIniFile::Clear()
{
    if (fText.isEmpty())
        return;
    fText.clear();
    fFastReadCache.clear();
    flastSections.clear();
    fChanges = true;
}

// ---- Properties -----------------------------------------------------------

void TIniFile::setNewPassword(const QString &value)
{
    if (value == fPassword)
        return;
    fPassword = value;
    fChanges = true;
}

void TIniFile::setFastRead(bool value)
{
    fFastRead = value;
    if (value)
        CacheData();
    else
        fFastReadCache.clear();
}

void TIniFile::setEncrypt(bool value)
{
    if (value == fEncrypt)
        return;
    fEncrypt = value;
    if (value)
        return;
    fChanges = true;
    const FlagOverride writable(fReadOnly, false);
    store();
}

// ---- Saving ---------------------------------------------------------------

void TIniFile::UpdateFile()
{
    SaveFile();
}

void TIniFile::SaveFile(const QString &lFileName, const QString &lPass)
{
    if (!lFileName.isEmpty()) {
        fFileName = lFileName;
        fChanges = true;
    }
    if (lPass == QLatin1String("@")) {
        fChanges = true;
        const FlagOverride plain(fEncrypt, false);
        const FlagOverride writable(fReadOnly, false);
        store();
        return;
    }
    if (!lPass.isEmpty()) {
        fPassword = lPass;
        fChanges = true;
    }
    store();
}

void TIniFile::store()
{
    // A file this instance could not read keeps its contents whatever happened in memory.
    if (!fChanges || fReadOnly || fIncorectPassword || fReadFailed || fFileName.isEmpty())
        return;
    QString failure;
    bool written = false;
    try {
        written = !fPassword.isEmpty() && fEncrypt ? writeEncrypted(failure) : writePlain(failure);
    } catch (const std::exception &error) {
        failure = QString::fromStdString(error.what());
    }
    if (written) {
        fChanges = false;
        return;
    }
    if (fRaiseSaveFail)
        throw ZulError(failure);
}

QString TIniFile::fileText() const
{
    QString text;
    for (const QString &line : fText)
        text += line + kLineEnd;
    return text;
}

bool TIniFile::writePlain(QString &failure) const
{
    QSaveFile file(fFileName);
    if (file.open(QIODevice::WriteOnly)) {
        const QByteArray bytes = fileText().toUtf8();
        if (file.write(bytes) == bytes.size() && file.commit())
            return true;
    }
    failure = QStringLiteral("Cannot write %1: %2").arg(fFileName, file.errorString());
    return false;
}

// The cipher writes a file of its own; it goes to a temporary file beside the target,
// which then replaces the target in one rename.
bool TIniFile::writeEncrypted(QString &failure) const
{
    const QFileInfo target(fFileName);
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temporary.open()) {
        failure = QStringLiteral("Cannot write %1: %2").arg(fFileName, temporary.errorString());
        return false;
    }
    temporary.close();
    if (target.exists())
        temporary.setPermissions(QFile::permissions(fFileName));
    const int32_t result = TZulCrypt::EncryptTextToFile(fileText(), temporary.fileName(), fPassword);
    if (result != 0) {
        failure = QStringLiteral("Cannot write %1: encryption failed (%2)").arg(fFileName).arg(result);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(fFileName).toStdString(), error);
    if (error) {
        failure = QStringLiteral("Cannot write %1: %2").arg(fFileName, QString::fromStdString(error.message()));
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}
