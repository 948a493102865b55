// The result set: navigation, the text form of values, blobs and renderings.
#include "database/ZulQamTable.h"

#include "core/ZulCodePages.h"
#include "database/ZulQamDatabase.h"
#include "core/ZulDateTime.h"
#include "core/ZulError.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryFile>

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kTextColumnWidth = 25;
constexpr int kXmlAttachmentLength = 300;

// Column types whose NULL reads "0" in the text form: the small integers and floating point.
bool NullReadsZero(QMetaType lType)
{
    switch (lType.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

int SignificantDigits(const QString &lText)
{
    int digits = 0;
    for (QChar c : lText)
        if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    return digits;
}

// Fifteen significant digits, as the system writes numbers. The shortest form that reads
// back is the same text, and far quicker to make, whenever it fits in fifteen digits
// without an exponent.
QString FloatText(double lValue)
{
    QString text = QString::number(lValue, 'g', QLocale::FloatingPointShortest);
    if (text.contains(QLatin1Char('e')) || SignificantDigits(text) > 15 || (lValue != 0 && std::fabs(lValue) < 1e-4))
        text = QString::number(lValue, 'g', 15);
    const QChar separator = ZulFormatSettings().DecimalSeparator;
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

double FloatOrZero(const QString &lText)
{
    return ReadProcessDecimal(lText).value_or(0);
}

QByteArray Ansi(const QString &lText)
{
    return TZulCodePages::Encode(lText, TZulCodePage::Windows1250);
}

// The table a query reads: the text after its first " from ", up to the next blank.
QString TableOf(const QString &lQuery)
{
    const qsizetype from = lQuery.indexOf(QLatin1String(" from "), 0, Qt::CaseInsensitive);
    if (from < 0)
        return QString();
    const QString rest = lQuery.mid(from + 6).trimmed();
    qsizetype end = 0;
    while (end < rest.size() && !rest.at(end).isSpace())
        ++end;
    return rest.left(end);
}

QString Base64Lines(const QByteArray &lBytes)
{
    const QString text = QString::fromLatin1(lBytes.toBase64());
    QStringList lines;
    for (qsizetype at = 0; at < text.size(); at += 76)
        lines.append(text.mid(at, 76));
    return lines.join(kCrLf);
}

QString Cell(const QString &lText, int lWidth)
{
    return lText.left(lWidth).leftJustified(lWidth, QLatin1Char(' '));
}

void WriteFileOrRaise(const QString &lFileName, const QByteArray &lBytes)
{
    QFile file(lFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lBytes) != lBytes.size())
        throw ZulError(QStringLiteral("Cannot write the file \"%1\": %2").arg(lFileName, file.errorString()));
}

} // namespace

bool QamTrueText(const QString &lText)
{
    static const QStringList kTrue = {QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("true"),
                                      QStringLiteral("ok"), QStringLiteral("tak")};
    return kTrue.contains(lText.trimmed().toLower());
}

TQamTable::TQamTable(TQamDatabase *DB, const QString &SQL, bool lCache) : fDB(DB)
{
    fQuery = SQL.startsWith(QLatin1Char('@')) ? SQL.mid(1) : SQL;
    fTable = TableOf(fQuery);
    if (fDB != nullptr)
        fData = fDB->OpenResult(fQuery, lCache, fFromCache, fCacheID);
}

TQamTable::TQamTable(TQamDatabase *DB, const QString &SQL, std::shared_ptr<const TQamResultData> lData,
                     int32_t lCacheID, bool lFromCache)
    : fDB(DB), fQuery(SQL.startsWith(QLatin1Char('@')) ? SQL.mid(1) : SQL), fData(std::move(lData)),
      fCacheID(lCacheID), fFromCache(lFromCache)
{
    fTable = TableOf(fQuery);
}

// ---- Navigation ---------------------------------------------------------------------------------

bool TQamTable::Next()
{
    if (!GetEOF())
        ++fCursor;
    return GetEOF();
}

bool TQamTable::Previous()
{
    if (fCursor > fdecLimitA)
        --fCursor;
    return fCursor <= fdecLimitA;
}

bool TQamTable::MoveFirst()
{
    fCursor = fdecLimitA;
    return GetEOF();
}

bool TQamTable::MoveLast()
{
    fCursor = fData ? std::max(fdecLimitA, int32_t(fData->Rows.size()) - 1) : 0;
    return GetEOF();
}

bool TQamTable::GetEOF() const
{
    return !fData || fCursor >= fData->Rows.size();
}

int32_t TQamTable::GetColCount() const
{
    return fData ? int32_t(fData->ColumnNames.size()) : 0;
}

int32_t TQamTable::GetRowCount() const
{
    return fData ? int32_t(fData->Rows.size()) - fdecLimitA : 0;
}

void TQamTable::SkipLeadingRows(int32_t lRows)
{
    fdecLimitA = fData ? std::clamp(lRows, 0, int32_t(fData->Rows.size())) : 0;
    fCursor = fdecLimitA;
}

// ---- Columns ----------------------------------------------------------------------------------

QString TQamTable::GetColumnName(int32_t I) const
{
    return fData ? fData->ColumnNames.value(I) : QString();
}

QString TQamTable::GetColumnType(int32_t I) const
{
    if (fDB == nullptr || fTable.isEmpty())
        return QString();
    const std::shared_ptr<const TQamTableInfoCache> info = fDB->TablesCache().Table(fTable);
    return info ? info->FieldTypeByIndex(I) : QString();
}

QString TQamTable::GetColumnTypeByName(const QString &FieldName) const
{
    if (fDB == nullptr || fTable.isEmpty())
        return QString();
    const std::shared_ptr<const TQamTableInfoCache> info = fDB->TablesCache().Table(fTable);
    return info ? info->FieldTypeByName(FieldName) : QString();
}

bool TQamTable::FieldExists(const QString &FieldName) const
{
    return fData && fData->ColumnIndex(FieldName) >= 0;
}

QString TQamTable::IDName() const
{
    return fDB != nullptr && !fTable.isEmpty() ? fDB->PrimaryKeyForTable(fTable) : QStringLiteral("id");
}

int32_t TQamTable::ID() const
{
    if (fTable.isEmpty() || !fData)
        return -1;
    const qsizetype column = fData->ColumnIndex(IDName());
    if (column < 0)
        return -1;
    bool ok = false;
    const int32_t id = FieldAsString(int32_t(column)).trimmed().toInt(&ok);
    return ok ? id : -1;
}

// ---- Values -------------------------------------------------------------------------------------

const QVariant *TQamTable::Value(int32_t I) const
{
    if (GetEOF() || fCursor < 0 || I < 0 || I >= GetColCount())
        return nullptr;
    const QVariantList &row = fData->Rows.at(fCursor);
    return I < row.size() ? &row.at(I) : nullptr;
}

QMetaType TQamTable::Type(int32_t I) const
{
    return fData ? fData->ColumnTypes.value(I) : QMetaType();
}

bool TQamTable::IsBlob(int32_t I) const
{
    const QVariant *value = Value(I);
    return Type(I).id() == QMetaType::QByteArray || (value != nullptr && value->typeId() == QMetaType::QByteArray);
}

int32_t TQamTable::IndexOrRaise(const QString &FieldName) const
{
    const qsizetype column = fData ? fData->ColumnIndex(FieldName) : -1;
    if (column < 0)
        throw ZulError(QStringLiteral("Field '%1' not found").arg(FieldName));
    return int32_t(column);
}

QString TQamTable::TextForm(const QVariant *lValue) const
{
    if (lValue == nullptr || lValue->isNull())
        return QString();
    // Texts and integers, what most fields hold, are read without QVariant's conversions.
    switch (lValue->typeId()) {
    case QMetaType::QString:
        return lValue->value<QString>();
    case QMetaType::LongLong:
        return QString::number(lValue->value<qlonglong>());
    case QMetaType::Int:
        return QString::number(lValue->value<int>());
    case QMetaType::QByteArray:
        if (fDB != nullptr && fDB->Dialect().Kind() == TQamServerKind::SqlServer)
            return TZulCodePages::Decode(lValue->toByteArray(), TZulCodePage::Windows1250);
        return QString::fromUtf8(lValue->toByteArray());
    case QMetaType::QDateTime:
        return DateTimeToStr(QDateTimeToDateTime(lValue->toDateTime()));
    case QMetaType::QDate:
        return DateToStr(QDateTimeToDateTime(lValue->toDate().startOfDay()));
    case QMetaType::QTime:
        return TimeToStr(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), lValue->toTime())));
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatText(lValue->toDouble());
    case QMetaType::Bool:
        return lValue->toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return lValue->toString();
    }
}

