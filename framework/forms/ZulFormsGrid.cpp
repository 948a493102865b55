#include "framework/forms/ZulFormsGrid.h"

#include "core/ZulDateTime.h"
#include "core/ZulError.h"
#include "core/ZulXMLReader.h"
#include "database/ZulDatabases.h"
#include "database/ZulQamTable.h"
#include "framework/ZulAppContext.h"
#include "framework/forms/ZulCalcEdit.h"
#include "framework/forms/ZulFormOptions.h"
#include "framework/forms/ZulFormScripts.h"
#include "framework/forms/ZulFormsBase.h"
#include "framework/ZulScriptBoundary.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <iterator>
#include <utility>
#include <vector>

// ---- Columns ---------------------------------------------------------------------------------

void TColumnDesc::setName(const QString &lName)
{
    const QStringList parts = QString(lName).replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','));
    QStringList fullNames;
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        QString name;
        QString full;
        QString search;
        if (part.startsWith(QLatin1Char('#'))) {
            name = part.mid(1);
            search = part;
        } else if (part.startsWith(QLatin1Char('@'))) {
            name = part;
        } else {
            const int at = part.indexOf(QLatin1Char('@'));
            const QString expr = at < 0 ? part : part.left(at);
            const QString alias = at < 0 ? QString() : part.mid(at + 1);
            const int dot = expr.indexOf(QLatin1Char('.'));
            if (dot < 0) {
                search = fTable.isEmpty() ? expr : fTable + QLatin1Char('.') + expr;
                full = search;
                name = expr;
            } else {
                search = expr;
                full = expr;
                name = expr.mid(dot + 1);
            }
            if (!alias.isEmpty()) {
                full += QStringLiteral(" AS ") + alias;
                name = alias;
            }
        }
        if (i == 0) {
            fName = name;
            fFullName = full;
            fFullSearch = search;
        }
        if (!full.isEmpty())
            fullNames << full;
    }
    fFullNameS = fullNames.join(QLatin1Char(','));
}

// ---- The model ---------------------------------------------------------------------------------

// The grid's rows below the header. A cell keeps the value as it came and, once shown, the
// text it shows: values are never marked in-band, so any text a database holds is shown whole.
class TZulGridModel : public QAbstractTableModel
{
public:
    struct TCell
    {
        QString text;
        QString shown;
        bool formatted = false;
    };

    explicit TZulGridModel(TZulGrid *lGrid) : QAbstractTableModel(lGrid), fGrid(lGrid) {}

    int rowCount(const QModelIndex &lParent = {}) const override
    {
        return lParent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex &lParent = {}) const override
    {
        return lParent.isValid() ? 0 : static_cast<int>(headers.size());
    }
    QVariant data(const QModelIndex &lIndex, int lRole) const override
    {
        if (!lIndex.isValid())
            return {};
        if (lRole == Qt::DisplayRole)
            return fGrid->DisplayText(lIndex.column(), lIndex.row() + 1);
        if (lRole == Qt::EditRole) {
            const TCell &cell = rows[lIndex.row()][lIndex.column()];
            return cell.formatted ? cell.shown : cell.text;
        }
        if (lRole == Qt::TextAlignmentRole)
            return fGrid->Alignment(lIndex.column(), lIndex.row() + 1);
        return {};
    }
    bool setData(const QModelIndex &lIndex, const QVariant &lValue, int lRole) override
    {
        if (!lIndex.isValid() || lRole != Qt::EditRole)
            return false;
        TCell &cell = rows[lIndex.row()][lIndex.column()];
        cell.text = lValue.toString();
        cell.shown = cell.text;
        cell.formatted = true;
        Q_EMIT dataChanged(lIndex, lIndex);
        fGrid->EditCellDone(lIndex.column(), lIndex.row() + 1);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &lIndex) const override
    {
        return QAbstractTableModel::flags(lIndex) | Qt::ItemIsEditable;
    }
    QVariant headerData(int lSection, Qt::Orientation lOrientation, int lRole) const override
    {
        if (lOrientation == Qt::Horizontal && lRole == Qt::DisplayRole && lSection < headers.size())
            return headers.at(lSection);
        return QAbstractTableModel::headerData(lSection, lOrientation, lRole);
    }

