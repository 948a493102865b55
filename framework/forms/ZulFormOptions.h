// Option lists: the lines of a combo box, or the value-to-text list of a grid's select
// column, from the "option" children of a form definition element. An option without a
// table is one fixed line; an option with a table makes one line per row of its query.
//
//     <combobox name="kraj"><option id="pl" default="pl">Polska</option>
//         <option table="kraje" id="kod" orderby="nazwa" noempty="true">{nazwa}</option></combobox>
//     TZulOptionLists::LoadComboParams(combo, element, db, true, QString());
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulUtils.h"

#include <QString>
#include <Qt>

#include <functional>

class IXMLNode;
class QComboBox;
class TQamDatabase;

// The item data of a combo or list line: its value (TZulItem.Name), whether it carries a
// value of its own, and its extra value (TZulItem.ValueExt).
inline constexpr int kZulValueRole = Qt::UserRole;
inline constexpr int kZulHasItemRole = Qt::UserRole + 1;
inline constexpr int kZulValueExtRole = Qt::UserRole + 2;

class TZulOptionLists
{
public:
    TZulOptionLists() = delete;

    // Fills the combo box from lW's options (cleared first with lClearALL, else appended to)
    // and selects the line of the default choice ("@first": the first line). lAddQuery is
    // appended to an option's WHERE condition. A failing query or a table the database does
    // not have is shown as an error box; the lines added until then stay.
    static void LoadComboParams(QComboBox *lCombo, IXMLNode *lW, TQamDatabase *lDB, bool lClearALL,
                                const QString &lAddQuery);
    // The same into a list of items named by their value in lower case.
    static void LoadComboParams(TZulList<TZulItem> *lList, IXMLNode *lW, TQamDatabase *lDB, bool lClearALL,
                                const QString &lAddQuery);

private:
    // Adds one entry and answers its index in the list.
    using TAddEntry = std::function<int32_t(const TZulItem &lEntry)>;
    // Runs over the options, handing each entry to lAdd; answers the index to select (-1 none).
    static int32_t load(IXMLNode *lW, TQamDatabase *lDB, const QString &lAddQuery, const TAddEntry &lAdd);
    static QString optionQuery(IXMLNode *lOption, const QString &lAddQuery);
};
