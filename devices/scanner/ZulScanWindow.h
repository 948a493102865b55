// The scanner's window of one scan, shown when the caller asks for it: the scanner's name
// and two buttons, Scan and Cancel. A dialog of the main thread; it does not block the caller.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class TZulScanWindow : public QDialog
{
public:
    // lOnScan runs when Scan is pressed; lOnCancel when Cancel is pressed or the window is
    // closed before Finish, once. The window frees itself when it closes.
    TZulScanWindow(const QString &lScanner, std::function<void()> lOnScan, std::function<void()> lOnCancel);

    // The scan has ended: the window closes without calling lOnCancel.
    void Finish();

    // Cancel and the window's close button.
    void reject() override;

private:
    void scan();

    std::function<void()> fOnScan;
    std::function<void()> fOnCancel;
    QLabel *fStatus;
    QPushButton *fScanButton;
    bool fEnded = false;
};