    void reset(const QStringList &lHeaders)
    {
        beginResetModel();
        headers = lHeaders;
        rows.clear();
        endResetModel();
    }
    void clearRows()
    {
        beginResetModel();
        rows.clear();
        endResetModel();
    }
    int appendRow()
    {
        const int row = static_cast<int>(rows.size());
        beginInsertRows({}, row, row);
        rows.emplace_back(headers.size());
        endInsertRows();
        return row;
    }
    void removeRow(int lRow)
    {
        beginRemoveRows({}, lRow, lRow);
        rows.erase(rows.begin() + lRow);
        endRemoveRows();
    }

    QStringList headers;
    std::vector<std::vector<TCell>> rows;

private:
    TZulGrid *fGrid;
};

namespace {

// Opens an editor only where fOnCanEditCell_ allows it, the calculator where
// fOnGetEditorType_ asks for it.
class TZulGridDelegate : public QStyledItemDelegate
{
public:
    TZulGridDelegate(TZulGrid *lGrid) : QStyledItemDelegate(lGrid), fGrid(lGrid) {}

    QWidget *createEditor(QWidget *lParent, const QStyleOptionViewItem &lOption, const QModelIndex &lIndex) const override
    {
        if (!fGrid->CanEditCell(lIndex.column(), lIndex.row() + 1))
            return nullptr;
        if (fGrid->CalculatorEditor(lIndex.column(), lIndex.row() + 1))
            return new TZulCalcEdit(lParent);
        return QStyledItemDelegate::createEditor(lParent, lOption, lIndex);
    }

private:
    TZulGrid *fGrid;
};

const QString kHiddenOpen = QStringLiteral("{#");
const QString kHiddenClose = QStringLiteral("#}");

// The text without a leading "{#...#}" part, and that part.
QString splitHidden(const QString &lText, QString &outHidden)
{
    outHidden.clear();
    if (!lText.startsWith(kHiddenOpen))
        return lText;
    const int close = lText.indexOf(kHiddenClose, kHiddenOpen.size());
    if (close < 0)
        return lText;
    outHidden = lText.left(close + kHiddenClose.size());
    return lText.mid(close + kHiddenClose.size());
}

QString lineBreaks(QString lText)
{
    return lText.replace(QLatin1Char('|'), QLatin1String("\r\n"));
}

bool isNoValue(const QString &lText)
{
    return lText == QLatin1String("---");
}

} // namespace

// ---- The grid ------------------------------------------------------------------------------------

TZulGrid::TZulGrid(TZulFormItemBase *lItem, QWidget *lParent)
    : QFrame(lParent), fItem(lItem), fDB(lItem && lItem->Owner() ? lItem->Owner()->DB() : nullptr),
      fGrid(new QTableView(this)), fModel(new TZulGridModel(this))
{
    fGrid->setModel(fModel);
    fGrid->setItemDelegate(new TZulGridDelegate(this));
    fGrid->verticalHeader()->hide();
    fGrid->horizontalHeader()->setMinimumSectionSize(0);
    fGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    fGrid->setWordWrap(true);
    ZulAlign::Set(fGrid, TZulAlign::alClient);
    const QString name = fItem ? fItem->Name() : QString();
    const char *prefixes[] = {"fOnGetCellData_", "fOnDisplayCellData_", "fOnGetAlignment_", "fOnGetEditorType_",
                              "fOnCanEditCell_", "fOnEditCellDone_", "fOnClick_", "fOnDblClick"};
    for (size_t i = 0; i < std::size(prefixes); ++i)
        fFunctions[i] = QLatin1String(prefixes[i]) + name;
    IZulFormScripting *scripting = ZulFormScripting();
    fSelf = scripting ? scripting->ControlValue(this) : TScriptValue::nil();
    connect(fGrid, &QTableView::clicked, this,
            [this] { ZulRunAtScriptBoundary([this] { callScript(TCallback::Click, {}); }); });
    connect(fGrid, &QTableView::doubleClicked, this,
            [this] { ZulRunAtScriptBoundary([this] { callScript(TCallback::DblClick, {}); }); });
    connect(fGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeNextPage(); });
    Clear();
    fBuildFailed = fLoadFailed || fLoadScriptFailed;
}

TZulGrid::~TZulGrid() = default;

