// The DBF backend on libshp.
#include "database/ZulDbBackendDbf.h"

#include "core/ZulCodePages.h"
#include "core/ZulError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <shapefil.h>

#include <memory>

namespace {

struct DbfCloser
{
    void operator()(DBFInfo *h) const { DBFClose(h); }
};
using DbfFile = std::unique_ptr<DBFInfo, DbfCloser>;

// How the texts of a file are decoded, from its language driver byte or its .cpg file;
// lUtf8 is set for files written in UTF-8.
TZulCodePage CodePageOf(DBFHandle lFile, bool &lUtf8)
{
    const char *named = DBFGetCodePage(lFile);
    const QByteArray page = QByteArray(named != nullptr ? named : "").toUpper().trimmed();
    lUtf8 = page == "UTF-8" || page == "UTF8" || page == "65001";
    if (page == "LDID/100" || page == "852" || page == "CP852")
        return TZulCodePage::Cp852;
    if (page == "ISO-8859-2" || page == "88592" || page == "ISO88592")
        return TZulCodePage::Iso8859_2;
    return TZulCodePage::Windows1250;
}

QVariant ValueOf(DBFHandle lFile, int lRecord, int lField, DBFFieldType lType, bool lUtf8, TZulCodePage lPage)
{
    if (DBFIsAttributeNULL(lFile, lRecord, lField))
        return QVariant();
    const QByteArray raw(DBFReadStringAttribute(lFile, lRecord, lField));
    switch (lType) {
    case FTInteger:
        return QVariant(raw.trimmed().toLongLong());
    case FTDouble:
        return QVariant(raw.trimmed().toDouble());
    case FTLogical:
        return QVariant(raw.startsWith('T') || raw.startsWith('t') || raw.startsWith('Y') || raw.startsWith('y'));
    case FTDate:
        return QVariant(QDate::fromString(QString::fromLatin1(raw.trimmed()), QStringLiteral("yyyyMMdd")));
    default:
        return QVariant(lUtf8 ? QString::fromUtf8(raw) : TZulCodePages::Decode(raw, lPage));
    }
}

QMetaType MetaTypeOf(DBFFieldType lType)
{
    switch (lType) {
    case FTInteger:
        return QMetaType(QMetaType::LongLong);
    case FTDouble:
        return QMetaType(QMetaType::Double);
    case FTLogical:
        return QMetaType(QMetaType::Bool);
    case FTDate:
        return QMetaType(QMetaType::QDate);
    default:
        return QMetaType(QMetaType::QString);
    }
}

} // namespace

TQamDbfBackend::TQamDbfBackend(const QString &lFolder) : fFolder(lFolder)
{
}

void TQamDbfBackend::Open()
{
    if (fFolder.trimmed().isEmpty() || !QDir(fFolder).exists())
        throw ZulError(QStringLiteral("The DBF folder \"%1\" does not exist").arg(fFolder));
    fOpen = true;
}

QStringList TQamDbfBackend::TableFiles() const
{
    return QDir(fFolder).entryList({QStringLiteral("*.dbf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString TQamDbfBackend::TableFile(const QString &lTable) const
{
    for (const QString &file : TableFiles())
        if (file.chopped(4).compare(lTable, Qt::CaseInsensitive) == 0)
            return QDir(fFolder).filePath(file);
    throw ZulError(QStringLiteral("The DBF table \"%1\" does not exist").arg(lTable));
}

TQamResultData TQamDbfBackend::Exec(const QString &SQL)
{
    if (!fOpen)
        throw ZulError(QStringLiteral("The DBF database is not open"));
    static const QRegularExpression kSelect(QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+(\w+)\s*;?\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kSelect.match(SQL);
    if (!match.hasMatch())
        throw ZulError(QStringLiteral("DBF tables answer only SELECT columns FROM table: %1").arg(SQL));

    const QString path = TableFile(match.captured(2));
    const DbfFile file(DBFOpen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        throw ZulError(QStringLiteral("Cannot read the DBF file \"%1\"").arg(path));

    QList<int> fields;
    const QString wanted = match.captured(1).trimmed();
    if (wanted == QLatin1String("*")) {
        for (int i = 0; i < DBFGetFieldCount(file.get()); ++i)
            fields.append(i);
    } else {
        for (const QString &name : wanted.split(QLatin1Char(','))) {
            const int index = DBFGetFieldIndex(file.get(), name.trimmed().toLatin1().constData());
            if (index < 0)
                throw ZulError(QStringLiteral("The DBF table \"%1\" has no column \"%2\"")
                                   .arg(match.captured(2), name.trimmed()));
            fields.append(index);
        }
    }

    bool utf8 = false;
    const TZulCodePage page = CodePageOf(file.get(), utf8);
    TQamResultData result;
    QList<DBFFieldType> types;
    for (int field : fields) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        const DBFFieldType type = DBFGetFieldInfo(file.get(), field, name, nullptr, nullptr);
        result.ColumnNames.append(QString::fromLatin1(name));
        result.ColumnTypes.append(MetaTypeOf(type));
        types.append(type);
    }
    for (int record = 0; record < DBFGetRecordCount(file.get()); ++record) {
        if (DBFIsRecordDeleted(file.get(), record))
            continue;
        QVariantList row;
        for (qsizetype i = 0; i < fields.size(); ++i)
            row.append(ValueOf(file.get(), record, fields.at(i), types.at(i), utf8, page));
        result.Rows.append(std::move(row));
    }
    return result;
}

void TQamDbfBackend::BeginTransaction()
{
    throw ZulError(QStringLiteral("DBF tables have no transactions"));
}

void TQamDbfBackend::Commit()
{
    throw ZulError(QStringLiteral("DBF tables have no transactions"));
}

void TQamDbfBackend::Rollback()
{
    throw ZulError(QStringLiteral("DBF tables have no transactions"));
}

QStringList TQamDbfBackend::TableNames()
{
    QStringList names;
    for (const QString &file : TableFiles())
        names.append(file.chopped(4));
    return names;
}
