// The program's own message dialog, TfZulMessage: an icon, an HTML message with a small
// markup for a "more" button and a countdown, up to seven buttons, and an input page; and
// TZulMessageBoxes, which shows it as a message box or an input box.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;

// Dialog types.
enum TMsgDlgType : int32_t
{
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
};

// A button set: one bit per button, bit n for the button of TMsgDlgBtn value n.
enum TMsgDlgBtn : int32_t
{
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
};
using TMsgDlgButtons = uint32_t;

constexpr TMsgDlgButtons MsgDlgButton(TMsgDlgBtn lButton)
{
    return TMsgDlgButtons(1) << lButton;
}

// The answers of a box.
constexpr int32_t ID_YES = 0;
constexpr int32_t ID_NO = 1;
constexpr int32_t ID_OK = 2;
constexpr int32_t ID_CANCEL = 3;
constexpr int32_t ID_NONE = 4;  // the box was not waited for
constexpr int32_t ID_NOTOALL = 8;
constexpr int32_t ID_YESTOALL = 9;

// The button set of a button value in the numbering of TZulApp::MessageBox (1 Yes, 2 No,
// 4 Cancel, 8 OK, 16 Abort, 32 Retry, 64 Ignore, 128 All, 256 No to all, 512 Yes to all);
// other bits are ignored.
TMsgDlgButtons MessageBoxButtons(int32_t lButtons);

// The dialog. A result button sets Result and closes the window. A window closed any
// other way (its close button, Escape, "more", a countdown that names no button) keeps
// the answer it was given for that case: No when it shows No but not Cancel, else Cancel;
// never Yes.
class TfZulMessage : public QDialog
{
public:
    explicit TfZulMessage(QWidget *lOwner);
    ~TfZulMessage() override;

    // Fills the message page (see the message markup in TZulMessageBoxes) and shows the
    // buttons of lButtons that the dialog has: Yes, No, OK, Cancel, No to all, Yes to all.
    // lDlgType picks the icon; an unknown type takes the information icon.
    void SetMessageParams(const QString &lMsg, const QString &lTitle, int32_t lDlgType, TMsgDlgButtons lButtons);
    // Fills the input page: caption, HTML description, the edit box with lDefault, or
    // empty and masked when lDefault is "@password@"; shows Cancel and OK ("Zatwierdź").
    void SetInputParams(const QString &lCaption, const QString &lTitle, const QString &lDesc, const QString &lDefault);

    // The answer: one of the ID_ codes.
    uint8_t Result() const { return fResult; }
    // The picture shown: 0 information, 1 error, 2 question, 3 warning.
    int32_t IconIndex() const { return fIconIndex; }

    // The countdown: a one-second timer, the seconds left, and the button it presses.
    QTimer *TimerClose() const { return fTimerClose; }
    int32_t TimerCloseTag() const { return fTimerCloseTag; }
    const QString &TimerCloseTagString() const { return fTimerCloseTagString; }

    // The message identifier and code the box was asked with; they change nothing.
    QString IDMessage;
    QString Code;

    // Event handlers, also for driving the dialog directly.
    void btnYesClick() { answer(ID_YES); }
    void btnNoClick() { answer(ID_NO); }
    void btnOKClick() { answer(ID_OK); }
    void btnCancelClick() { answer(ID_CANCEL); }
    void btnYesAllClick() { answer(ID_YESTOALL); }
    void btnNoAllClick() { answer(ID_NOTOALL); }
    void btnMoreClick() { close(); }
    // One second of the countdown: shows the seconds left and, when none are left, stops
    // and presses the button TimerCloseTagString names ("noall", "yesall", "yes", "ok",
    // "no", "cancel", exactly); any other text only closes the window.
    void TimerCloseTimer();

    // The parts of the window.
    QWidget *layoutBottom = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnNo = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnYesAll = nullptr;
    QPushButton *btnNoAll = nullptr;
    QPushButton *btnMore = nullptr;
    QStackedWidget *PC = nullptr;
    QWidget *pgMessage = nullptr;
    QWidget *layoutLeft = nullptr;
    QLabel *imageIcon = nullptr;
    QWidget *panelContent = nullptr;
    QLabel *Msg = nullptr;
    QLabel *lTimer = nullptr;
    QWidget *pgInput = nullptr;
    QWidget *panelInputHeader = nullptr;
    QLabel *inputDesc = nullptr;
    QLabel *inputLabel = nullptr;
    QLineEdit *inputValue = nullptr;
    QWidget *pgSelect = nullptr;

protected:
    void showEvent(QShowEvent *lEvent) override;
    void closeEvent(QCloseEvent *lEvent) override;

private:
    void buildBottomBar();
    void buildMessagePage();
    void buildInputPage();
    QPushButton *addButton(const char *lName, const QString &lCaption, int lWidth);
    void answer(uint8_t lResult);
    void applyMoreMarkup(QString &lMsg);
    void applyCountdownMarkup(QString &lMsg);
    void fitHeightToMessage();
    void centreOnScreen();

    std::array<QPixmap, 4> fImageList;
    QTimer *fTimerClose = nullptr;
    int32_t fTimerCloseTag = 0;
    QString fTimerCloseTagString;
    int32_t fIconIndex = 0;
    uint8_t fResult = ID_CANCEL;
};

// Message boxes and input boxes in the dialog. Dialogs are made on the main thread only:
// called on another thread, or without a widget application, these show nothing (the text
// goes to the log) and answer ID_NONE or no text.
class TZulMessageBoxes
{
public:
    TZulMessageBoxes() = delete;

    // Shows lMsg titled lTitle with the icon of lDlgType and the buttons of lButtons and
    // answers the button pressed. Markup in lMsg, recognised only when its opening pair
    // stands after the first character and its first closing pair after it, first
    // occurrence only: "{[id]}" gives the message identifier when lIDMessage is empty,
    // "{:title:}" replaces the title, "{{caption|hint}}" or "{{hint}}" shows the "more"
    // button, "{(seconds|button)}" or "{(seconds)}" starts a countdown; each is removed.
    // Title and message are translated, then every "%1%" and "%2%" of the message is
    // replaced by lP1 and lP2, and CR LF becomes a line break.
    // The owner is the innermost window open modally (ModalForms), else the home
    // window. The box is waited for when a window is open modally, when lModal is 1, or
    // when lModal is -1 and lButtons is not exactly OK; otherwise it stays open on its own
    // and the answer is ID_NONE.
    static int32_t MessageBoxQuery(const QString &lTitle, const QString &lMsg, int32_t lDlgType, TMsgDlgButtons lButtons,
                                   int32_t lModal, const QString &lIDMessage, const QString &lP1, const QString &lP2,
                                   const QString &lCode);
    // Asks for a value: title, caption (":" appended unless it ends with one) and HTML
    // description are translated. With lModal -1 or 1 it waits and answers the edit box's
    // text when the box was confirmed (OK, or Enter in the edit box), else nothing; with
    // any other lModal the box stays open on its own and the answer is nothing. The
    // default "@password@" gives an empty, masked edit box. lCode changes nothing.
    static std::optional<QString> InputBox(const QString &lTitle, const QString &lCaption, const QString &lDefault,
                            const QString &lDesc, int32_t lModal, const QString &lCode);
    // A choice from lList in a list dialog (title, caption and HTML description translated),
    // waited for: the index of the line chosen (OK or a double click), lDefault when the
    // box was cancelled or no line was chosen. lDefault is selected at the start.
    static int32_t InputSelectBox(const QString &lTitle, const QString &lCaption, const QStringList &lList,
                                  int32_t lDefault, const QString &lDesc);
};