QByteArray TQamTable::Bytes(int32_t I) const
{
    const QVariant *value = Value(I);
    if (value != nullptr && value->typeId() == QMetaType::QByteArray)
        return value->toByteArray();
    return Ansi(TextForm(value));
}

QString TQamTable::GetFields(int32_t I) const
{
    const QVariant *value = Value(I);
    if (value != nullptr && value->isNull())
        return NullReadsZero(Type(I)) ? QStringLiteral("0") : QString();
    return Decrypt(TextForm(value));
}

QByteArray TQamTable::GetAnsiFields(int32_t I) const
{
    if (IsBlob(I))
        return DecryptAnsi(Bytes(I));
    return DecryptAnsi(Ansi(GetFields(I)));
}

QString TQamTable::GetFieldByName(const QString &FieldName) const
{
    const QString value = GetFields(IndexOrRaise(FieldName));
    return value.startsWith(kBase64Mark) ? TZulUtils::Base64Decode(value.mid(kBase64Mark.size())) : value;
}

QString TQamTable::FieldByNameIfExists(const QString &FieldName, const QString &Default) const
{
    const qsizetype column = fData ? fData->ColumnIndex(FieldName) : -1;
    return column >= 0 ? GetFields(int32_t(column)) : Default;
}

QByteArray TQamTable::FieldByNameIfExistsAnsi(const QString &FieldName, const QByteArray &Default) const
{
    const qsizetype column = fData ? fData->ColumnIndex(FieldName) : -1;
    return column >= 0 ? GetAnsiFields(int32_t(column)) : Default;
}

