// TfWait, the wait window the application shows while the program is busy: "Proszę czekać"
// above one centred line, always on top, in the middle of the screen.
#pragma once

#include <QWidget>

class QLabel;

class TfWait : public QWidget
{
public:
    TfWait();
    QLabel *lMessage;
};
