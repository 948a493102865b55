// TZulGrid: the data grid of a "grid" element. Its columns come from the element's "field"
// children (with the table's key first), its query from the element's table, joins and
// order; rows arrive page by page ("loadrows", 110 by default) as the user scrolls. A cell
// is formatted once, by its column's types, the first time it is shown. The window's
// scripts take part through fOnGetCellData_<name>, fOnDisplayCellData_<name>,
// fOnGetAlignment_<name>, fOnGetEditorType_<name>, fOnCanEditCell_<name>,
// fOnEditCellDone_<name>, fOnClick_<name> and fOnDblClick<name>. Rows are numbered with 0
// the header row, so the first data row is 1.
//
//     <grid name="g" table="towary"><query loadrows="50" orderby="nazwa"/>
//         <field name="nazwa@n" caption="Nazwa"/><field name="cena" mtype="price"/></grid>
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulDateTime.h"
#include "core/ZulUtils.h"
#include "script/ZulScriptValue.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class IXMLNode;
class QTableView;
class TQamDatabase;
class TQamTable;
class TZulFormItemBase;
class TZulGridModel;

// One column of a grid: the result column it shows, its select-list and search forms, and
// how its cells are shown.
class TColumnDesc : public TObject
{
public:
    explicit TColumnDesc(const QString &lTable) : fTable(lTable) {}

    // Parses a column expression: "a,b" parts (";" read as ","), each "expr", "expr@alias",
    // "table.col", "table.col@alias", "#name" (not selected) or "@name" (not selected, not
    // searched). The first part names the column.
    void setName(const QString &lName);
    const QString &Name() const { return fName; }
    const QString &FullName() const { return fFullName; }
    const QString &FullNames() const { return fFullNameS; }
    const QString &FullSearch() const { return fFullSearch; }
    const QString &Table() const { return fTable; }

    QString Caption;
    QString Align;
    QString Template;
    QString Style;
    QString Type;
    QString mType;
    float Width = 150;
    bool Search = false;
    bool Visible = true;
    int32_t Position = 0;
    int32_t Precision = 0;
    // The value-to-text list of a "select" column, named by value in lower case.
    TZulList<TZulItem> Params{true};

private:
    QString fTable;
    QString fName;
    QString fFullName;
    QString fFullNameS;
    QString fFullSearch;
};

class TZulGrid : public QFrame
{
public:
    // Builds the grid of lItem's element in lParent and loads the first page.
    TZulGrid(TZulFormItemBase *lItem, QWidget *lParent);
    ~TZulGrid() override;

    // Columns and query rebuilt from the element, first page loaded.
    void Clear();
    // Every row removed; the header row stays.
    void ClearData();
    void CreateQuery();
    void RunQuery();
    // The next page, unless every row is loaded.
    void RunNextPage();
    // Rows reloaded from the first page.
    void Refresh();
    // A row of "name=value;..." pairs ("|" in a value is a line break); answers its number.
    int32_t AddRow(const QString &lLine);
    int32_t AddEmptyRow();
    // -1 removes the selected rows, another number that row; the header row stays. Answers
    // the row count.
    int32_t DeleteRow(int32_t lLine);
    int32_t DeleteSelectedRows() { return DeleteRow(-1); }
    // The top selected row; 0 without a selection.
    int32_t ItemIndex() const;
    // Column 0 of the top selected row as an integer; 0 without a selection or number.
    int32_t SelectedItemID() const;
    // With the header row.
    int32_t RowCount() const;
    int32_t ColCount() const;
    // The text a cell shows (formatted when it was shown already, else as stored).
    QString GetCellEx(int32_t lCol, int32_t lRow) const;
    void SetCellEx(int32_t lCol, int32_t lRow, const QString &lText);
    // The text the cell shows, formatting it the first time.
    QString DisplayText(int32_t lCol, int32_t lRow);
    void EditCell(int32_t lCol, int32_t lRow);