TZulGrid::TScriptAnswer TZulGrid::callScript(TCallback lCallback, std::initializer_list<TScriptValue> lArgs)
{
    TScriptAnswer answer;
    IZulFormScripts *pascal = fItem && fItem->Owner() ? fItem->Owner()->Scripts() : nullptr;
    if (!pascal || pascal->Empty())
        return answer;
    std::vector<TScriptValue> args;
    args.reserve(lArgs.size() + 1);
    args.push_back(fSelf);
    args.insert(args.end(), lArgs.begin(), lArgs.end());
    TZulRoutineAnswer result = TZulRoutineAnswer::NotFound();
    try {
        result = pascal->RunFunctionIfExists(fFunctions[static_cast<size_t>(lCallback)], args);
    } catch (const std::exception &e) {
        if (lCallback == TCallback::Click || lCallback == TCallback::DblClick)
            throw;
        // The grid asks these while it paints: a failing one is reported in developer mode only,
        // never as a box at every paint. A load shows the first of its cells' failures only, and
        // the clear that follows the window's building does not show its load's again.
        static const char *const places[] = {"GetCellData",   "GetDispText", "GetAlignment",
                                             "GetEditorType", "CanEditCell", "EditCellDone"};
        const bool repeated = fQuietFailure || (fLoading && fLoadScriptFailed);
        fLoadScriptFailed = fLoadScriptFailed || fLoading;
        if (IZulAppContext *app = ZulAppContext(); app && !repeated)
            app->ShowDebugErrorExt(QStringLiteral("code"), ZulErrorText(e),
                                   QStringLiteral("Table: ") + fTable + QLatin1Char(':') +
                                       QLatin1String(places[static_cast<size_t>(lCallback)]),
                                   true);
        answer.exists = true;
        return answer;
    }
    answer.exists = result.Found();
    answer.answered = ZulScriptAnswer(result, answer.text);
    return answer;
}

void TZulGrid::showError(const QString &lMsg)
{
    fLoadFailed = true;
    if (IZulAppContext *app = ZulAppContext(); app && !fQuietFailure)
        app->ShowMessageError(lMsg);
}

void TZulGrid::readElement()
{
    IXMLNode *e = fItem ? fItem->E() : nullptr;
    fTable = e ? e->getAttrS(QStringLiteral("table")) : QString();
    fIDName = e ? e->getAttrS(QStringLiteral("idname")) : QString();
    fGetFields.clear();
    fOrderBy.clear();
    fDistinct = false;
    fGetRowsLimit = 110;
    for (QString &join : fLeftJoin)
        join.clear();
    if (IXMLNode *query = e ? e->FindNode(QStringLiteral("query")) : nullptr) {
        fTable = query->getAttr(QStringLiteral("table"), fTable);
        fIDName = query->getAttr(QStringLiteral("idname"), fIDName);
        fGetFields = query->getAttrS(QStringLiteral("getfields"));
        fDistinct = query->getAttrS(QStringLiteral("distinct")) == QLatin1String("true");
        fOrderBy = query->getAttrS(QStringLiteral("orderby"));
        fGetRowsLimit = qMax(1, query->getAttr(QStringLiteral("loadrows"), int32_t(110)));
        fLeftJoin[0] = query->getAttr(QStringLiteral("leftjoin1"), query->getAttrS(QStringLiteral("leftjoin")));
        fLeftJoin[1] = query->getAttrS(QStringLiteral("leftjoin2"));
        fLeftJoin[2] = query->getAttrS(QStringLiteral("leftjoin3"));
        fLeftJoin[3] = query->getAttrS(QStringLiteral("leftjoin4"));
    }
    if (fIDName.isEmpty()) {
        try {
            fIDName = !fTable.isEmpty() && fDB ? fDB->PrimaryKeyForTable(fTable) : QStringLiteral("id");
        } catch (const std::exception &) {
            fIDName = QStringLiteral("id");
        }
    }
    fFixedRows = e ? e->getAttr(QStringLiteral("fixedrows"), int32_t(-1)) : -1;
    if (fFixedRows == -1)
        fFixedRows = 1;
    fFixedCols = e ? e->getAttr(QStringLiteral("fixedcols"), int32_t(-1)) : -1;
    if (fFixedCols == -1)
        fFixedCols = !fTable.isEmpty() && !fIDName.isEmpty() ? 1 : 0;
}

