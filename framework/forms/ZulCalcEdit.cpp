#include "framework/forms/ZulCalcEdit.h"

#include "core/ZulUtils.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <cmath>
#include <iterator>

namespace {

QString numberText(double lValue)
{
    return TZulUtils::CleanInt(TZulUtils::CorrectD2S(lValue, 10));
}

bool isOperation(const QString &lKey)
{
    return lKey == QLatin1String("+") || lKey == QLatin1String("-") || lKey == QLatin1String("*") ||
           lKey == QLatin1String("/");
}

} // namespace

// ---- The calculator ------------------------------------------------------------------------------

void TZulCalculator::Reset(const QString &lValue)
{
    fAccumulator = 0;
    fOperation = QChar();
    fFresh = true;
    fDisplay = numberText(TZulUtils::CorrectS2D(lValue, 10));
}

double TZulCalculator::apply(double lRight)
{
    switch (fOperation.unicode()) {
    case '+': return fAccumulator + lRight;
    case '-': return fAccumulator - lRight;
    case '*': return fAccumulator * lRight;
    case '/': return lRight == 0 ? NAN : fAccumulator / lRight;
    default: return lRight;
    }
}

void TZulCalculator::Press(const QString &lKey)
{
    if (lKey == QLatin1String("C")) {
        Reset(QString());
    } else if (lKey.size() == 1 && (lKey[0].isDigit() || lKey == QLatin1String("."))) {
        if (fFresh || fDisplay == QLatin1String("0") || fDisplay == QLatin1String("E"))
            fDisplay = lKey == QLatin1String(".") ? QStringLiteral("0") : QString();
        if (lKey != QLatin1String(".") || !fDisplay.contains(QLatin1Char('.')))
            fDisplay += lKey;
        fFresh = false;
    } else if (isOperation(lKey) || lKey == QLatin1String("=")) {
        if (fDisplay == QLatin1String("E"))
            return;
        // A second operation in a row only replaces the first.
        if (!fFresh || fOperation.isNull() || lKey == QLatin1String("=")) {
            const double result = apply(TZulUtils::CorrectS2D(fDisplay, 10));
            fDisplay = std::isfinite(result) ? numberText(result) : QStringLiteral("E");
            fAccumulator = std::isfinite(result) ? result : 0;
        }
        fOperation = lKey == QLatin1String("=") || fDisplay == QLatin1String("E") ? QChar() : lKey[0];
        fFresh = true;
    }
}

// ---- The editor ----------------------------------------------------------------------------------

TZulCalcEdit::TZulCalcEdit(QWidget *lParent) : QLineEdit(lParent)
{
    QAction *drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(drop, &QAction::triggered, this, [this] { ShowCalculator(); });
}

QFrame *TZulCalcEdit::Calculator() const
{
    return fPanel && fPanel->isVisible() ? fPanel.data() : nullptr;
}

void TZulCalcEdit::ShowCalculator()
{
    if (!fPanel) {
        // A child of the editor, so that the grid does not take the focus moving into it
        // for the end of editing.
        fPanel = new QFrame(this, Qt::Popup);
        fPanel->setFrameShape(QFrame::Box);
        fPanel->setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QGridLayout(fPanel);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(1);
        fDisplay = new QLabel(fPanel);
        fDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(fDisplay, 0, 0, 1, 4);
        const char *keys[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-", "0", ".", "=", "+", "C"};
        for (int i = 0; i < int(std::size(keys)); ++i) {
            auto *button = new QToolButton(fPanel);
            const QString key = QString::fromLatin1(keys[i]);
            button->setText(key);
            button->setObjectName(key);
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QToolButton::clicked, this, [this, key] { press(key); });
            layout->addWidget(button, 1 + i / 4, i % 4);
        }
    }
    fCalculator.Reset(text());
    fDisplay->setText(fCalculator.Display());
    fPanel->adjustSize();
    fPanel->move(mapToGlobal(QPoint(0, height())));
    fPanel->show();
    fPanel->setFocus(Qt::PopupFocusReason);
}

void TZulCalcEdit::press(const QString &lKey)
{
    fCalculator.Press(lKey);
    fDisplay->setText(fCalculator.Display());
    if (lKey != QLatin1String("=") || fCalculator.Display() == QLatin1String("E"))
        return;
    setText(fCalculator.Display());
    fPanel->hide();
    setFocus(Qt::PopupFocusReason);
}
