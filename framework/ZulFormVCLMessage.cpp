// The message dialog and the message and input boxes built on it.
#include "framework/ZulFormVCLMessage.h"

#include "framework/ZulAppContext.h"
#include "framework/ZulLang.h"
#include "framework/ZulLogging.h"
#include "platform/ZulMainThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 528;
constexpr int kClientHeight = 197;
constexpr int kBottomBarHeight = 41;
constexpr int kLeftPanelWidth = 82;
constexpr int kIconSize = 64;
constexpr int kButtonHeight = 31;
constexpr int kButtonMargin = 5;
constexpr int kButtonWidth = 81;
constexpr int kAllButtonWidth = 104;
// The message panel's margins: top and bottom together give the 15 pixels a tall
// message adds to its label and the bottom bar.
constexpr int kContentTop = 8;
constexpr int kContentBottom = 7;
constexpr int kContentRight = 10;
constexpr int kContentWidth = kClientWidth - kLeftPanelWidth - kContentRight;
// Below this height (label and bottom bar) the message is centred in a window of 150.
constexpr int kTallMessage = 135;
constexpr int kShortWindowHeight = 150;
constexpr int kCountdownStepMs = 1000;

const QString kPasswordDefault = QStringLiteral("@password@");

// Takes the first markup lOpen ... lClose out of lText and gives its inner text. A markup
// counts only when its opening pair stands after the first character and the first
// closing pair of the text follows the opening pair; otherwise the text stays as it is.
bool takeMarkup(QString &lText, QLatin1StringView lOpen, QLatin1StringView lClose, QString &lInner)
{
    const qsizetype open = lText.indexOf(lOpen);
    const qsizetype close = lText.indexOf(lClose);
    if (open < 1 || close < open + lOpen.size())
        return false;
    const qsizetype innerStart = open + lOpen.size();
    lInner = lText.mid(innerStart, close - innerStart);
    lText.remove(open, close + lClose.size() - open);
    return true;
}

// Message translation of a box text, by the name "#" and lType ("Title" or "Msg").
QString translated(const QString &lText, const QString &lType)
{
    const IZulAppContext *app = ZulAppContext();
    return app ? TranslateMessage(app->Lang(), lText, QStringLiteral("#"), lType) : lText;
}

// The home window, owner of the boxes; null without one.
QWidget *homeForm()
{
    const IZulAppContext *app = ZulAppContext();
    return app ? app->HomeForm() : nullptr;
}

// The icon pictures: 0 information, 1 error, 2 question, 3 warning.
std::array<QPixmap, 4> iconPictures()
{
    const QStyle *style = QApplication::style();
    const auto picture = [style](QStyle::StandardPixmap lIcon) {
        return style->standardIcon(lIcon).pixmap(kIconSize, kIconSize);
    };
    return {picture(QStyle::SP_MessageBoxInformation), picture(QStyle::SP_MessageBoxCritical),
            picture(QStyle::SP_MessageBoxQuestion), picture(QStyle::SP_MessageBoxWarning)};
}

int32_t iconOf(int32_t lDlgType)
{
    switch (lDlgType) {
    case mtWarning:
        return 3;
    case mtError:
        return 1;
    case mtConfirmation:
        return 2;
    default:
        return 0;
    }
}

bool has(TMsgDlgButtons lButtons, TMsgDlgBtn lButton)
{
    return (lButtons & MsgDlgButton(lButton)) != 0;
}

// Shows the dialog, waits for it and frees it. A dialog freed while open (its owner went
// first) answers ID_CANCEL.
int32_t runModal(TfZulMessage *lDialog, QString *lText = nullptr)
{
    const QPointer<TfZulMessage> alive(lDialog);
    lDialog->exec();
    if (!alive)
        return ID_CANCEL;
    const int32_t result = lDialog->Result();
    if (lText)
        *lText = lDialog->inputValue->text();
    delete lDialog;
    return result;
}

void showOnItsOwn(TfZulMessage *lDialog)
{
    lDialog->setAttribute(Qt::WA_DeleteOnClose);
    lDialog->show();
}

} // namespace