QByteArray TQamTable::GetFieldValueAS(const QString &FieldName) const
{
    return FieldByNameIfExistsAnsi(FieldName, QByteArray());
}

int32_t TQamTable::GetFieldValueL(const QString &FieldName) const
{
    return TZulUtils::S2I(FieldByNameIfExists(FieldName, QStringLiteral("0")).trimmed(), 0);
}

double TQamTable::GetFieldValueD(const QString &FieldName) const
{
    return FloatOrZero(FieldByNameIfExists(FieldName, QStringLiteral("0")));
}

bool TQamTable::GetFieldValueB(const QString &FieldName) const
{
    return QamTrueText(FieldByNameIfExists(FieldName, QStringLiteral("0")));
}

int32_t TQamTable::GetIntFieldByName(const QString &FieldName) const
{
    return TZulUtils::S2I(GetFieldByName(FieldName).trimmed(), 0);
}

QByteArray TQamTable::GetAnsiFieldByName(const QString &FieldName) const
{
    return GetAnsiFields(IndexOrRaise(FieldName));
}

double TQamTable::GetFloatFieldByName(const QString &FieldName) const
{
    const qsizetype column = fData ? fData->ColumnIndex(FieldName) : -1;
    return column >= 0 ? FieldAsDouble(int32_t(column)) : 0;
}

QString TQamTable::FieldAsString(int32_t I) const
{
    return Decrypt(TextForm(Value(I)));
}

QByteArray TQamTable::FieldAsAnsiString(int32_t I) const
{
    return DecryptAnsi(Ansi(TextForm(Value(I))));
}

int32_t TQamTable::FieldAsInteger(int32_t I) const
{
    return TZulUtils::S2I(FieldAsString(I).trimmed(), 0);
}

double TQamTable::FieldAsDouble(int32_t I) const
{
    const QVariant *value = Value(I);
    if (value == nullptr || value->isNull())
        return 0;
    switch (value->typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return FloatOrZero(FieldAsString(I));
    default: {
        bool ok = false;
        const double number = value->toDouble(&ok);
        return ok ? number : 0;
    }
    }
}

QByteArray TQamTable::FieldAsBlob(int32_t I) const
{
    return DecryptAnsi(Bytes(I));
}

QString TQamTable::FieldAsBinaryString(int32_t I) const
{
    if (IsBlob(I))
        return kBase64Mark + TZulUtils::Base64EncodeB(Bytes(I));
    return TextForm(Value(I));
}

// ---- Blobs ----------------------------------------------------------------------------------------

std::unique_ptr<QBuffer> TQamTable::FieldAsStream(int32_t i) const
{
    if (Value(i) == nullptr)
        return nullptr;
    auto stream = std::make_unique<QBuffer>();
    stream->setData(FieldAsBlob(i));
    stream->open(QIODevice::ReadWrite);
    return stream;
}

QString TQamTable::FieldAsBlobBase64(int32_t I) const
{
    if (IsBlob(I))
        return Decrypt(kBase64Mark + Base64Lines(Bytes(I)));
    return Decrypt(QString::fromLatin1(Ansi(TextForm(Value(I)))));
}

