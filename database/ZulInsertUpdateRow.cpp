// The insert/update row builder: values in, one statement out.
#include "database/ZulInsertUpdateRow.h"

#include "core/ZulCrypt.h"
#include "database/ZulQamDatabase.h"
#include "database/ZulQamTable.h"
#include "core/ZulError.h"
#include "core/ZulUtils.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>

#include <atomic>

namespace {

// Items a row usually has.
constexpr size_t kUsualItems = 16;
// Longest text a varchar column without a declared size takes.
constexpr int32_t kDefaultVarcharLength = 253;

const QString kAddTime = QStringLiteral("add_time");
const QString kModyfTime = QStringLiteral("modyf_time");
const QString kAddIdUser = QStringLiteral("add_id_user");
const QString kModyfIdUser = QStringLiteral("modyf_id_user");
const QString kZulUniq = QStringLiteral("zuluniq");
const QString kUnixEpoch = QStringLiteral("1970-01-01");
const QString kNull = QStringLiteral("NULL");

// Counts the unique row identifiers the process made.
std::atomic<int32_t> gUniqueRowCounter{0};

bool StartsWithAny(const QString &S, std::initializer_list<const char *> lPrefixes)
{
    for (const char *prefix : lPrefixes)
        if (S.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool OneOf(const QString &S, std::initializer_list<const char *> lWords)
{
    for (const char *word : lWords)
        if (S == QLatin1String(word))
            return true;
    return false;
}

bool IsTextType(const QString &lType)
{
    return OneOf(lType, {"varchar", "text", "longtext", "char"});
}

bool IsBlobType(const QString &lType)
{
    return OneOf(lType, {"longblob", "blob", "varbinary"});
}

bool IsNumericType(const QString &lType)
{
    return StartsWithAny(lType, {"int", "double", "decimal", "float"});
}

bool IsDateSeparator(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/');
}

// "dd?mm?" at the start of S, both separators the same.
bool DayMonthFirst(const QString &S)
{
    return S.size() >= 6 && IsDateSeparator(S.at(2)) && S.at(5) == S.at(2);
}

// A two-digit year: 40 and later in the 1900s, earlier ones in the 2000s.
QString FullYear(const QString &lYY)
{
    return (lYY.toInt() >= 40 ? QStringLiteral("19") : QStringLiteral("20")) + lYY;
}

// A date text as "yyyy-mm-dd" where its notation is one the builder knows.
QString NormaliseDate(const QString &V)
{
    if (V.size() == 8 && DayMonthFirst(V))
        return FullYear(V.mid(6, 2)) + QLatin1Char('-') + V.mid(3, 2) + QLatin1Char('-') + V.left(2);
    if (V.size() == 10 && DayMonthFirst(V))
        return V.mid(6, 4) + QLatin1Char('-') + V.mid(3, 2) + QLatin1Char('-') + V.left(2);
    if (V.size() == 10 && (V.at(4) == QLatin1Char('.') || V.at(4) == QLatin1Char('/')) && V.at(7) == V.at(4))
        return V.left(4) + QLatin1Char('-') + V.mid(5, 2) + QLatin1Char('-') + V.mid(8, 2);
    if (V.size() > 10 && V.at(4) == QLatin1Char('-') && V.at(7) == QLatin1Char('-'))
        return V.left(10);
    return V;
}

// A date-time text as "yyyy-mm-dd hh:nn:ss" where its notation is one the builder knows.
QString NormaliseDateTime(const QString &V)
{
    const auto isoDate = [&V] { return V.at(4) == QLatin1Char('-') && V.at(7) == QLatin1Char('-'); };
    if (V.size() == 23 && isoDate() && V.at(10) == QLatin1Char(' ') && V.at(19) == QLatin1Char('.'))
        return V.left(19);
    if (V.size() == 19 && DayMonthFirst(V) && V.at(10) == QLatin1Char(' '))
        return V.mid(6, 4) + QLatin1Char('-') + V.mid(3, 2) + QLatin1Char('-') + V.left(2) + V.mid(10);
    if (V.size() == 17 && DayMonthFirst(V) && V.at(8) == QLatin1Char(' '))
        return FullYear(V.mid(6, 2)) + QLatin1Char('-') + V.mid(3, 2) + QLatin1Char('-') + V.left(2) + V.mid(8);
    if (V.size() > 17 && isoDate() && V.at(10) == QLatin1Char('T'))
        return V.left(10) + QLatin1Char(' ') + V.mid(11, 8);
    return V;
}

// Reads a date or date-time text; raises ZulError when it is none.
TDateTime ReadDateTime(const QString &lText)
{
    TDateTime value = 0;
    if (!TryStrToDateTime(lText, value))
        throw ZulError(QStringLiteral("'%1' is not a valid date and time").arg(lText));
    return value;
}

// Writes lValue as lWidth digits, zeros in front, at lOut; moves lOut past them.
void PutDigits(QChar *&lOut, int lValue, int lWidth)
{
    for (int i = lWidth - 1; i >= 0; --i) {
        lOut[i] = QLatin1Char(char('0' + lValue % 10));
        lValue /= 10;
    }
    lOut += lWidth;
}

// "yyyy-mm-dd", with WithTime " hh:nn:ss" after it; empty for no valid moment. Written
// digit by digit: every value of a row goes through here.
QString MomentText(TDateTime lValue, bool WithTime)
{
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    DecodeDateTime(lValue, year, month, day, hour, min, sec, msec);
    if (year == 0)
        return QString();
    QString text(WithTime ? 19 : 10, Qt::Uninitialized);
    QChar *out = text.data();
    PutDigits(out, year, 4);
    *out++ = QLatin1Char('-');
    PutDigits(out, month, 2);
    *out++ = QLatin1Char('-');
    PutDigits(out, day, 2);
    if (WithTime) {
        *out++ = QLatin1Char(' ');
        PutDigits(out, hour, 2);
        *out++ = QLatin1Char(':');
        PutDigits(out, min, 2);
        *out++ = QLatin1Char(':');
        PutDigits(out, sec, 2);
    }
    return text;
}

QString DateText(TDateTime lValue)
{
    return MomentText(lValue, false);
}

// "yyyy-mm-dd hh:nn:ss", the time left out at midnight.
QString DateTimeText(TDateTime lValue)
{
    return MomentText(lValue, TimeOf(lValue) != 0);
}

QString UnixTimeOf(const QString &lText)
{
    return QString::number(TZulUtils::DateTimeToUnix(ReadDateTime(lText)));
}

// Whether V reads as an integer; its value in lValue.
bool ReadInteger(const QString &V, int64_t &lValue)
{
    bool ok = false;
    lValue = V.trimmed().toLongLong(&ok);
    return ok;
}

// lText between single quotes, in one allocation.
QString Quoted(const QString &lText)
{
    QString quoted;
    quoted.reserve(lText.size() + 2);
    quoted += QLatin1Char('\'');
    quoted += lText;
    quoted += QLatin1Char('\'');
    return quoted;
}

bool IsNumberLiteral(const QString &V)
{
    static const QRegularExpression kNumber(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return kNumber.match(V).hasMatch();
}

} // namespace

const QString TQamInsertUpdateRow::NullValue = QStringLiteral("@NULL");
const QString TQamInsertUpdateRow::ForeignNull = QStringLiteral("foreginnull");
const QString TQamInsertUpdateRow::FileValuePrefix = QStringLiteral("@#@%");

TQamInsertUpdateRow::TQamInsertUpdateRow(TQamDatabase *M, const QString &TableName) : fTableName(TableName), fQamDB(M)
{
    // The items of a usual row fit without being moved as they are added.
    fLista.reserve(kUsualItems);
    const qsizetype hash = TableName.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fTableName = TableName.left(hash);
        fTablePrimaryKey = TableName.mid(hash + 1).toLower();
    }
}

// ---- Adding values -------------------------------------------------------------------------

void TQamInsertUpdateRow::Add(const QString &N, const QString &T, const QString &T2, const QString &V, bool Verify,
                              const QByteArray &AnsiV)
{
    if (Verify && !fQamDB->FieldExists(N, fTableName))
        return;
    const bool firebird = fQamDB->Dialect().Kind() == TQamServerKind::Firebird;
    QString type = T == QLatin1String("string") ? QStringLiteral("varchar") : T;
    QString meta = T2 == QLatin1String("string") ? QStringLiteral("varchar") : T2;
    QString value = V;
    if (type == QLatin1String("varchar") || type == QLatin1String("text"))
        value = value.trimmed();
    if (firebird && type == QLatin1String("text"))
        type = QStringLiteral("blob");
    if (type.isEmpty()) {
        QStringList names;
        QStringList types;
        fQamDB->TableInfo(fTableName, names, types);
        type = TZulUtils::FindValueInLL(N, &names, &types, QString());
        if (N == kAddTime)
            meta = kAddTime;
        else if (N == kModyfTime)
            meta = kModyfTime;
    }
    if (meta.contains(QLatin1Char('(')))
        meta = meta.left(meta.indexOf(QLatin1Char('('))).trimmed();
    int32_t length = -1;
    if (const qsizetype open = type.indexOf(QLatin1Char('(')); open >= 0) {
        bool sizeOk = false;
        length = QStringView(type).mid(open + 1, type.size() - open - 2).toInt(&sizeOk);
        if (!sizeOk)
            length = -1;
        type = type.left(open).trimmed();
    }
    if (meta.isEmpty())
        meta = type == QLatin1String("timestamp") ? QStringLiteral("datetime") : type;

    const auto existing = std::find_if(fLista.begin(), fLista.end(),
                                       [&N](const TQamInsertRowItem &item) { return item.Name == N; });
    if (value.isEmpty() && IsNumericType(type))
        value = QStringLiteral("0");
    if (type == QLatin1String("date"))
        value = NormaliseDate(value);
    else if (type == QLatin1String("datetime"))
        value = NormaliseDateTime(value);

    const bool encrypted = fQamDB->Crypt().FieldEncrypted(fTableName, N);
    if (encrypted) {
        if (value.startsWith(TQamEncrypt::Marker))
            return;
        value = fQamDB->Crypt().Encrypt(value);
    }
    int64_t number = 0;
    if (type.startsWith(QLatin1String("int")) && (!ReadInteger(value, number) || number < 1)
        && fQamDB->FieldForegin(N, fTableName))
        value = ForeignNull;

    TQamInsertRowItem item;
    item.Name = N.toLower();
    item.Type = type;
    item.MetaType = meta;
    item.AnsiValue = AnsiV;
    item.Length = length;
    // An encrypted value cut short would never decrypt: it is written whole or refused by the server.
    if (type == QLatin1String("varchar") && !encrypted) {
        if (item.Length > 0)
            value.truncate(item.Length);
        else if (existing != fLista.end() || fQamDB->Dialect().Kind() != TQamServerKind::SqlServer)
            value.truncate(kDefaultVarcharLength);
    }
    item.Value = value;

    if (existing != fLista.end()) {
        *existing = std::move(item);
        return;
    }
    fLista.push_back(std::move(item));
    if (fLista.back().Name == fTablePrimaryKey)
        fAddIDIndex = int32_t(fLista.size()) - 1;
}

void TQamInsertUpdateRow::Add(const QString &N, const QString &T, const QString &V, bool Verify,
                              const QByteArray &AnsiV)
{
    Add(N, T, QString(), V, Verify, AnsiV);
}

void TQamInsertUpdateRow::AddS(const QString &N, const QString &T, const QString &V)
{
    Add(N, T, T, V, false, QByteArray());
}

void TQamInsertUpdateRow::AddL(const QString &N, const QString &T, int32_t V)
{
    AddEI(N, T, T, V, false);
}

void TQamInsertUpdateRow::AddEI(const QString &N, const QString &T, const QString &T2, int32_t V, bool Verify)
{
    Add(N, T, T2, QString::number(V), Verify, QByteArray());
}

void TQamInsertUpdateRow::AddF(const QString &N, const QString &T, double V)
{
    AddED(N, T, T, V, false);
}

void TQamInsertUpdateRow::AddED(const QString &N, const QString &T, const QString &T2, double V, bool Verify)
{
    QString text = QString::number(V, 'g', 15);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    Add(N, T, T2, text, Verify, QByteArray());
}

void TQamInsertUpdateRow::AddB(const QString &N, const QString &T, bool B)
{
    Add(N, T, T, B ? QStringLiteral("1") : QStringLiteral("0"), false, QByteArray());
}

void TQamInsertUpdateRow::AddX(const QString &N, const QString &T, const QString &T2, const QString &V)
{
    Add(N, T, T2, V, false, QByteArray());
}

void TQamInsertUpdateRow::AddStandardFields(int32_t IDU)
{
    const QString now = DateTimeToStr(Now());
    Add(kAddTime, QString(), QString(), now, true, QByteArray());
    // The creator's meta type keeps the column out of updates, as add_time's does.
    if (IDU > 0)
        Add(kAddIdUser, QStringLiteral("int"), kAddIdUser, QString::number(IDU), true, QByteArray());
    Add(kModyfTime, QString(), QString(), now, true, QByteArray());
    if (IDU > 0)
        Add(kModyfIdUser, QStringLiteral("int"), QStringLiteral("int"), QString::number(IDU), true, QByteArray());
}

std::unique_ptr<TQamTable> TQamInsertUpdateRow::LoadDataFromQueryExt(const QString &Query, const QString &Template)
{
    std::unique_ptr<TQamTable> row = fQamDB->GetRow(Query);
    if (!row)
        return nullptr;
    if (Template.isEmpty()) {
        for (int32_t i = 0; i < row->GetColCount(); ++i)
            Add(row->GetColumnName(i), QString(), row->GetFields(i), true, QByteArray());
        return row;
    }
    for (const QString &pair : Template.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString target = (equals < 0 ? pair : pair.left(equals)).trimmed();
        QString source = equals < 0 ? QString() : pair.mid(equals + 1).trimmed();
        if (source.isEmpty())
            source = target;
        Add(target, QString(), row->FieldByNameIfExists(source, QString()), true, QByteArray());
    }
    return row;
}

void TQamInsertUpdateRow::LoadDataFromQuery(const QString &Query, const QString &Template)
{
    LoadDataFromQueryExt(Query, Template);
}

bool TQamInsertUpdateRow::FindExists(const QString &lName) const
{
    return std::any_of(fLista.begin(), fLista.end(),
                       [&lName](const TQamInsertRowItem &item) { return item.Name == lName; });
}

QString TQamInsertUpdateRow::GetValue(const QString &lName, const QString &lDef) const
{
    for (const TQamInsertRowItem &item : fLista)
        if (item.Name == lName)
            return item.Value;
    return lDef;
}

void TQamInsertUpdateRow::Clear()
{
    fLista.clear();
    fAddIDIndex = -1;
}

// ---- Rendering -----------------------------------------------------------------------------

QString TQamInsertUpdateRow::QuotedTable() const
{
    if (fQamDB->Dialect().Kind() == TQamServerKind::MySQL)
        return QLatin1Char('`') + fTableName + QLatin1Char('`');
    return fTableName;
}

bool TQamInsertUpdateRow::IsServerClockItem(const TQamInsertRowItem &lItem) const
{
    return lItem.Type.startsWith(QLatin1String("timestamp")) && lItem.MetaType.startsWith(QLatin1String("timestamp"))
           && fQamDB->Dialect().Kind() != TQamServerKind::Firebird;
}

bool TQamInsertUpdateRow::IsDateTimeItem(const TQamInsertRowItem &lItem) const
{
    return lItem.Type == QLatin1String("datetime")
           || (lItem.Type.startsWith(QLatin1String("timestamp")) && !IsServerClockItem(lItem));
}

QString TQamInsertUpdateRow::DateValue(const QString &lValue) const
{
    if (lValue.isEmpty() || lValue == kUnixEpoch)
        return kNull;
    const TDateTime date = ReadDateTime(lValue);
    if (fQamDB->Dialect().Kind() == TQamServerKind::SqlServer)
        return QStringLiteral("CAST('") + FormatDateTime(QStringLiteral("yyyymmdd"), date)
               + QStringLiteral("' as datetime)");
    return Quoted(DateText(date));
}

// lText is already a date-time text (or empty).
QString TQamInsertUpdateRow::DateTimeValue(const QString &lText) const
{
    if (lText.isEmpty() || lText == kUnixEpoch)
        return kNull;
    const QString text = DateTimeText(ReadDateTime(lText));
    if (fQamDB->Dialect().Kind() == TQamServerKind::SqlServer)
        return QStringLiteral("CAST('") + QString(text).remove(QLatin1Char('-')) + QStringLiteral("' as datetime)");
    return Quoted(text);
}

QString TQamInsertUpdateRow::ServerClock() const
{
    switch (fQamDB->Dialect().Kind()) {
    case TQamServerKind::SqlServer:
        return QStringLiteral("getdate()");
    case TQamServerKind::Oracle:
        return QStringLiteral("sysdate");
    case TQamServerKind::SQLite:
        return QString::number(TZulUtils::DateTimeToUnix(Now()));
    default:
        return QStringLiteral("now()");
    }
}

QString TQamInsertUpdateRow::IntegerValue(const TQamInsertRowItem &lItem) const
{
    const QString &meta = lItem.MetaType;
    const QString &value = lItem.Value;
    if (value.compare(ForeignNull, Qt::CaseInsensitive) == 0)
        return kNull;
    if (meta.startsWith(QLatin1String("int")) || meta.startsWith(QLatin1String("select")) || meta == kAddIdUser)
        return TZulUtils::CorrectIS2S(value);
    // A date kept as a Unix time; a number is one already (an empty value became "0").
    int64_t number = 0;
    if (meta == QLatin1String("date"))
        return ReadInteger(value, number) ? QString::number(number) : UnixTimeOf(value);
    if (meta == QLatin1String("datetime") || meta == QLatin1String("datecheck")) {
        if (value.isEmpty() || value.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("0");
        return ReadInteger(value, number) ? QString::number(number) : UnixTimeOf(value);
    }
    return Quoted(fQamDB->AddSlashes(value));
}

QString TQamInsertUpdateRow::DoubleValue(const TQamInsertRowItem &lItem) const
{
    const bool money = lItem.MetaType == QLatin1String("currency") || lItem.MetaType == QLatin1String("price");
    return TZulUtils::CorrectDS2S(lItem.Value, money ? 0 : 6);
}

// A value of a type the builder has no rule for: a number as written, anything else as a
// quoted text, so that no value can end the statement early.
QString TQamInsertUpdateRow::OtherValue(const QString &lValue) const
{
    if (IsNumberLiteral(lValue))
        return lValue;
    return Quoted(fQamDB->AddSlashes(lValue));
}

QString TQamInsertUpdateRow::InsertValue(TQamInsertRowItem &lItem) const
{
    const QString &type = lItem.Type;
    if (lItem.Value == NullValue || type == QLatin1String("varbinary"))
        return kNull;
    if (IsTextType(type))
        return Quoted(fQamDB->AddSlashes(lItem.Value));
    if (IsBlobType(type))
        return QStringLiteral("''");
    if (type == QLatin1String("date"))
        return DateValue(lItem.Value);
    if (IsDateTimeItem(lItem)) {
        int64_t unix = 0;
        if (ReadInteger(lItem.Value, unix) && unix > 0)
            lItem.Value = DateTimeText(TZulUtils::UnixToDateTime(unix));
        return DateTimeValue(lItem.Value);
    }
    if (IsServerClockItem(lItem))
        return ServerClock();
    if (type.startsWith(QLatin1String("int")))
        return IntegerValue(lItem);
    if (type.startsWith(QLatin1String("double")))
        return DoubleValue(lItem);
    return lItem.Value.isEmpty() ? kNull : OtherValue(lItem.Value);
}

QString TQamInsertUpdateRow::UpdateAssignment(const TQamInsertRowItem &lItem) const
{
    const QString &type = lItem.Type;
    const auto assign = [&lItem](const QString &lValue) {
        QString assignment;
        assignment.reserve(lItem.Name.size() + 1 + lValue.size());
        assignment += lItem.Name;
        assignment += QLatin1Char('=');
        assignment += lValue;
        return assignment;
    };
    if (lItem.Value == NullValue)
        return assign(kNull);
    if (IsTextType(type))
        return assign(Quoted(fQamDB->AddSlashes(lItem.Value)));
    if (type == QLatin1String("date"))
        return assign(DateValue(lItem.Value));
    if (IsDateTimeItem(lItem)) {
        QString text = lItem.Value;
        int64_t unix = 0;
        if (fQamDB->Dialect().Kind() != TQamServerKind::SqlServer && ReadInteger(text, unix) && unix >= 0)
            text = DateTimeText(TZulUtils::UnixToDateTime(unix));
        return assign(DateTimeValue(text));
    }
    if (IsServerClockItem(lItem)) {
        switch (fQamDB->Dialect().Kind()) {
        case TQamServerKind::SQLite:
        case TQamServerKind::PostgreSQL:
        case TQamServerKind::MySQL:
            return assign(ServerClock());
        default:
            return QString();
        }
    }
    if (IsBlobType(type))
        return QString();
    if (type.startsWith(QLatin1String("int")))
        return assign(IntegerValue(lItem));
    if (type.startsWith(QLatin1String("double")))
        return assign(DoubleValue(lItem));
    return lItem.Value.isEmpty() ? QString() : assign(OtherValue(lItem.Value));
}

// ---- Writing -------------------------------------------------------------------------------

int32_t TQamInsertUpdateRow::Execute(int32_t ID)
{
    return ExecuteS(ID < 1 ? QStringLiteral("0") : QString::number(ID));
}

int32_t TQamInsertUpdateRow::ExecuteS(const QString &ID)
{
    if (fLista.empty() || !fQamDB->Ping(true))
        return -1;
    const QString id = ID.isEmpty() ? QStringLiteral("0") : ID;
    if (id == QLatin1String("0") || id == QLatin1String("-1"))
        return ExecuteInsert();
    return ExecuteUpdate(id);
}

void TQamInsertUpdateRow::AddUniqueRowId()
{
    const QString uniq = fQamDB->DBUniQ();
    if (FindExists(kZulUniq) || uniq.isEmpty() || !fQamDB->FieldExists(kZulUniq, fTableName))
        return;
    const int32_t n = gUniqueRowCounter.fetch_add(1);
    const QString random = QStringLiteral("%1").arg(TZulUtils::Random(0, 1000), 3, 10, QLatin1Char('0'));
    const QString text =
        DateTimeToStr(Now()) + QLatin1Char('-') + QString::number(n) + QLatin1Char('-') + random + uniq;
    Add(kZulUniq, QStringLiteral("varchar"), QStringLiteral("varchar"),
        TZulCrypt::SHA1(text) + QLatin1Char('@') + uniq + QLatin1Char('@') + QString::number(n), false, QByteArray());
}

int32_t TQamInsertUpdateRow::ExecuteInsert()
{
    AddUniqueRowId();
    const TQamServerKind kind = fQamDB->Dialect().Kind();
    const QString &key = fTablePrimaryKey;
    const bool generatedKey = !FindExists(key) && fQamDB->FieldExists(key, fTableName);

    QString names;
    QString values;
    if (generatedKey && kind != TQamServerKind::SqlServer) {
        names = key + QLatin1Char(',');
        switch (kind) {
        case TQamServerKind::Firebird:
            values = QStringLiteral("(gen_id(") + fTableName + QStringLiteral("_id_seq,1)),");
            break;
        case TQamServerKind::Oracle:
            values = QLatin1Char('(') + fTableName + QStringLiteral("_id_seq.nextval),");
            break;
        case TQamServerKind::PostgreSQL:
            // The sequence a SERIAL key column owns.
            values = QStringLiteral("(select nextval('") + fTableName + QLatin1Char('_') + key
                     + QStringLiteral("_seq')),");
            break;
        default:
            values = QStringLiteral("null,");
            break;
        }
    }
    const bool bindBlobs = BlobsGoWithTheRow();
    QVariantMap blobs;
    for (TQamInsertRowItem &item : fLista) {
        names += item.Name;
        names += QLatin1Char(',');
        if (bindBlobs && IsBlobType(item.Type)) {
            const QString parameter = QStringLiteral("zulblob") + QString::number(blobs.size());
            values += QLatin1Char(':') + parameter;
            blobs.insert(parameter, QVariant(TQamDatabase::BlobBytes(BlobValue(item))));
        } else {
            values += InsertValue(item);
        }
        values += QLatin1Char(',');
    }
    names.chop(1);
    values.chop(1);
    fQuery = QStringLiteral("INSERT INTO ") + QuotedTable() + QStringLiteral(" (") + names
             + QStringLiteral(") values (") + values + QLatin1Char(')');
    // Firebird's generators are shared by every session: the key the statement drew comes
    // back with it, so that no other writer's row can answer.
    if (generatedKey && (kind == TQamServerKind::Firebird || kind == TQamServerKind::PostgreSQL))
        fQuery += QStringLiteral(" RETURNING ") + key;

    const bool identityInsert =
        !generatedKey && kind == TQamServerKind::SqlServer && fQamDB->FieldExists(key, fTableName);
    if (identityInsert)
        fQamDB->ExecSQLInline(QStringLiteral("SET IDENTITY_INSERT ") + fTableName + QStringLiteral(" ON"));
    const int32_t result = blobs.isEmpty() ? fQamDB->ExecSQL(fQuery) : fQamDB->ExecSQLBound(fQuery, blobs);
    if (identityInsert)
        fQamDB->ExecSQLInline(QStringLiteral("SET IDENTITY_INSERT ") + fTableName + QStringLiteral(" OFF"));
    if (result > 0 && !bindBlobs)
        WriteBlobs(generatedKey ? QString::number(result) : GetValue(key, QString()));
    return result;
}

// SQLite takes the blobs as values of the INSERT itself. A blob read from a file is written
// after the row everywhere, so that a file that cannot be read leaves the row stored.
bool TQamInsertUpdateRow::BlobsGoWithTheRow() const
{
    return fQamDB->Dialect().Kind() == TQamServerKind::SQLite
           && std::none_of(fLista.begin(), fLista.end(), [](const TQamInsertRowItem &lItem) {
                  return IsBlobType(lItem.Type) && lItem.Value.startsWith(FileValuePrefix);
              });
}

// Blob bytes of a text are its UTF-8 bytes: the text every connection reads back.
QByteArray TQamInsertUpdateRow::BlobValue(const TQamInsertRowItem &lItem)
{
    return lItem.AnsiValue.isEmpty() && !lItem.Value.isEmpty() ? lItem.Value.toUtf8() : lItem.AnsiValue;
}

QString TQamInsertUpdateRow::UpdateAssignments() const
{
    QString assignments;
    for (const TQamInsertRowItem &item : fLista) {
        const bool creationStamp = item.MetaType == kAddTime || item.MetaType == kAddIdUser;
        if (creationStamp && item.Value != QLatin1String("@"))
            continue;
        const QString assignment = UpdateAssignment(item);
        if (!assignment.isEmpty()) {
            assignments += assignment;
            assignments += QLatin1Char(',');
        }
    }
    if (assignments.endsWith(QLatin1Char(',')))
        assignments.chop(1);
    return assignments;
}

int64_t TQamInsertUpdateRow::UpdateWhere(const QString &lCondition)
{
    if (fLista.empty() || !fQamDB->Ping(true))
        return -1;
    const QString assignments = UpdateAssignments();
    if (!assignments.contains(QLatin1Char('=')))
        return 0;
    fQuery = QStringLiteral("UPDATE ") + QuotedTable() + QStringLiteral(" SET ") + assignments
             + QStringLiteral(" WHERE ") + lCondition;
    return fQamDB->ExecSQLRows(fQuery);
}

int32_t TQamInsertUpdateRow::ExecuteUpdate(const QString &ID)
{
    const QString assignments = UpdateAssignments();
    bool ok = false;
    const int32_t result = ID.toInt(&ok);
    const int32_t rowId = ok ? result : 0;
    if (assignments.contains(QLatin1Char('='))) {
        fQuery = QStringLiteral("UPDATE ") + QuotedTable() + QStringLiteral(" SET ") + assignments
                 + QStringLiteral(" WHERE ") + KeyCondition(ID);
        // A statement that did not run must not look like an update that did.
        if (fQamDB->ExecSQL(fQuery) < 0)
            return -1;
    }
    if (rowId > 0)
        WriteBlobs(ID);
    return rowId;
}

QString TQamInsertUpdateRow::KeyCondition(const QString &lRowKey) const
{
    int64_t number = 0;
    const QString value = ReadInteger(lRowKey, number)
                              ? lRowKey.trimmed()
                              : Quoted(fQamDB->AddSlashes(lRowKey));
    return fTablePrimaryKey + QLatin1Char('=') + value;
}

void TQamInsertUpdateRow::WriteBlobs(const QString &lRowKey)
{
    const QString where = KeyCondition(lRowKey);
    for (const TQamInsertRowItem &item : fLista) {
        if (!IsBlobType(item.Type))
            continue;
        const QString fileName =
            item.Value.startsWith(FileValuePrefix) ? item.Value.mid(FileValuePrefix.size()) : QString();
        fQamDB->UpdateBlobSQL(fTableName, item.Name, where, fileName, BlobValue(item), item.Type, item.MetaType,
                              false);
    }
}
