#include "framework/forms/ZulChoiceBox.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>

TZulSharedLines::~TZulSharedLines()
{
    qDeleteAll(fRows);
}

void TZulChoiceBox::SetLinesLater(std::shared_ptr<const TZulSharedLines> lLines)
{
    const QSignalBlocker blocker(this);
    if (count() > 0)
        clear();
    setCurrentIndex(-1);
    fLater = std::move(lLines);
    if (isEditable())
        MakeLines();
}

void TZulChoiceBox::MakeLines()
{
    if (!fLater)
        return;
    const std::shared_ptr<const TZulSharedLines> lines = std::move(fLater);
    QList<QStandardItem *> rows;
    rows.reserve(lines->Rows().size());
    for (const QStandardItem *row : lines->Rows())
        rows.append(row->clone());
    // Rows put into an empty box choose its first line: the choice is put back, unannounced.
    const QSignalBlocker blocker(this);
    const int chosen = currentIndex();
    const QString text = currentText();
    static_cast<QStandardItemModel *>(model())->invisibleRootItem()->appendRows(rows);
    setCurrentIndex(chosen);
    if (isEditable())
        setEditText(text);
}

QSize TZulChoiceBox::sizeHint() const
{
    const_cast<TZulChoiceBox *>(this)->MakeLines();
    return QComboBox::sizeHint();
}

QSize TZulChoiceBox::minimumSizeHint() const
{
    const_cast<TZulChoiceBox *>(this)->MakeLines();
    return QComboBox::minimumSizeHint();
}

void TZulChoiceBox::showPopup()
{
    MakeLines();
    QComboBox::showPopup();
}

bool TZulChoiceBox::event(QEvent *lEvent)
{
    switch (lEvent->type()) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
        MakeLines();
        break;
    default:
        break;
    }
    return QComboBox::event(lEvent);
}

QComboBox *ZulComboLines(QObject *lControl)
{
    auto *combo = qobject_cast<QComboBox *>(lControl);
    if (auto *box = dynamic_cast<TZulChoiceBox *>(combo))
        box->MakeLines();
    return combo;
}
