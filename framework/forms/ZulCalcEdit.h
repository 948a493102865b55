// TZulCalcEdit: the cell editor a grid opens where its script asks for "calculatordropdown":
// a line for a number with a button that drops a pocket calculator down under it. The
// calculator starts from the line's number; "=" writes the result into the line and closes it.
// TZulCalculator is the calculator itself: operations from left to right as on a pocket
// calculator ("2+3*4=" gives 20), "C" starts again, "E" shows a division by zero.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

class QFrame;
class QLabel;

class TZulCalculator
{
public:
    // Starts from lValue (a number text; 0 when it is none).
    void Reset(const QString &lValue);
    // One key: "0".."9", ".", "+", "-", "*", "/", "=" or "C"; anything else is ignored.
    void Press(const QString &lKey);
    const QString &Display() const { return fDisplay; }

private:
    double apply(double lRight);

    QString fDisplay = QStringLiteral("0");
    double fAccumulator = 0;
    QChar fOperation;
    bool fFresh = true; // the next digit starts a new number
};

class TZulCalcEdit : public QLineEdit
{
public:
    explicit TZulCalcEdit(QWidget *lParent);

    // Drops the calculator down, started from the line's number.
    void ShowCalculator();
    // The calculator while it is shown; none otherwise.
    QFrame *Calculator() const;

private:
    void press(const QString &lKey);

    TZulCalculator fCalculator;
    QPointer<QFrame> fPanel;
    QLabel *fDisplay = nullptr;
};
