#include "framework/forms/ZulFormOptions.h"

#include "core/ZulError.h"
#include "core/ZulXMLReader.h"
#include "database/ZulDatabases.h"
#include "database/ZulQamTable.h"
#include "framework/ZulAppContext.h"
#include "framework/forms/ZulChoiceBox.h"

#include <QComboBox>

namespace {

QString translated(const QString &lText)
{
    const IZulAppContext *app = ZulAppContext();
    return app ? app->TTL(lText) : lText;
}

// Shown always: an option list that stays empty through an error must not look like one
// without data.
void showError(const QString &lMsg)
{
    if (IZulAppContext *app = ZulAppContext())
        app->ShowMessageError(lMsg);
}

} // namespace

QString TZulOptionLists::optionQuery(IXMLNode *lOption, const QString &lAddQuery)
{
    const QString table = lOption->getAttrS(QStringLiteral("table"));
    const QStringList join = lOption->getAttrS(QStringLiteral("leftjoin")).split(QLatin1Char('#'));
    QString sql = QStringLiteral("SELECT ") + lOption->getAttr(QStringLiteral("getfields"), table + QStringLiteral(".*"));
    if (join.size() > 2 && !join.at(2).isEmpty())
        sql += QLatin1Char(',') + join.at(2);
    sql += QStringLiteral(" FROM ") + table;
    if (join.size() > 1 && !join.at(0).isEmpty() && !join.at(1).isEmpty())
        sql += QStringLiteral(" LEFT JOIN ") + join.at(0) + QStringLiteral(" ON ") + join.at(1);
    if (const QString where = lOption->getAttrS(QStringLiteral("where")); !where.isEmpty())
        sql += QStringLiteral(" WHERE (") + where + QLatin1Char(')') + lAddQuery;
    if (const QString group = lOption->getAttrS(QStringLiteral("groupby")); !group.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + group;
    if (const QString order = lOption->getAttrS(QStringLiteral("orderby")); !order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

int32_t TZulOptionLists::load(IXMLNode *lW, TQamDatabase *lDB, const QString &lAddQuery, const TAddEntry &lAdd)
{
    QString defaultChoice;
    int32_t selected = -1;
    for (IXMLNode *option = lW->FindNode(QStringLiteral("option")); option; option = option->Next()) {
        const QString id = option->getAttrS(QStringLiteral("id"));
        const QString table = option->getAttrS(QStringLiteral("table"));
        const QString addWhere = option->getAttrS(QStringLiteral("addwhere"));
        if (option->isAttr(QStringLiteral("default")))
            defaultChoice = option->getAttrS(QStringLiteral("default"));
        if (table.isEmpty() || !lDB) {
            const int32_t index = lAdd(TZulItem(id, translated(option->getText()), addWhere));
            if (id == defaultChoice)
                selected = index;
            continue;
        }
        std::unique_ptr<TQamTable> rows;
        try {
            if (!lDB->TableExists(table)) {
                showError(QStringLiteral("Lista opcji: brak tabeli ") + table + QStringLiteral(" w bazie danych"));
                continue;
            }
            rows = lDB->GetUniTable(optionQuery(option, lAddQuery), 0, 0,
                                    option->getAttr(QStringLiteral("cache"), "true") == QLatin1String("true"));
        } catch (const std::exception &e) {
            showError(QStringLiteral("Lista opcji: błąd zapytania do tabeli ") + table + QStringLiteral("\r\n") +
                      ZulErrorText(e));
            break;
        }
        if (!rows)
            break;
        const QString key = id.isEmpty() ? QStringLiteral("id") : id;
        const QString caption = translated(option->getText().trimmed());
        const bool noEmpty = option->getAttr(QStringLiteral("noempty"), "false") == QLatin1String("true");
        for (; !rows->GetEOF(); rows->Next()) {
            QString text = caption;
            for (int32_t i = 0; i < rows->GetColCount(); ++i)
                text.replace(QLatin1Char('{') + rows->GetColumnName(i).toLower() + QLatin1Char('}'), rows->GetFields(i));
            text = text.trimmed();
            if (noEmpty && text.isEmpty())
                continue;
            const QString value = rows->FieldByNameIfExists(key, QString()).trimmed();
            const int32_t index = lAdd(TZulItem(value, text, addWhere.trimmed()));
            if (value == defaultChoice)
                selected = index;
        }
    }
    return defaultChoice == QLatin1String("@first") ? 0 : selected;
}

void TZulOptionLists::LoadComboParams(QComboBox *lCombo, IXMLNode *lW, TQamDatabase *lDB, bool lClearALL,
                                      const QString &lAddQuery)
{
    if (!lCombo || !lW)
        return;
    ZulComboLines(lCombo); // lines still pending go in first, so options follow them
    if (lClearALL)
        lCombo->clear();
    // The first line added to an empty combo box is chosen by the toolkit; the options choose.
    const int before = lCombo->currentIndex();
    const int32_t selected = load(lW, lDB, lAddQuery, [lCombo](const TZulItem &lEntry) {
        lCombo->addItem(lEntry.Value);
        const int32_t index = lCombo->count() - 1;
        lCombo->setItemData(index, lEntry.Name, kZulValueRole);
        lCombo->setItemData(index, true, kZulHasItemRole);
        lCombo->setItemData(index, lEntry.ValueExt, kZulValueExtRole);
        return index;
    });
    lCombo->setCurrentIndex(selected >= 0 && selected < lCombo->count() ? selected : before);
}

void TZulOptionLists::LoadComboParams(TZulList<TZulItem> *lList, IXMLNode *lW, TQamDatabase *lDB, bool lClearALL,
                                      const QString &lAddQuery)
{
    if (!lList || !lW)
        return;
    if (lClearALL)
        lList->Clear();
    load(lW, lDB, lAddQuery, [lList](const TZulItem &lEntry) {
        return lList->Add(lEntry.Name.toLower(), new TZulItem(lEntry.Name, lEntry.Value, lEntry.ValueExt), 0);
    });
}