void TZulGrid::buildColumns()
{
    fColumns.Clear();
    if (!fTable.isEmpty() && !fIDName.isEmpty()) {
        auto *key = new TColumnDesc(fTable);
        key->setName(fTable + QLatin1Char('.') + fIDName);
        key->Caption = fIDName;
        key->Search = true;
        key->Type = QStringLiteral("int");
        key->mType = QStringLiteral("int");
        key->Width = 5;
        fColumns.Add(key->Name(), key, 0);
    }
    IXMLNode *e = fItem ? fItem->E() : nullptr;
    for (IXMLNode *field = e ? e->FindNode(QStringLiteral("field")) : nullptr; field; field = field->Next()) {
        auto *column = new TColumnDesc(QString());
        column->setName(field->getAttrS(QStringLiteral("name")));
        QString caption = column->Name();
        if (!caption.isEmpty())
            caption[0] = caption[0].toUpper();
        caption = field->getAttr(QStringLiteral("caption"), caption);
        const IZulAppContext *app = ZulAppContext();
        column->Caption = app ? app->TTL(caption) : caption;
        column->Type = field->getAttrS(QStringLiteral("type"));
        column->mType = field->getAttrS(QStringLiteral("mtype"));
        column->Template = field->getAttrS(QStringLiteral("template"));
        column->Style = field->getAttrS(QStringLiteral("style"));
        column->Align = field->getAttrS(QStringLiteral("align")).toLower();
        column->Width = static_cast<float>(field->getAttr(QStringLiteral("width"), 150.0));
        column->Search = field->getAttr(QStringLiteral("search"), false);
        column->Visible = field->getAttr(QStringLiteral("visible"), true);
        column->Precision = field->getAttr(QStringLiteral("precision"), int32_t(0));
        column->Position = fColumns.Count();
        if (column->mType == QLatin1String("select"))
            TZulOptionLists::LoadComboParams(&column->Params, field, fDB, false, QString());
        fColumns.Add(column->Name(), column, 0);
    }
    QStringList headers;
    for (int32_t i = 0; i < fColumns.Count(); ++i)
        headers << fColumns[i]->Caption;
    fModel->reset(headers);
    for (int32_t i = 0; i < fColumns.Count(); ++i) {
        fGrid->setColumnWidth(i, qRound(fColumns[i]->Width));
        fGrid->setColumnHidden(i, !fColumns[i]->Visible);
    }
}

void TZulGrid::Clear()
{
    // The window clears its items right after building them: the failure the grid's first load
    // showed is not shown a second time by that clear.
    fQuietFailure = std::exchange(fBuildFailed, false);
    ClearData();
    readElement();
    buildColumns();
    CreateQuery();
    fQuietFailure = false;
}

void TZulGrid::ClearData()
{
    fModel->clearRows();
    fAllRowsLoaded = false;
    fQueryRowRows = 0;
    fDeletedRows = 0;
}

void TZulGrid::CreateQuery()
{
    if (fTable.isEmpty() || !fDB || fColumns.Count() == 0)
        return;
    ClearData();
    QStringList select;
    for (int32_t i = 0; i < fColumns.Count(); ++i) {
        const TColumnDesc *column = fColumns[i];
        if ((!column->Visible && column->mType == QLatin1String("image")) || column->FullNames().isEmpty())
            continue;
        select << column->FullNames();
    }
    if (!fGetFields.isEmpty())
        select << fGetFields;
    QString joins;
    for (int i = 0; i < 4; ++i) {
        QString join = fLeftJoin[i];
        const int hash = join.indexOf(QLatin1Char('#'), 1);
        if (hash < 0)
            continue;
        if (const int extra = join.indexOf(QLatin1String("#@"), hash + 1); i < 3 && extra >= 0) {
            select << join.mid(extra + 2);
            join.truncate(extra);
        }
        joins += QStringLiteral(" LEFT JOIN ") + join.left(hash) + QStringLiteral(" ON ") + join.mid(hash + 1);
    }
    fQuery = QStringLiteral("SELECT ") + (fDistinct ? QStringLiteral("DISTINCT ") : QString()) +
             select.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + fTable + joins;
    if (!fOrderBy.isEmpty())
        fQuery += QStringLiteral(" ORDER BY ") + fOrderBy;
    fLimitFrom = 0;
    RunQuery();
}