TMsgDlgButtons MessageBoxButtons(int32_t lButtons)
{
    static constexpr struct
    {
        int32_t bit;
        TMsgDlgBtn button;
    } kButtons[] = {
        {1, mbYes},   {2, mbNo},     {4, mbCancel}, {8, mbOK},        {16, mbAbort},
        {32, mbRetry}, {64, mbIgnore}, {128, mbAll}, {256, mbNoToAll}, {512, mbYesToAll},
    };
    TMsgDlgButtons set = 0;
    for (const auto &entry : kButtons) {
        if ((lButtons & entry.bit) != 0)
            set |= MsgDlgButton(entry.button);
    }
    return set;
}

// ---- TfZulMessage ------------------------------------------------------------------------------

TfZulMessage::TfZulMessage(QWidget *lOwner) : QDialog(lOwner), fImageList(iconPictures())
{
    setWindowTitle(QStringLiteral("Message"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PC = new QStackedWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    layout->addWidget(PC, 1);
    buildMessagePage();
    buildInputPage();
    pgSelect = new QWidget(PC);
    pgSelect->setObjectName(QStringLiteral("pgSelect"));
    PC->addWidget(pgSelect);
    buildBottomBar();
    layout->addWidget(layoutBottom);

    fTimerClose = new QTimer(this);
    fTimerClose->setInterval(kCountdownStepMs);
    connect(fTimerClose, &QTimer::timeout, this, [this] { TimerCloseTimer(); });

    setFixedSize(kClientWidth, kClientHeight);
}

TfZulMessage::~TfZulMessage() = default;

QPushButton *TfZulMessage::addButton(const char *lName, const QString &lCaption, int lWidth)
{
    auto *button = new QPushButton(lCaption, layoutBottom);
    button->setObjectName(QString::fromLatin1(lName));
    button->setFixedSize(lWidth, kButtonHeight);
    // Enter answers nothing by itself; only the input page's edit box confirms with it.
    button->setAutoDefault(false);
    button->hide();
    return button;
}

void TfZulMessage::buildBottomBar()
{
    layoutBottom = new QWidget(this);
    layoutBottom->setObjectName(QStringLiteral("layoutBottom"));
    layoutBottom->setFixedHeight(kBottomBarHeight);
    btnYes = addButton("btnYes", QStringLiteral("Tak"), kButtonWidth);
    btnOK = addButton("btnOK", QStringLiteral("OK"), kButtonWidth);
    btnNo = addButton("btnNo", QStringLiteral("Nie"), kButtonWidth);
    btnCancel = addButton("btnCancel", QStringLiteral("Anuluj"), kButtonWidth);
    btnYesAll = addButton("btnYesAll", QStringLiteral("Tak na wszystko"), kAllButtonWidth);
    btnNoAll = addButton("btnNoAll", QStringLiteral("Nie na wszystko"), kAllButtonWidth);
    btnMore = addButton("btnMore", QStringLiteral("Więcej"), kButtonWidth);

    auto *bar = new QHBoxLayout(layoutBottom);
    bar->setContentsMargins(kButtonMargin, kButtonMargin, kButtonMargin, kButtonMargin);
    bar->setSpacing(2 * kButtonMargin);
    bar->addWidget(btnMore);
    bar->addStretch(1);
    // Right-aligned: the first of the list stands at the right edge.
    for (QPushButton *button : {btnNoAll, btnYesAll, btnCancel, btnNo, btnOK, btnYes})
        bar->addWidget(button);

    connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
    connect(btnNo, &QPushButton::clicked, this, [this] { btnNoClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnYesAll, &QPushButton::clicked, this, [this] { btnYesAllClick(); });
    connect(btnNoAll, &QPushButton::clicked, this, [this] { btnNoAllClick(); });
    connect(btnMore, &QPushButton::clicked, this, [this] { btnMoreClick(); });
}

void TfZulMessage::buildMessagePage()
{
    pgMessage = new QWidget(PC);
    pgMessage->setObjectName(QStringLiteral("pgMessage"));
    auto *page = new QHBoxLayout(pgMessage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    layoutLeft = new QWidget(pgMessage);
    layoutLeft->setObjectName(QStringLiteral("layoutLeft"));
    layoutLeft->setFixedWidth(kLeftPanelWidth);
    imageIcon = new QLabel(layoutLeft);
    imageIcon->setObjectName(QStringLiteral("imageIcon"));
    imageIcon->setFixedSize(kIconSize, kIconSize);
    auto *left = new QVBoxLayout(layoutLeft);
    left->setContentsMargins(0, kContentTop, 0, 0);
    left->addWidget(imageIcon, 0, Qt::AlignHCenter | Qt::AlignTop);
    left->addStretch(1);
    page->addWidget(layoutLeft);

    panelContent = new QWidget(pgMessage);
    panelContent->setObjectName(QStringLiteral("panelContent"));
    Msg = new QLabel(panelContent);
    Msg->setObjectName(QStringLiteral("Msg"));
    Msg->setTextFormat(Qt::RichText);
    Msg->setWordWrap(true);
    Msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lTimer = new QLabel(QStringLiteral("(5)"), panelContent);
    lTimer->setObjectName(QStringLiteral("lTimer"));
    lTimer->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lTimer->hide();
    auto *content = new QGridLayout(panelContent);
    content->setContentsMargins(0, kContentTop, kContentRight, kContentBottom);
    content->addWidget(Msg, 0, 0, Qt::AlignTop);
    content->addWidget(lTimer, 0, 0, Qt::AlignRight | Qt::AlignTop);
    content->setRowStretch(0, 1);
    page->addWidget(panelContent, 1);

    PC->addWidget(pgMessage);
}

void TfZulMessage::buildInputPage()
{
    pgInput = new QWidget(PC);
    pgInput->setObjectName(QStringLiteral("pgInput"));
    panelInputHeader = new QWidget(pgInput);
    panelInputHeader->setObjectName(QStringLiteral("panelInputHeader"));
    panelInputHeader->setFixedHeight(kBottomBarHeight);
    inputDesc = new QLabel(panelInputHeader);
    inputDesc->setObjectName(QStringLiteral("inputDesc"));
    inputDesc->setTextFormat(Qt::RichText);
    inputDesc->setWordWrap(true);
    auto *header = new QVBoxLayout(panelInputHeader);
    header->addWidget(inputDesc, 0, Qt::AlignVCenter);

    inputLabel = new QLabel(QStringLiteral("Podaj wartość:"), pgInput);
    inputLabel->setObjectName(QStringLiteral("inputLabel"));
    inputValue = new QLineEdit(pgInput);
    inputValue->setObjectName(QStringLiteral("inputValue"));
    connect(inputValue, &QLineEdit::returnPressed, this, [this] { btnOKClick(); });

    auto *page = new QVBoxLayout(pgInput);
    page->addWidget(panelInputHeader);
    page->addWidget(inputLabel);
    page->addWidget(inputValue);
    page->addStretch(1);
    PC->addWidget(pgInput);
}

void TfZulMessage::SetMessageParams(const QString &lMsg, const QString &lTitle, int32_t lDlgType,
                                    TMsgDlgButtons lButtons)
{
    PC->setCurrentWidget(pgMessage);
    setWindowTitle(lTitle);
    fIconIndex = iconOf(lDlgType);
    imageIcon->setPixmap(fImageList[static_cast<size_t>(fIconIndex)]);

    QString text = lMsg;
    applyMoreMarkup(text);
    applyCountdownMarkup(text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    Msg->setText(text);

    btnYesAll->setVisible(has(lButtons, mbYesToAll));
    btnYes->setVisible(has(lButtons, mbYes));
    btnNoAll->setVisible(has(lButtons, mbNoToAll));
    btnNo->setVisible(has(lButtons, mbNo));
    btnCancel->setVisible(has(lButtons, mbCancel));
    btnOK->setVisible(has(lButtons, mbOK));
    // Closing the window is never a Yes: it declines as the box's No, or cancels.
    fResult = has(lButtons, mbNo) && !has(lButtons, mbCancel) ? ID_NO : ID_CANCEL;
}

void TfZulMessage::applyMoreMarkup(QString &lMsg)
{
    QString inner;
    if (!takeMarkup(lMsg, QLatin1StringView("{{"), QLatin1StringView("}}"), inner) || inner.isEmpty())
        return;
    btnMore->setVisible(true);
    const qsizetype bar = inner.indexOf(QLatin1Char('|'));
    if (bar >= 1) {
        btnMore->setText(inner.left(bar));
        btnMore->setToolTip(inner.mid(bar + 1));
    } else {
        btnMore->setToolTip(inner);
    }
}

void TfZulMessage::applyCountdownMarkup(QString &lMsg)
{
    QString inner;
    if (!takeMarkup(lMsg, QLatin1StringView("{("), QLatin1StringView(")}"), inner) || inner.isEmpty())
        return;
    const qsizetype bar = inner.indexOf(QLatin1Char('|'));
    QString seconds = inner;
    fTimerCloseTagString.clear();
    if (bar >= 1) {
        fTimerCloseTagString = inner.mid(bar + 1);
        seconds = inner.left(bar);
    }
    bool ok = false;
    fTimerCloseTag = seconds.toInt(&ok, 10);
    if (!ok)
        fTimerCloseTag = 0;
    if (fTimerCloseTag > 0)
        fTimerClose->start();
}

void TfZulMessage::SetInputParams(const QString &lCaption, const QString &lTitle, const QString &lDesc,
                                  const QString &lDefault)
{
    PC->setCurrentWidget(pgInput);
    inputValue->setFocus();
    if (lDefault == kPasswordDefault) {
        inputValue->setEchoMode(QLineEdit::Password);
        inputValue->clear();
    } else {
        inputValue->setText(lDefault);
    }
    setWindowTitle(lTitle);
    inputLabel->setText(lCaption);
    inputDesc->setText(lDesc);
    btnCancel->setVisible(true);
    btnOK->setVisible(true);
    btnOK->setText(QStringLiteral("Zatwierdź"));
    fResult = ID_CANCEL;
}

void TfZulMessage::TimerCloseTimer()
{
    static const struct
    {
        QLatin1StringView tag;
        uint8_t result;
    } kPresses[] = {
        {QLatin1StringView("noall"), ID_NOTOALL}, {QLatin1StringView("yesall"), ID_YESTOALL},
        {QLatin1StringView("yes"), ID_YES},       {QLatin1StringView("ok"), ID_OK},
        {QLatin1StringView("no"), ID_NO},         {QLatin1StringView("cancel"), ID_CANCEL},
    };
    --fTimerCloseTag;
    lTimer->setText(QStringLiteral("(%1)").arg(fTimerCloseTag));
    lTimer->show();
    if (fTimerCloseTag >= 1)
        return;
    fTimerClose->stop();
    for (const auto &press : kPresses) {
        if (fTimerCloseTagString == press.tag) {
            answer(press.result);
            return;
        }
    }
    close();
}

void TfZulMessage::answer(uint8_t lResult)
{
    fResult = lResult;
    close();
}

void TfZulMessage::showEvent(QShowEvent *lEvent)
{
    if (PC->currentWidget() == pgMessage)
        fitHeightToMessage();
    centreOnScreen();
    QDialog::showEvent(lEvent);
}

void TfZulMessage::fitHeightToMessage()
{
    int labelHeight = Msg->heightForWidth(kContentWidth);
    if (labelHeight < 0)
        labelHeight = Msg->sizeHint().height();
    const int height = labelHeight + kBottomBarHeight;
    if (height >= kTallMessage) {
        setFixedSize(kClientWidth, height + kContentTop + kContentBottom);
        return;
    }
    // A short message fills the page, centred vertically.
    panelContent->layout()->setAlignment(Msg, Qt::Alignment());
    Msg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedSize(kClientWidth, kShortWindowHeight);
}

void TfZulMessage::centreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfZulMessage::closeEvent(QCloseEvent *lEvent)
{
    fTimerClose->stop();
    QDialog::closeEvent(lEvent);
}

// ---- TZulMessageBoxes ----------------------------------------------------------------------------

int32_t TZulMessageBoxes::MessageBoxQuery(const QString &lTitle, const QString &lMsg, int32_t lDlgType,
                                          TMsgDlgButtons lButtons, int32_t lModal, const QString &lIDMessage,
                                          const QString &lP1, const QString &lP2, const QString &lCode)
{
    QString title = lTitle;
    QString msg = lMsg;
    QString id = lIDMessage;
    QString inner;
    if (id.isEmpty() && takeMarkup(msg, QLatin1StringView("{["), QLatin1StringView("]}"), inner))
        id = inner;
    if (takeMarkup(msg, QLatin1StringView("{:"), QLatin1StringView(":}"), inner))
        title = inner;
    title = translated(title, QStringLiteral("Title"));
    msg = translated(msg, QStringLiteral("Msg"));
    msg.replace(QStringLiteral("%1%"), lP1);
    msg.replace(QStringLiteral("%2%"), lP2);

    if (!ZulOnWidgetThread()) {
        qCWarning(lcZulFramework, "A message box cannot be shown here: %s: %s", qUtf8Printable(title), qUtf8Printable(msg));
        return ID_NONE;
    }
    const IZulAppContext *app = ZulAppContext();
    QWidget *const modalWindow = app ? app->InnermostModalForm() : nullptr;
    const bool insideModalWindow = modalWindow != nullptr;
    QWidget *owner = insideModalWindow ? modalWindow : homeForm();

    auto *dialog = new TfZulMessage(owner);
    dialog->IDMessage = id;
    dialog->Code = lCode;
    dialog->SetMessageParams(msg, title, lDlgType, lButtons);
    const bool modal =
        insideModalWindow || lModal == 1 || (lModal == -1 && lButtons != MsgDlgButton(mbOK));
    if (modal)
        return runModal(dialog);
    showOnItsOwn(dialog);
    return ID_NONE;
}

std::optional<QString> TZulMessageBoxes::InputBox(const QString &lTitle, const QString &lCaption,
                                                  const QString &lDefault, const QString &lDesc, int32_t lModal,
                                                  const QString &lCode)
{
    const QString title = translated(lTitle, QStringLiteral("Title"));
    QString caption = translated(lCaption, QStringLiteral("Msg"));
    const QString desc = translated(lDesc, QStringLiteral("Msg"));
    if (!caption.isEmpty() && !caption.endsWith(QLatin1Char(':')))
        caption += QLatin1Char(':');

    if (!ZulOnWidgetThread()) {
        qCWarning(lcZulFramework, "An input box cannot be shown here: %s: %s", qUtf8Printable(title), qUtf8Printable(caption));
        return std::nullopt;
    }
    auto *dialog = new TfZulMessage(homeForm());
    dialog->Code = lCode;
    dialog->SetInputParams(caption, title, desc, lDefault);
    if (lModal != -1 && lModal != 1) {
        showOnItsOwn(dialog);
        return std::nullopt;
    }
    QString text;
    if (runModal(dialog, &text) != ID_OK)
        return std::nullopt;
    return text;
}

int32_t TZulMessageBoxes::InputSelectBox(const QString &lTitle, const QString &lCaption, const QStringList &lList,
                                         int32_t lDefault, const QString &lDesc)
{
    const QString title = translated(lTitle, QStringLiteral("Title"));
    const QString caption = translated(lCaption, QStringLiteral("Msg"));
    const QString desc = translated(lDesc, QStringLiteral("Msg"));
    if (!ZulOnWidgetThread()) {
        qCWarning(lcZulFramework, "A choice box cannot be shown here: %s: %s", qUtf8Printable(title), qUtf8Printable(caption));
        return lDefault;
    }
    QDialog dialog(homeForm());
    dialog.setObjectName(QStringLiteral("InputSelectBox"));
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    if (!caption.isEmpty())
        layout->addWidget(new QLabel(caption, &dialog));
    auto *list = new QListWidget(&dialog);
    list->addItems(lList);
    if (lDefault >= 0 && lDefault < list->count())
        list->setCurrentRow(lDefault);
    layout->addWidget(list);
    if (!desc.isEmpty()) {
        auto *label = new QLabel(desc, &dialog);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Zatwierdź"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    const QPointer<QListWidget> alive(list);
    // A confirmed box without a chosen line answers the default as a cancelled one does.
    if (dialog.exec() != QDialog::Accepted || !alive || list->currentRow() < 0)
        return lDefault;
    return list->currentRow();
}