    QTableView *Grid() const { return fGrid; }
    TZulFormItemBase *Item() const { return fItem; }
    TQamDatabase *DB() const { return fDB; }
    // A new database: stored, and with a table the grid is rebuilt.
    void setDB(TQamDatabase *lDB);
    const QString &Query() const { return fQuery; }
    const QString &IDName() const { return fIDName; }
    // The element's "fixedcols" and "fixedrows", kept for scripts: -1 (absent) is one fixed row
    // and one fixed column when there is a key column, none otherwise. The grid shows one
    // header row whatever they say.
    int32_t FixedCols() const { return fFixedCols; }
    int32_t FixedRows() const { return fFixedRows; }
    bool AllRowsLoaded() const { return fAllRowsLoaded; }
    const TZulList<TColumnDesc> &Columns() const { return fColumns; }
    // The clock "today" and "yesterday" of date-time cells are counted from; the system's by default.
    using TClock = std::function<TDateTime()>;
    void setClock(TClock lClock) { fClock = std::move(lClock); }

    // ---- Called by the grid's model and view.
    bool CanEditCell(int32_t lCol, int32_t lRow);
    // Whether fOnGetEditorType_ asks for the calculator ("calculatordropdown", any case).
    bool CalculatorEditor(int32_t lCol, int32_t lRow);
    void EditCellDone(int32_t lCol, int32_t lRow);
    // Qt alignment flags, from the column and fOnGetAlignment_.
    int Alignment(int32_t lCol, int32_t lRow);

private:
    void readElement();
    void buildColumns();
    // Adds the current row; lColumnOf: the grid column of each result column, or -1; lTable:
    // the result set as the scripts see it. ioAskScript goes off once fOnGetCellData_ is missing.
    int32_t addFromQueryRow(TQamTable &lRows, const std::vector<int32_t> &lColumnOf, const TScriptValue &lTable,
                            bool &ioAskScript);
    std::vector<int32_t> columnsOf(const TQamTable &lRows) const;
    QString formatCell(const TColumnDesc &lColumn, const QString &lText) const;
    // A date-time text as people say it ("dziś, 14:30", with lTwoLines "dziś,\r\n 14:30"); "---"
    // for none, unchanged when it is no date-time.
    QString friendlyText(const QString &lText, bool lTwoLines) const;
    // The script functions of the grid, each named by its prefix and the item's name.
    enum class TCallback { GetCellData, DisplayCellData, GetAlignment, GetEditorType, CanEditCell, EditCellDone,
                           Click, DblClick, Count };
    struct TScriptAnswer
    {
        bool exists = false;   // some interpreter of the window has the function
        bool answered = false; // and it answered a value
        QString text;
    };
    // Runs the function in the window's interpreters, last first, with the grid before lArgs.
    TScriptAnswer callScript(TCallback lCallback, std::initializer_list<TScriptValue> lArgs);
    void maybeNextPage();
    // Shows a failure of the load, unless it repeats the one the first load showed.
    void showError(const QString &lMsg);

    TZulFormItemBase *fItem;
    QString fFunctions[static_cast<size_t>(TCallback::Count)];
    TScriptValue fSelf; // the grid as the scripts see it
    TQamDatabase *fDB;
    QTableView *fGrid;
    TZulGridModel *fModel;
    TZulList<TColumnDesc> fColumns{true};
    QString fTable;
    QString fIDName;
    QString fGetFields;
    QString fLeftJoin[4];
    QString fOrderBy;
    bool fDistinct = false;
    int32_t fFixedCols = -1;
    int32_t fFixedRows = -1;
    int32_t fLimitFrom = 0;
    int32_t fDeletedRows = 0;
    int32_t fLastQueryRowCount = 0;
    int32_t fQueryRowRows = 0;
    int32_t fGetRowsLimit = 110;
    QString fQuery;
    bool fAllRowsLoaded = false;
    bool fLoading = false;
    bool fLoadFailed = false;   // the last load failed
    bool fLoadScriptFailed = false; // a cell script failed in the last load, and its box was shown
    bool fBuildFailed = false;  // the load at building failed, and no clear came since
    bool fQuietFailure = false; // a failure now repeats the one shown at building
    TClock fClock = &Now;
};