void TZulGrid::RunQuery()
{
    if (!fDB || fQuery.isEmpty())
        return;
    fAllRowsLoaded = false;
    fLoadFailed = false;
    fLoadScriptFailed = false;
    if (!fDB->Ping(true)) {
        showError(QStringLiteral("Nie udało się nawiązać komunikacji z serwerem!"));
        return;
    }
    fLoading = true;
    // The grid is disabled while the page loads; the keyboard focus it had comes back after.
    const bool focused = fGrid->hasFocus();
    fGrid->setEnabled(false);
    std::unique_ptr<TQamTable> rows;
    try {
        rows = fDB->GetTable(fQuery, fLimitFrom - fDeletedRows, fGetRowsLimit);
    } catch (const std::exception &e) {
        // Shown always: a grid left empty by an error must not look like one without rows.
        showError(QStringLiteral("Tabela: ") + fTable + QStringLiteral("\r\n") + ZulErrorText(e));
    }
    if (rows) {
        fLastQueryRowCount = rows->GetRowCount();
        fQueryRowRows += fLastQueryRowCount;
        fAllRowsLoaded = fLastQueryRowCount < fGetRowsLimit;
        const std::vector<int32_t> columnOf = columnsOf(*rows);
        IZulFormScripting *scripting = ZulFormScripting();
        const TScriptValue table = scripting ? scripting->TableValue(rows.get()) : TScriptValue::nil();
        bool askScript = true;
        for (rows->MoveFirst(); !rows->GetEOF(); rows->Next())
            addFromQueryRow(*rows, columnOf, table, askScript);
    }
    fGrid->setEnabled(true);
    if (focused)
        fGrid->setFocus();
    fLoading = false;
}

int32_t TZulGrid::addFromQueryRow(TQamTable &lRows, const std::vector<int32_t> &lColumnOf, const TScriptValue &lTable,
                                  bool &ioAskScript)
{
    const int32_t row = AddEmptyRow();
    for (int32_t i = 0; i < lRows.GetColCount(); ++i) {
        const int32_t c = lColumnOf[i];
        if (c < 0)
            continue;
        QString value = lRows.GetFields(i);
        if (ioAskScript) {
            const TScriptAnswer answer =
                callScript(TCallback::GetCellData, {lTable, TScriptValue(int(i)), TScriptValue(int(row)), value});
            // No script runs while a page is added, so a function missing at its first cell stays missing.
            ioAskScript = answer.exists;
            if (answer.answered)
                value = answer.text;
        }
        // Looked up after the script ran: it may have changed the rows.
        if (row - 1 < fModel->rowCount() && c < fModel->columnCount())
            fModel->rows[row - 1][c].text = value;
    }
    return row;
}

std::vector<int32_t> TZulGrid::columnsOf(const TQamTable &lRows) const
{
    std::vector<int32_t> columnOf(lRows.GetColCount(), -1);
    for (int32_t i = 0; i < lRows.GetColCount(); ++i) {
        // Servers answer the names in their own letter case.
        const QString name = lRows.GetColumnName(i);
        for (int32_t c = 0; c < fColumns.Count() && columnOf[i] < 0; ++c)
            if (fColumns[c]->Name().compare(name, Qt::CaseInsensitive) == 0)
                columnOf[i] = c;
    }
    return columnOf;
}

void TZulGrid::RunNextPage()
{
    if (fAllRowsLoaded || fLoading)
        return;
    const int top = fGrid->rowAt(0);
    fLimitFrom += fLastQueryRowCount;
    RunQuery();
    if (top >= 0)
        fGrid->scrollTo(fModel->index(top, 0), QAbstractItemView::PositionAtTop);
}

void TZulGrid::maybeNextPage()
{
    if (fTable.isEmpty() || !fDB || fAllRowsLoaded || fLoading)
        return;
    const int top = qMax(0, fGrid->rowAt(0));
    const int rowHeight = qMax(1, fGrid->rowHeight(top));
    const int visible = fGrid->viewport()->height() / rowHeight;
    if (top + visible >= fModel->rowCount() - 20)
        RunNextPage();
}

void TZulGrid::Refresh()
{
    ClearData();
    fLimitFrom = 0;
    RunQuery();
}

int32_t TZulGrid::AddEmptyRow()
{
    return fModel->appendRow() + 1;
}

int32_t TZulGrid::AddRow(const QString &lLine)
{
    QStringList names;
    QStringList values;
    TZulUtils::ExplodeStr(names, values, lLine, QStringLiteral(";"), QStringLiteral("="), true, true, true);
    const int32_t row = AddEmptyRow();
    auto &cells = fModel->rows[row - 1];
    for (int32_t c = 0; c < fColumns.Count(); ++c)
        cells[c].text =
            lineBreaks(TZulUtils::FindValueInLL(fColumns[c]->Name().toLower(), &names, &values, QString())).trimmed();
    return row;
}

