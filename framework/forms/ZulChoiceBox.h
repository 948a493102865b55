// TZulChoiceBox: the combo box of a form's choice list. A list filled from rows many windows
// share (a window read from its form cache) takes copies of them only when its lines are first
// needed: when it is opened, focused, scrolled or typed into, measured, or read or changed by
// the program. A window of many long lists then builds and closes without copying the lines
// nobody opens.
//
// The program reads and changes a combo box's lines only through ZulComboLines, which puts any
// pending lines in first:
//
//     if (QComboBox *combo = ZulComboLines(control))
//         combo->setCurrentIndex(combo->findText(text));
#pragma once

#include <QComboBox>
#include <QList>

#include <memory>

class QStandardItem;

// Lines made once and shared by every box that shows them; each box shows copies.
class TZulSharedLines
{
public:
    explicit TZulSharedLines(QList<QStandardItem *> lRows) : fRows(std::move(lRows)) {}
    ~TZulSharedLines();
    TZulSharedLines(const TZulSharedLines &) = delete;
    TZulSharedLines &operator=(const TZulSharedLines &) = delete;

    const QList<QStandardItem *> &Rows() const { return fRows; }

private:
    QList<QStandardItem *> fRows; // owned
};

class TZulChoiceBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // Replaces the lines with copies of lLines, made when they are first needed; no line is
    // chosen. No change events: the list is set, not chosen from. An editable box takes its
    // copies at once, as its typed text goes with its lines.
    void SetLinesLater(std::shared_ptr<const TZulSharedLines> lLines);
    // Puts the pending copies in, if any; the chosen line and the text stay as they were.
    void MakeLines();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    bool event(QEvent *lEvent) override;

private:
    std::shared_ptr<const TZulSharedLines> fLater;
};

// lControl as a combo box with all its lines in place; null when it is not a combo box.
QComboBox *ZulComboLines(QObject *lControl);
