#include "framework/ZulFormVCLMessage.h"
#include "framework/script/ZulPascal.h"

#include "tests/framework/ZulTestApp.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace ZulTest;

namespace {

QStringList names(std::initializer_list<const char *> lNames)
{
    QStringList list;
    for (const char *name : lNames)
        list.append(QString::fromLatin1(name));
    return list;
}

void pressEnter(QWidget *lWidget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(lWidget, &press);
}

} // namespace

TEST(ZulMessageBox, AnswersTheCodeOfTheButtonPressedAndShowsOnlyTheButtonsAsked)
{
    StartedApp started;
    const struct Case
    {
        int32_t buttons;  // in the numbering of MessageBox
        const char *press;
        int32_t result;
        QStringList shown;
    } cases[] = {
        {3, "btnYes", 0, names({"btnYes", "btnNo"})},
        {3, "btnNo", 1, names({"btnYes", "btnNo"})},
        {12, "btnOK", 2, names({"btnOK", "btnCancel"})},
        {12, "btnCancel", 3, names({"btnOK", "btnCancel"})},
        {7, "btnCancel", 3, names({"btnYes", "btnNo", "btnCancel"})},
        {256 + 512 + 3, "btnNoAll", 8, names({"btnYes", "btnNo", "btnYesAll", "btnNoAll"})},
        {512 + 1, "btnYesAll", 9, names({"btnYes", "btnYesAll"})},
        // Abort, Retry, Ignore and All have no button.
        {16 + 32 + 64 + 128 + 1, "btnYes", 0, names({"btnYes"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buttons);
        QStringList shown;
        const auto answer = OnNextBox([&](TfZulMessage *lBox) {
            shown = VisibleButtons(lBox);
            lBox->findChild<QPushButton *>(QString::fromLatin1(c.press))->click();
        });
        EXPECT_EQ(started.app->MessageBox(QStringLiteral("Pytanie"), QStringLiteral("Czy kontynuować?"), mtConfirmation,
                                          c.buttons, QString()),
                  c.result);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(ZulMessageBox, ABoxClosedWithoutAResultButtonNeverAnswersYes)
{
    StartedApp started;
    const struct Case
    {
        const char *what;
        int32_t buttons;
        QString msg;
        std::function<void(TfZulMessage *)> close;
        int32_t result;
    } cases[] = {
        {"yes/no, close button", 3, QStringLiteral("Usunąć?"), [](TfZulMessage *b) { b->close(); }, ID_NO},
        {"yes/no, Escape", 3, QStringLiteral("Usunąć?"), [](TfZulMessage *b) { b->reject(); }, ID_NO},
        {"yes/no/cancel, close button", 7, QStringLiteral("Zapisać?"), [](TfZulMessage *b) { b->close(); }, ID_CANCEL},
        {"yes only, close button", 1, QStringLiteral("Dalej?"), [](TfZulMessage *b) { b->close(); }, ID_CANCEL},
        {"no buttons, close button", 0, QStringLiteral("Czekaj"), [](TfZulMessage *b) { b->close(); }, ID_CANCEL},
        {"yes/no, more", 3, QStringLiteral("Usunąć?{{Szczegóły|więcej}}"), [](TfZulMessage *b) { b->btnMore->click(); },
         ID_NO},
        {"yes/no, countdown naming no button", 3, QStringLiteral("Usunąć?{(1|more)}"),
         [](TfZulMessage *b) { b->TimerCloseTimer(); }, ID_NO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = OnNextBox(c.close);
        EXPECT_EQ(started.app->MessageBox(QStringLiteral("Pytanie"), c.msg, mtConfirmation, c.buttons, QString()),
                  c.result);
    }
}

TEST(ZulMessageBox, AnOkOnlyBoxStaysOpenWithoutWaitingUnlessAWindowIsOpenModally)
{
    StartedApp started;
    EXPECT_EQ(started.app->MessageBoxQuery(QStringLiteral("Błąd"), QStringLiteral("Brak papieru"), mtError,
                                           MsgDlgButton(mbOK), QString(), QString(), QString(), QString()),
              ID_NONE);
    std::vector<TfZulMessage *> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->parentWidget(), started.home.get());
    EXPECT_FALSE(boxes[0]->isModal());
    boxes[0]->btnOK->click();
    EXPECT_TRUE(OpenBoxes().empty());

    QWidget modalWindow;
    started.app->ModalForms.AddObject(&modalWindow);
    QWidget *owner = nullptr;
    const auto answer = OnNextBox([&](TfZulMessage *lBox) {
        owner = lBox->parentWidget();
        lBox->btnOK->click();
    });
    EXPECT_EQ(started.app->MessageBoxQuery(QStringLiteral("Błąd"), QStringLiteral("Brak papieru"), mtError,
                                           MsgDlgButton(mbOK), QString(), QString(), QString(), QString()),
              ID_OK);
    EXPECT_EQ(owner, &modalWindow);
    started.app->ModalForms.RemoveObject(&modalWindow);
}

TEST(ZulMessageBox, TheMessageMarkupIsTakenOutOfTheTextOnlyAfterItsFirstCharacter)
{
    StartedApp started;
    const struct Case
    {
        QString msg;
        QString text;
        bool more;
        QString moreCaption;
        QString moreHint;
        int32_t seconds;
        QString press;
        bool counting;
    } cases[] = {
        {QStringLiteral("Treść\r\ndruga linia"), QStringLiteral("Treść<br>druga linia"), false, QStringLiteral("Więcej"),
         {}, 0, {}, false},
        {QStringLiteral("Treść{{Details|more}}"), QStringLiteral("Treść"), true, QStringLiteral("Details"),
         QStringLiteral("more"), 0, {}, false},
        {QStringLiteral("Treść{{|tylko podpowiedź}}"), QStringLiteral("Treść"), true, QStringLiteral("Więcej"),
         QStringLiteral("|tylko podpowiedź"), 0, {}, false},
        {QStringLiteral("Treść{{}} dalej"), QStringLiteral("Treść dalej"), false, QStringLiteral("Więcej"), {}, 0, {},
         false},
        {QStringLiteral("{{Details|more}}Treść"), QStringLiteral("{{Details|more}}Treść"), false,
         QStringLiteral("Więcej"), {}, 0, {}, false},
        {QStringLiteral("Treść}} i {{x"), QStringLiteral("Treść}} i {{x"), false, QStringLiteral("Więcej"), {}, 0, {},
         false},
        {QStringLiteral("Drukuję{(10|no)}"), QStringLiteral("Drukuję"), false, QStringLiteral("Więcej"), {}, 10,
         QStringLiteral("no"), true},
        {QStringLiteral("Drukuję{(7)}"), QStringLiteral("Drukuję"), false, QStringLiteral("Więcej"), {}, 7, {}, true},
        {QStringLiteral("Drukuję{(abc|yes)}"), QStringLiteral("Drukuję"), false, QStringLiteral("Więcej"), {}, 0,
         QStringLiteral("yes"), false},
        {QStringLiteral("A{{B|b}}C{(3|ok)}D"), QStringLiteral("ACD"), true, QStringLiteral("B"), QStringLiteral("b"), 3,
         QStringLiteral("ok"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msg.toStdString());
        TfZulMessage box(nullptr);
        box.SetMessageParams(c.msg, QStringLiteral("Tytuł"), mtInformation, MsgDlgButton(mbOK));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Tytuł"));
        EXPECT_EQ(box.Msg->text(), c.text);
        EXPECT_EQ(!box.btnMore->isHidden(), c.more);
        EXPECT_EQ(box.btnMore->text(), c.moreCaption);
        EXPECT_EQ(box.btnMore->toolTip(), c.moreHint);
        EXPECT_EQ(box.TimerCloseTag(), c.seconds);
        EXPECT_EQ(box.TimerCloseTagString(), c.press);
        EXPECT_EQ(box.TimerClose()->isActive(), c.counting);
        EXPECT_EQ(box.TimerClose()->interval(), 1000);
    }
}

TEST(ZulMessageBox, TheBoxMarkupGivesIdentifierAndTitleAndTheArgumentsFillTheMessage)
{
    StartedApp started;
    const struct Case
    {
        QString id;
        QString msg;
        QString shownId;
        QString title;
        QString text;
    } cases[] = {
        {{}, QStringLiteral("Drukarka %1% (%1%, %2%) nie odpowiada{[ERR42]}{:Drukarka:}"), QStringLiteral("ERR42"),
         QStringLiteral("Drukarka"), QStringLiteral("Drukarka Posnet (Posnet, COM1) nie odpowiada")},
        {QStringLiteral("ID7"), QStringLiteral("Tekst{[ERR42]}"), QStringLiteral("ID7"), QStringLiteral("Pytanie"),
         QStringLiteral("Tekst{[ERR42]}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msg.toStdString());
        QString id, title, text;
        const auto answer = OnNextBox([&](TfZulMessage *lBox) {
            id = lBox->IDMessage;
            title = lBox->windowTitle();
            text = lBox->Msg->text();
            lBox->btnYes->click();
        });
        EXPECT_EQ(started.app->MessageBoxQuery(QStringLiteral("Pytanie"), c.msg, mtConfirmation,
                                               MsgDlgButton(mbYes) | MsgDlgButton(mbNo), c.id, QStringLiteral("Posnet"),
                                               QStringLiteral("COM1"), QStringLiteral("kod")),
                  ID_YES);
        EXPECT_EQ(id, c.shownId);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ZulMessageBox, TheCountdownShowsTheSecondsLeftAndPressesTheButtonItNames)
{
    StartedApp started;
    const struct Case
    {
        const char *press;
        int32_t result;
    } cases[] = {
        {"noall", ID_NOTOALL}, {"yesall", ID_YESTOALL}, {"yes", ID_YES},       {"ok", ID_OK},
        {"no", ID_NO},         {"cancel", ID_CANCEL},   {"NO", ID_CANCEL},     {"more", ID_CANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.press);
        QStringList seconds;
        bool visibleAfterFirst = false;
        const auto answer = OnNextBox([&](TfZulMessage *lBox) {
            EXPECT_TRUE(lBox->TimerClose()->isActive());
            EXPECT_TRUE(lBox->lTimer->isHidden());
            for (int i = 0; i < 10 && lBox->isVisible(); ++i) {
                lBox->TimerCloseTimer();
                seconds.append(lBox->lTimer->text());
                if (i == 0)
                    visibleAfterFirst = !lBox->lTimer->isHidden();
            }
        });
        const QString msg = QStringLiteral("Zamknę się sam{(10|%1)}").arg(QString::fromLatin1(c.press));
        EXPECT_EQ(started.app->MessageBoxQuery(QStringLiteral("Odliczanie"), msg, mtConfirmation,
                                               MsgDlgButton(mbOK) | MsgDlgButton(mbCancel), QString(), QString(),
                                               QString(), QString()),
                  c.result);
        EXPECT_EQ(seconds, names({"(9)", "(8)", "(7)", "(6)", "(5)", "(4)", "(3)", "(2)", "(1)", "(0)"}));
        EXPECT_TRUE(visibleAfterFirst);
    }
}

TEST(ZulMessageBox, AnInputBoxAnswersTheTextOnlyWhenConfirmed)
{
    StartedApp started;
    const struct Case
    {
        const char *what;
        QString defaultValue;
        QString typed;  // empty: leave the edit box as it is
        std::function<void(TfZulMessage *)> finish;
        QString startText;
        bool masked;
        std::optional<QString> result;
    } cases[] = {
        {"OK with the default", QStringLiteral("12,50"), {}, [](TfZulMessage *b) { b->btnOK->click(); },
         QStringLiteral("12,50"), false, QStringLiteral("12,50")},
        {"Enter after typing", QStringLiteral("12,50"), QStringLiteral("99"), [](TfZulMessage *b) { pressEnter(b->inputValue); },
         QStringLiteral("12,50"), false, QStringLiteral("99")},
        {"password, OK", QStringLiteral("@password@"), QStringLiteral("tajne"), [](TfZulMessage *b) { b->btnOK->click(); },
         QString(), true, QStringLiteral("tajne")},
        {"password, Cancel", QStringLiteral("@password@"), QStringLiteral("tajne"),
         [](TfZulMessage *b) { b->btnCancel->click(); }, QString(), true, std::nullopt},
        {"close button", QStringLiteral("12,50"), {}, [](TfZulMessage *b) { b->close(); }, QStringLiteral("12,50"),
         false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString startText, caption, okText, title;
        bool masked = false;
        QStringList buttons;
        const auto answer = OnNextBox([&](TfZulMessage *lBox) {
            startText = lBox->inputValue->text();
            masked = lBox->inputValue->echoMode() == QLineEdit::Password;
            caption = lBox->inputLabel->text();
            okText = lBox->btnOK->text();
            title = lBox->windowTitle();
            buttons = VisibleButtons(lBox);
            if (!c.typed.isEmpty())
                lBox->inputValue->setText(c.typed);
            c.finish(lBox);
        });
        EXPECT_EQ(started.app->InputBox(nullptr, QStringLiteral("Kwota"), QStringLiteral("Podaj kwotę"), c.defaultValue,
                                        QStringLiteral("<b>Opis</b>")),
                  c.result);
        EXPECT_EQ(startText, c.startText);
        EXPECT_EQ(masked, c.masked);
        EXPECT_EQ(caption, QStringLiteral("Podaj kwotę:"));
        EXPECT_EQ(okText, QStringLiteral("Zatwierdź"));
        EXPECT_EQ(title, QStringLiteral("Kwota"));
        EXPECT_EQ(buttons, names({"btnOK", "btnCancel"}));
    }
}

TEST(ZulMessageBox, AShortMessageGetsTheSmallWindowAndALongOneALargerWindow)
{
    StartedApp started;
    started.app->ShowMessageInfo(QStringLiteral("Krótko"));
    QString longText = QStringLiteral("Wiersz");
    for (int i = 0; i < 15; ++i)
        longText += QStringLiteral("\r\nWiersz");
    started.app->ShowMessageAlert(longText);

    const std::vector<TfZulMessage *> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    const TfZulMessage *shortBox = boxes[0]->Msg->text() == QStringLiteral("Krótko") ? boxes[0] : boxes[1];
    const TfZulMessage *longBox = shortBox == boxes[0] ? boxes[1] : boxes[0];
    EXPECT_EQ(shortBox->size(), QSize(528, 150));
    EXPECT_EQ(longBox->width(), 528);
    EXPECT_GT(longBox->height(), 150);
    EXPECT_GE(longBox->Msg->height(), longBox->Msg->heightForWidth(longBox->Msg->width()));
}

TEST(ZulMessageBox, DefaultTitlesFollowTheDialogType)
{
    StartedApp started;
    const struct Case
    {
        int32_t type;
        QString title;
        QString shown;
    } cases[] = {
        {mtError, {}, QStringLiteral("Błąd")},
        {mtConfirmation, {}, QStringLiteral("Potwierdzenie")},
        {mtInformation, {}, QStringLiteral("Uwaga")},
        {mtWarning, {}, QStringLiteral("Uwaga")},
        {mtError, QStringLiteral("Drukarka"), QStringLiteral("Drukarka")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(started.app->showMessageDlg(QStringLiteral("Tekst"), c.type, MsgDlgButton(mbOK), c.title), ID_NONE);
        const std::vector<TfZulMessage *> boxes = OpenBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->windowTitle(), c.shown);
        boxes[0]->close();
    }
}

TEST(ZulMessageBox, DebugErrorsShowOnlyInDeveloperModeWhenAsked)
{
    const struct Case
    {
        bool developer;
        bool show;
        bool shown;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.developer << c.show);
        StartedApp started({.developer = c.developer, .mainForm = true, .mainFormXml = {}, .files = {}});
        started.app->ShowDebugErrorExt(QStringLiteral("system"), QStringLiteral("Access violation"),
                                       QStringLiteral("Kod #12"), c.show);
        const std::vector<TfZulMessage *> boxes = OpenBoxes();
        ASSERT_EQ(boxes.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(boxes[0]->Msg->text(),
                      QStringLiteral("Wystąpił problem podczas wykonywania kodu.<br><b>Kod #12</b><br>NS:Access violation"));
            EXPECT_EQ(boxes[0]->IconIndex(), 1);
        }
    }
}

TEST(ZulMessageBox, BoxesAskedForOffTheMainThreadShowNothing)
{
    StartedApp started;
    TZulApp *app = started.app.get();
    int32_t answer = -1;
    std::optional<QString> input = QStringLiteral("not asked");
    std::thread worker([&] {
        answer = app->MessageBox(QStringLiteral("Pytanie"), QStringLiteral("Czy?"), mtConfirmation, 3, QString());
        input = app->InputBox(nullptr, QStringLiteral("Kwota"), QStringLiteral("Podaj"), QStringLiteral("1"), QString());
    });
    worker.join();
    EXPECT_EQ(answer, ID_NONE);
    EXPECT_EQ(input, std::nullopt);
    Spin(20);
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_EQ(app->AlertCount(), 0);
}

TEST(ZulMessageBox, AChoiceBoxAnswersTheChosenLineOrTheDefaultWhenCancelled)
{
    StartedApp started;
    const struct
    {
        const char *what;
        int chosen;           // -1: the line stays as it started
        const char *button;
        int result;
    } cases[] = {
        {"OK on a chosen line", 2, "btnOK", 2},
        {"OK on the default", -1, "btnOK", 1},
        {"Cancel", 0, "btnCancel", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int startRow = -2;
        QStringList lines;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *list = dialog->findChild<QListWidget *>();
            startRow = list->currentRow();
            for (int i = 0; i < list->count(); ++i)
                lines << list->item(i)->text();
            if (c.chosen >= 0)
                list->setCurrentRow(c.chosen);
            dialog->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        });
        EXPECT_EQ(started.app->InputSelectBox(nullptr, QStringLiteral("Drukarka"), QStringLiteral("Wybierz"),
                                              {QStringLiteral("Posnet"), QStringLiteral("Novitus"), QStringLiteral("Elzab")},
                                              1, QString()),
                  c.result);
        EXPECT_EQ(startRow, 1);
        EXPECT_EQ(lines, (QStringList{QStringLiteral("Posnet"), QStringLiteral("Novitus"), QStringLiteral("Elzab")}));
    }
}

// The interpreter's error box shows its parts (the kind, the error and its place, the file) on
// lines of their own.
TEST(ZulMessageBox, AScriptsErrorBoxKeepsTheLineBreaksOfItsText)
{
    StartedApp started;
    for (const char *code : {"x := ;", "raise Exception.Create('boom');"}) {
        TZulPascal pascal(started.app.get(), nullptr, nullptr, nullptr);
        pascal.setUsePrecompile(false);
        ASSERT_TRUE(pascal.LoadFromCode(QString::fromLatin1(code), QStringLiteral("/x/job.pas")));
        EXPECT_FALSE(pascal.CompileAndRun(true));
        const std::vector<TfZulMessage *> boxes = OpenBoxes();
        ASSERT_EQ(boxes.size(), 1u) << code;
        const QString shown = boxes[0]->Msg->text();
        EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("^Code(Compile|Run)Error:<br>.+ at line 1, column \\d+<br>File: job.pas$"))))
            << shown.toStdString();
        boxes[0]->btnOK->click();
    }
}