int32_t TZulGrid::DeleteRow(int32_t lLine)
{
    if (lLine == -1) {
        QList<int> selected;
        for (const QModelIndex &index : fGrid->selectionModel()->selectedRows())
            selected << index.row();
        if (selected.isEmpty() && fGrid->currentIndex().isValid())
            selected << fGrid->currentIndex().row();
        std::sort(selected.begin(), selected.end(), std::greater<>());
        for (int row : selected)
            fModel->removeRow(row);
        fDeletedRows += static_cast<int32_t>(selected.size());
    } else if (lLine >= 1 && lLine < RowCount()) {
        fModel->removeRow(lLine - 1);
        ++fDeletedRows;
    }
    return RowCount();
}

int32_t TZulGrid::ItemIndex() const
{
    const QModelIndex current = fGrid->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int32_t TZulGrid::SelectedItemID() const
{
    const int32_t row = ItemIndex();
    if (row <= 0 || ColCount() == 0)
        return 0;
    return TZulUtils::S2I(GetCellEx(0, row).trimmed(), 0);
}

int32_t TZulGrid::RowCount() const
{
    return fModel->rowCount() + 1;
}

int32_t TZulGrid::ColCount() const
{
    return fModel->columnCount();
}

QString TZulGrid::GetCellEx(int32_t lCol, int32_t lRow) const
{
    if (lRow == 0)
        return lCol >= 0 && lCol < fModel->headers.size() ? fModel->headers.at(lCol) : QString();
    if (lRow < 1 || lRow >= RowCount() || lCol < 0 || lCol >= ColCount())
        return {};
    const auto &cell = fModel->rows[lRow - 1][lCol];
    return cell.formatted ? cell.shown : cell.text;
}

void TZulGrid::SetCellEx(int32_t lCol, int32_t lRow, const QString &lText)
{
    if (lRow < 1 || lRow >= RowCount() || lCol < 0 || lCol >= ColCount())
        return;
    fModel->rows[lRow - 1][lCol] = {lText, QString(), false};
    const QModelIndex index = fModel->index(lRow - 1, lCol);
    Q_EMIT fModel->dataChanged(index, index);
}

QString TZulGrid::DisplayText(int32_t lCol, int32_t lRow)
{
    if (lRow < 1 || lRow >= RowCount() || lCol < 0 || lCol >= fColumns.Count())
        return GetCellEx(lCol, lRow);
    auto &cell = fModel->rows[lRow - 1][lCol];
    if (cell.formatted)
        return cell.shown;
    QString text = cell.text;
    const TScriptAnswer answer =
        callScript(TCallback::DisplayCellData, {TScriptValue(int(lCol)), TScriptValue(int(lRow)), TScriptValue(text)});
    QString hidden;
    if (answer.answered)
        text = splitHidden(answer.text, hidden);
    cell.shown = formatCell(*fColumns[lCol], text);
    cell.formatted = true;
    return cell.shown;
}

QString TZulGrid::formatCell(const TColumnDesc &lColumn, const QString &lText) const
{
    const QString &type = lColumn.Type;
    const QString &mType = lColumn.mType;
    QString text = lText;
    if (lColumn.Precision > 0) {
        text = TZulUtils::CorrectDS2S(text, lColumn.Precision);
    } else if (mType == QLatin1String("price")) {
        if (!isNoValue(text))
            text = TZulUtils::S2Currency(text, 2, QString(), QString());
    } else if (type == QLatin1String("double")) {
        if (!isNoValue(text))
            text = TZulUtils::CorrectDDS2S(text, 4);
    } else if (mType == QLatin1String("filesize")) {
        text = TZulUtils::SizeToStr(TZulUtils::S2I(text, 0));
    } else if (mType == QLatin1String("datecheck")) {
        if (type == QLatin1String("int") && TZulUtils::S2I(text, 0) > 0)
            text = DateToStr(TZulUtils::UnixToDateTime(TZulUtils::S2I(text, 0)));
        if (text.isEmpty() || text == QLatin1String("1970-01-01") || text == QLatin1String("0"))
            text = QStringLiteral("---");
    } else if (mType == QLatin1String("datetime") && type == QLatin1String("int")) {
        text = DateTimeToStr(TZulUtils::UnixToDateTime(TZulUtils::S2I(text, -1)));
    } else if (mType == QLatin1String("datetimefriendly") && type == QLatin1String("datetime")) {
        text = friendlyText(text, true);
    } else if (mType == QLatin1String("date") && type == QLatin1String("int")) {
        if (TZulUtils::S2I(text, 0) > 0)
            text = DateToStr(TZulUtils::UnixToDateTime(TZulUtils::S2I(text, 0)));
    } else if (mType == QLatin1String("date") && type == QLatin1String("datetime")) {
        if (!text.isEmpty()) {
            const TDateTime moment = S2DT(text, 0);
            text = moment > 0 ? DateToStr(moment) : QStringLiteral("---");
        }
    } else if (mType == QLatin1String("friendlytimedistance") && type == QLatin1String("datetime")) {
        text = friendlyText(text, false);
    } else if (mType == QLatin1String("select") && lColumn.Params.Count() > 0) {
        const TZulItem *entry = lColumn.Params.getItemByName(text.toLower());
        if (!entry)
            entry = lColumn.Params.getItemByName(QStringLiteral("@default"));
        if (entry)
            text = entry->Value;
        else if (type == QLatin1String("int"))
            text.clear();
        text.replace(QLatin1String("@value"), lText, Qt::CaseInsensitive);
    }
    return lineBreaks(text).trimmed();
}

QString TZulGrid::friendlyText(const QString &lText, bool lTwoLines) const
{
    if (lText.isEmpty())
        return QStringLiteral("---");
    TDateTime moment = 0;
    if (!TryStrToDateTime(lText, moment))
        return lText;
    QString text = TZulUtils::dateToFriendlyStringAt(moment, fClock());
    // The day on one line, the time below it.
    if (const int blank = text.indexOf(QLatin1Char(' ')); lTwoLines && blank >= 0)
        text.insert(blank, QLatin1String("\r\n"));
    return text;
}

int TZulGrid::Alignment(int32_t lCol, int32_t lRow)
{
    const TColumnDesc *column = fColumns[lCol];
    int align = Qt::AlignLeft;
    if (column && column->Align == QLatin1String("center"))
        align = Qt::AlignHCenter;
    else if (column && column->Align == QLatin1String("right"))
        align = Qt::AlignRight;
    const TScriptAnswer answer = callScript(TCallback::GetAlignment, {TScriptValue(int(lRow)), TScriptValue(int(lCol))});
    if (answer.answered) {
        const QString words = QLatin1Char(';') + answer.text.toLower().replace(QLatin1Char(','), QLatin1Char(';')) +
                              QLatin1Char(';');
        if (words.contains(QLatin1String(";left;")))
            align = Qt::AlignLeft;
        if (words.contains(QLatin1String(";right;")))
            align = Qt::AlignRight;
        if (words.contains(QLatin1String(";center;")))
            align = Qt::AlignHCenter;
    }
    return align | Qt::AlignVCenter;
}

bool TZulGrid::CanEditCell(int32_t lCol, int32_t lRow)
{
    const TScriptAnswer answer = callScript(TCallback::CanEditCell, {TScriptValue(int(lRow)), TScriptValue(int(lCol))});
    return answer.answered && ZulScriptAnswerIsTrue(answer.text);
}

bool TZulGrid::CalculatorEditor(int32_t lCol, int32_t lRow)
{
    const TScriptAnswer answer =
        callScript(TCallback::GetEditorType, {TScriptValue(int(lRow)), TScriptValue(int(lCol))});
    return answer.answered && answer.text.compare(QLatin1String("calculatordropdown"), Qt::CaseInsensitive) == 0;
}

void TZulGrid::EditCellDone(int32_t lCol, int32_t lRow)
{
    callScript(TCallback::EditCellDone, {TScriptValue(int(lRow)), TScriptValue(int(lCol))});
}

void TZulGrid::EditCell(int32_t lCol, int32_t lRow)
{
    if (lRow >= 1 && lRow < RowCount() && lCol >= 0 && lCol < ColCount())
        fGrid->edit(fModel->index(lRow - 1, lCol));
}

void TZulGrid::setDB(TQamDatabase *lDB)
{
    if (lDB == fDB)
        return;
    fDB = lDB;
    if (!fTable.isEmpty())
        Clear();
}
