// A choice box given shared lines to copy later: what the program and the user see of it is
// what they see of a box filled at once, offscreen.
#include "framework/forms/ZulChoiceBox.h"

#include "core/ZulXMLReader.h"
#include "framework/forms/ZulFormOptions.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::shared_ptr<const TZulSharedLines> sharedLines()
{
    QList<QStandardItem *> rows;
    for (const char *text : {"Jeden", "Dwa", "Trzy"}) {
        auto *row = new QStandardItem(QString::fromUtf8(text));
        row->setData(QString::fromUtf8(text).toLower(), kZulValueRole);
        rows << row;
    }
    return std::make_shared<const TZulSharedLines>(rows);
}

// Each line as "text=value", then the line chosen and the text shown.
std::string linesOf(QComboBox &lBox)
{
    QStringList lines;
    for (int i = 0; i < lBox.count(); ++i)
        lines << lBox.itemText(i) + QLatin1Char('=') + lBox.itemData(i, kZulValueRole).toString();
    return (lines.join(QLatin1Char('|')) + QStringLiteral(" chosen %1 \"%2\"").arg(lBox.currentIndex()).arg(lBox.currentText()))
        .toStdString();
}

// A box filled at once with copies of lLines, none chosen, as a window built anew fills it.
void fillNow(TZulChoiceBox &lBox, const TZulSharedLines &lLines)
{
    QList<QStandardItem *> rows;
    for (const QStandardItem *row : lLines.Rows())
        rows << row->clone();
    const QSignalBlocker blocker(&lBox);
    static_cast<QStandardItemModel *>(lBox.model())->invisibleRootItem()->appendRows(rows);
    lBox.setCurrentIndex(-1);
}

} // namespace

TEST(ChoiceBox, LinesSetLaterAreCopiedWhenTheProgramFirstNeedsThem)
{
    const std::shared_ptr<const TZulSharedLines> lines = sharedLines();
    TZulChoiceBox first;
    TZulChoiceBox second;
    first.addItem(QStringLiteral("Stara"));
    QSignalSpy changes(&first, &QComboBox::currentIndexChanged);
    first.SetLinesLater(lines);
    second.SetLinesLater(lines);
    EXPECT_EQ(first.count(), 0) << "nothing copied before it is needed";
    EXPECT_EQ(ZulComboLines(&first), &first);
    EXPECT_EQ(linesOf(first), "Jeden=jeden|Dwa=dwa|Trzy=trzy chosen -1 \"\"");
    EXPECT_EQ(changes.count(), 0) << "the list is set, not chosen from";

    // Each box has copies of its own.
    first.setItemText(0, QStringLiteral("Zmieniona"));
    EXPECT_EQ(lines->Rows().at(0)->text(), QStringLiteral("Jeden"));
    EXPECT_EQ(linesOf(*ZulComboLines(&second)), "Jeden=jeden|Dwa=dwa|Trzy=trzy chosen -1 \"\"");

    // Lines set later replace lines still pending, and go with the box when it is freed first.
    auto others = std::make_shared<const TZulSharedLines>(QList<QStandardItem *>{new QStandardItem(QStringLiteral("Inna"))});
    second.SetLinesLater(lines);
    second.SetLinesLater(others);
    EXPECT_EQ(linesOf(*ZulComboLines(&second)), "Inna= chosen -1 \"\"");
    {
        TZulChoiceBox freed;
        freed.SetLinesLater(others);
    }
    EXPECT_EQ(others->Rows().size(), 1);

    // An editable box keeps no lines pending: its typed text goes with them.
    TZulChoiceBox editable;
    editable.setEditable(true);
    editable.SetLinesLater(lines);
    EXPECT_EQ(editable.count(), 3);
    EXPECT_EQ(QComboBox().count(), 0);
    EXPECT_EQ(ZulComboLines(nullptr), nullptr);
}

TEST(ChoiceBox, AUserReachesTheLinesAsInABoxFilledAtOnce)
{
    const std::shared_ptr<const TZulSharedLines> lines = sharedLines();
    const struct
    {
        const char *name;
        std::function<void(TZulChoiceBox &)> reach;
    } ways[] = {
        {"opened", [](TZulChoiceBox &b) { b.showPopup(); b.hidePopup(); }},
        {"focused", [](TZulChoiceBox &b) {
             QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
             QCoreApplication::sendEvent(&b, &in);
         }},
        {"key down", [](TZulChoiceBox &b) {
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
             QCoreApplication::sendEvent(&b, &down);
         }},
        {"key end", [](TZulChoiceBox &b) {
             QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
             QCoreApplication::sendEvent(&b, &end);
         }},
        {"wheel", [](TZulChoiceBox &b) {
             QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&b, &wheel);
         }},
        {"measured", [](TZulChoiceBox &b) { (void)b.sizeHint(); }},
    };
    for (const auto &way : ways) {
        TZulChoiceBox filled;
        TZulChoiceBox later;
        fillNow(filled, *lines);
        later.SetLinesLater(lines);
        QSignalSpy filledChanges(&filled, &QComboBox::currentIndexChanged);
        QSignalSpy laterChanges(&later, &QComboBox::currentIndexChanged);
        way.reach(filled);
        way.reach(later);
        EXPECT_EQ(later.count(), 3) << way.name;
        EXPECT_EQ(linesOf(later), linesOf(filled)) << way.name;
        EXPECT_EQ(laterChanges.count(), filledChanges.count()) << way.name;
        EXPECT_EQ(later.sizeHint(), filled.sizeHint()) << way.name;
    }
}

TEST(ChoiceBox, OptionsAddedToABoxWithLinesPendingFollowThem)
{
    TXMLDocument definition;
    definition.LoadFromCode(QString::fromUtf8(R"(<combobox name="c"><option id="x">Stały</option></combobox>)"));
    definition.setActive(true);
    TZulChoiceBox box;
    box.SetLinesLater(sharedLines());
    TZulOptionLists::LoadComboParams(&box, definition.DocumentElement(), nullptr, false, QString());
    EXPECT_EQ(linesOf(box), "Jeden=jeden|Dwa=dwa|Trzy=trzy|Stały=x chosen -1 \"\"");
}