QString TQamTable::FieldToFile(const QString &FieldName, const QString &FileName) const
{
    const int32_t column = IndexOrRaise(FieldName);
    QString name = FileName;
    if (name.isEmpty()) {
        QTemporaryFile file(QDir::temp().filePath(QStringLiteral("zulblob_XXXXXX.tmp")));
        file.setAutoRemove(false);
        if (!file.open())
            throw ZulError(QStringLiteral("Cannot create a temporary file: %1").arg(file.errorString()));
        name = file.fileName();
    }
    WriteFileOrRaise(name, FieldAsBlob(column));
    return name;
}

bool TQamTable::FieldAsStreamFile(int32_t i, const QString &lFileName, bool CorrectBOM) const
{
    QByteArray bytes = FieldAsBlob(i);
    const bool notEmpty = !bytes.isEmpty();
    if (bytes.left(30).startsWith(kBase64Mark.toLatin1()))
        bytes = TZulUtils::Base64DecodeB(QString::fromLatin1(bytes.mid(kBase64Mark.size())));
    if (CorrectBOM && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    WriteFileOrRaise(lFileName, bytes);
    return notEmpty;
}

bool TQamTable::FieldByNameAsStreamFile(const QString &FieldName, const QString &lFileName, bool CorrectBOM) const
{
    return FieldAsStreamFile(IndexOrRaise(FieldName), lFileName, CorrectBOM);
}

// ---- Renderings -------------------------------------------------------------------------------------

QString TQamTable::ConvertToText()
{
    const int32_t columns = GetColCount();
    QList<int> widths;
    for (int32_t c = 0; c < columns; ++c)
        widths.append(std::min<int>(kTextColumnWidth, int(GetColumnName(c).size())));
    for (MoveFirst(); !GetEOF(); Next())
        for (int32_t c = 0; c < columns; ++c)
            widths[c] = std::max<int>(widths[c], std::min<int>(kTextColumnWidth, int(GetFields(c).size())));

    QString header = QStringLiteral("|");
    for (int32_t c = 0; c < columns; ++c)
        header += QLatin1Char(' ') + Cell(GetColumnName(c), widths[c]) + QStringLiteral(" |");
    const QString rule(header.size(), QLatin1Char('-'));

    QString text = rule + kCrLf + header + kCrLf + rule + kCrLf;
    for (MoveFirst(); !GetEOF(); Next()) {
        text += QLatin1Char('|');
        for (int32_t c = 0; c < columns; ++c)
            text += QLatin1Char(' ') + Cell(GetFields(c), widths[c]) + QStringLiteral(" |");
        text += kCrLf;
    }
    return text + rule + kCrLf;
}

QString TQamTable::ConvertToXML(const QString &Add, bool Attachments, const QString &groupName) const
{
    QString xml = QLatin1Char('<') + groupName + QLatin1Char('>') + kCrLf;
    for (int32_t c = 0; c < GetColCount(); ++c) {
        QString value = GetFields(c);
        if (value == QLatin1String("1900-12-30") || value == QLatin1String("1899-12-30")) {
            value.clear();
        } else if (value.size() > kXmlAttachmentLength || value.contains(QLatin1Char('<'))
                   || value.contains(QLatin1Char('>'))) {
            // The XML reader's getEncText turns "%base64%" text back into the value.
            const QByteArray bytes = IsBlob(c) ? Bytes(c) : value.toUtf8();
            value = Attachments ? QStringLiteral("<![CDATA[") + kBase64Mark + TZulUtils::Base64EncodeB(bytes)
                                      + QStringLiteral("]]>")
                                : QString();
        } else {
            value.replace(QLatin1Char('&'), QLatin1String("&amp;"));
        }
        const QString name = GetColumnName(c);
        xml += QStringLiteral(" <") + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QLatin1Char('>')
               + kCrLf;
    }
    return xml + Add + QStringLiteral("</") + groupName + QLatin1Char('>') + kCrLf;
}

// ---- Decryption -------------------------------------------------------------------------------------

QString TQamTable::Decrypt(QString S) const
{
    if (fDB == nullptr || !TQamEncrypt::Sealed(S))
        return S;
    return fDB->Crypt().Decrypt(S);
}

QByteArray TQamTable::DecryptAnsi(const QByteArray &S) const
{
    return fDB != nullptr ? fDB->Crypt().DecryptAnsi(S) : S;
}
