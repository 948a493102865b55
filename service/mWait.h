// TfWait, the wait window: a small always-on-top window, centred on the screen, telling the
// user to wait while the program is busy. The application base shows and hides it.
#pragma once

#include <QDialog>

class QLabel;

class TfWait : public QDialog
{
public:
    explicit TfWait(QWidget *lParent = nullptr);

    // The label that fills the window, "Proszę czekać..." until changed.
    QLabel *lMessage = nullptr;
};
