// The window classes scripts use, driven by scripts in the real interpreter offscreen: windows
// and controls the scripts make themselves, and those of windows built from definitions.
#include "framework/script/ZulPascal.h"

#include "framework/ZulApp.h"
#include "framework/forms/ZulForms.h"
#include "tests/framework/ZulTestApp.h"
#include "tests/framework/ZulScriptMessageSink.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

class WidgetsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        fApp.reset();
    }

    // An interpreter of its own that keeps lCode loaded, its main block run.
    std::unique_ptr<TZulPascal> load(const QString &lCode)
    {
        auto pascal = std::make_unique<TZulPascal>(APP, nullptr, nullptr, APP ? APP->MainApp() : nullptr);
        pascal->setUsePrecompile(false);
        EXPECT_TRUE(pascal->LoadFromCode(lCode, QString()));
        static_cast<void>(pascal->CompileAndRun(true)); // a failing script shows its box
        return pascal;
    }
    // lCode's main block in a fresh interpreter; its Result as text.
    QString run(const QString &lCode) { return load(lCode)->LastResult().toString(); }
    static QString call(TZulPascal &lPascal, const QString &lFunction)
    {
        return ZulScriptValueOf(lPascal.RunFunctionIfExists(lFunction)).toString();
    }
    QString messages() const { return fMessages.join(QLatin1Char('|')); }

    // Starts the application with the module "t" holding lForms (form elements).
    void start(const QByteArray &lForms)
    {
        ZulTest::StartedApp::Options options;
        options.files.push_back({QStringLiteral("modules/t/t.xml"), "<module name=\"t\"><forms>" + lForms + "</forms></module>"});
        fApp = std::make_unique<ZulTest::StartedApp>(options);
    }

    static QWidget *topLevel(const QString &lName)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == lName)
                return w;
        return nullptr;
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<ZulTest::StartedApp> fApp;
    QStringList fMessages;
    ZulTest::ScriptMessageSink fSink{fMessages};
};

struct Case
{
    const char *code;
    const char *result;
};

} // namespace

// ---- Each class through the calls that show it works --------------------------------------

TEST_F(WidgetsTest, ScriptsMakeControlsOnAWindowAndReadThemBack)
{
    const char *prefix = "var f: TForm; p: TProgressBar; begin f := TForm.Create(nil); f.Name := 'wnd'; ";
    const Case cases[] = {
        {"f.Caption := 'Okno'; f.Width := 300; Result := f.Caption + ':' + IntToStr(f.Width) + ':' + f.ClassName",
         "Okno:300:TForm"},
        {"with TButton.Create(f) do begin Name := 'ok'; Caption := 'Zapisz'; end; "
         "Result := f.FindComponent('OK').Caption + ':' + f.FindComponent('ok').ClassName", "Zapisz:TButton"},
        {"with TLabel.Create(f) do begin Caption := 'Ąę'; Result := Caption + ':' + Parent.ClassName; end", "Ąę:TForm"},
        {"with TEdit.Create(f) do begin MaxLength := 3; Text := 'abcdef'; Result := Text; end", "abc"},
        {"with TMemo.Create(f) do begin Lines.Add('a'); Lines.Add('b'); Lines.Insert(1, 'x'); Lines.Delete(0); "
         "Lines.Strings[1] := 'B'; Result := IntToStr(Lines.Count) + Lines.Text + Text; end",
         "2x\r\nB\r\nx\nB"},
        {"with TMemo.Create(f) do begin Lines.Text := 'a'#13#10'b'#13#10; Result := IntToStr(Lines.Count) + Lines[1]; end",
         "2b"},
        {"with TMemo.Create(f) do begin Lines.Add('a'); Lines.Add('b'); Lines[1] := 'B'; Result := Lines.Text; end",
         "a\r\nB\r\n"},
        {"with TProgressBar.Create(f) do begin Max := 50; Result := IntToStr(Max); end", "50"},
        {"with TListBox.Create(f) do begin Items.Add('a'); Items.Add('b'); ItemIndex := 1; "
         "Result := Items[ItemIndex] + IntToStr(Count) + IntToStr(Items.IndexOf('B')); end", "b21"},
        {"with TComboBox.Create(f) do begin Items.Text := 'x'#13#10'y'; Style := csDropDownList; ItemIndex := 1; "
         "Result := Text + IntToStr(Style); end", "y2"},
        {"with TCheckBox.Create(f) do begin Checked := True; Result := Checked; end", "True"},
        {"with TPanel.Create(f) do begin Name := 'p'; with TButton.Create(f) do begin Parent := f.FindComponent('p'); "
         "Result := Parent.ClassName + ':' + Parent.Name; end; end", "TPanel:p"},
        {"p := TProgressBar.Create(f); p.Max := 200; p.Position := 150; p.StepBy(100); Result := IntToStr(p.Position); "
         "p.Position := 0; p.Step := 7; p.StepIt; p.StepIt; Result := Result + ':' + IntToStr(p.Position)", "200:14"},
        {"with TTreeView.Create(f) do begin Items.AddChild(Items.Add(nil, 'a'), 'a1'); Items.Add(nil, 'b'); "
         "Result := IntToStr(Items.Count) + Items[1].Text + Items[1].Parent.Text + IntToStr(Items[1].Level) "
         "+ IntToStr(Items[2].Index) + IntToStr(Items.GetFirstNode.Count); end", "3a1a111"},
        {"with TAction.Create(f) do begin Caption := 'Drukuj'; Result := Caption + ':' + ClassName; end", "Drukuj:TAction"},
        {"with TMenuItem.Create(f) do begin Add(TMenuItem.Create(nil)); Add(TMenuItem.Create(nil)); "
         "Items[1].Caption := 'Koniec'; Result := IntToStr(Count) + Items[1].Caption; end", "2Koniec"},
        {"with TOpenDialog.Create(f) do begin Filter := 'Tekst|*.txt'; FileName := 'a.txt'; Result := Filter + FileName; "
         "Free; end", "Tekst|*.txta.txt"},
        {"Application.Title := 'Zul'; Application.ProcessMessages; Result := Application.Title + ':' "
         "+ BoolToStr(Application.ExeName <> '', True)", "Zul:True"},
    };
    for (const Case &c : cases) {
        fMessages.clear();
        EXPECT_EQ(run(QString::fromUtf8(prefix) + QString::fromUtf8(c.code) + QStringLiteral("; f.Free; end.")),
                  QString::fromUtf8(c.result))
            << c.code << messages().toStdString();
    }
    flushDeletes();
    EXPECT_EQ(topLevel(QStringLiteral("wnd")), nullptr);
}

// A control's lines are read from and written to files as a TStringList's are, and taken from
// any list: a string list, another control's lines.
TEST_F(WidgetsTest, ControlLinesLoadSaveAndAssignLikeAStringList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("lines.txt"));
    EXPECT_EQ(run(QStringLiteral(R"(var f: TForm; m: TMemo; b: TListBox; c: TComboBox; L: TStringList;
begin
  f := TForm.Create(nil); m := TMemo.Create(f); b := TListBox.Create(f); c := TComboBox.Create(f);
  L := TStringList.Create; L.CommaText := 'żółw,b';
  m.Lines.Assign(L); m.Lines.SaveToFile('%1');
  b.Items.LoadFromFile('%1'); c.Items.Assign(b.Items); c.Items.AddStrings(m.Lines);
  L.Assign(c.Items);
  Result := m.Lines.Text + '|' + IntToStr(b.Items.Count) + b.Items[0] + '|' + L.CommaText;
  try m.Lines.LoadFromFile('%1.none'); except on E: EInOutError do Result := Result + '|io'; end;
  try m.Lines.Assign(f); except on E: Exception do Result := Result + '|' + E.Message; end;
  L.Free; f.Free;
end.)")
                      .arg(file)),
              QStringLiteral("żółw\r\nb\r\n|2żółw|żółw,b,żółw,b|io|A TStrings is needed"))
        << messages().toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\xef\xbb\xbf\xc5\xbc\xc3\xb3\xc5\x82w\r\nb\r\n"));
}

// A control's font and colours as a script sets them are what the window shows, over the skin's.
TEST_F(WidgetsTest, FontsAndColoursOfControlsShowOverTheSkin)
{
    qApp->setStyleSheet(QStringLiteral("QWidget { background-color: #e8edf2; color: #1d2733; }"));
    auto pascal = load(QStringLiteral(R"(
var f: TForm; l: TLabel; e: TEdit;
function Look: string;
begin
  Result := Format('%d %d %d %d %d %s%s%s', [l.Font.Color, l.Color, e.Color, e.Font.Color, l.Font.Size,
    BoolToStr(fsBold in l.Font.Style, True), BoolToStr(fsItalic in l.Font.Style, True), l.Font.Name]);
end;
begin
  f := TForm.Create(nil); f.Name := 'colours'; f.Show;
  l := TLabel.Create(f); l.Name := 'l'; l.Caption := 'Suma'; l.SetBounds(0, 0, 80, 30);
  e := TEdit.Create(f); e.Name := 'e'; e.SetBounds(0, 40, 80, 30);
  Result := Look;
  l.Font.Color := clRed; l.Color := clYellow; l.Font.Size := 14; l.Font.Style := [fsBold] + [fsItalic];
  l.Font.Name := 'Monospace'; e.Color := $00FF00;
  Result := Result + '|' + Look;
  l.Font.Style := l.Font.Style - [fsBold];
  Result := Result + '|' + BoolToStr(fsBold in l.Font.Style, True);
end.)"));
    EXPECT_EQ(pascal->LastResult().toString(), QStringLiteral("-16777208 -16777201 -16777211 -16777208 %1 FalseFalse%2|"
                                                              "255 65535 65280 -16777208 14 TrueTrueMonospace|False")
                                                   .arg(QApplication::font().pointSize())
                                                   .arg(QApplication::font().family()))
        << messages().toStdString();
    QWidget *form = topLevel(QStringLiteral("colours"));
    ASSERT_NE(form, nullptr);
    auto *label = form->findChild<QLabel *>(QStringLiteral("l"));
    auto *edit = form->findChild<QLineEdit *>(QStringLiteral("e"));
    ASSERT_TRUE(label && edit);
    EXPECT_EQ(label->grab().toImage().pixelColor(2, 2), QColor(Qt::yellow));
    EXPECT_EQ(edit->grab().toImage().pixelColor(edit->width() / 2, edit->height() / 2), QColor(Qt::green));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(label->font().italic() && !label->font().bold());
    EXPECT_EQ(label->font().pointSize(), 14);
    // clDefault gives the control back the skin's colour.
    EXPECT_EQ(run(QStringLiteral("var f: TForm; begin f := TForm.Create(nil); with TLabel.Create(f) do begin"
                                 " Color := clRed; Color := clDefault; Result := Color; end; f.Free; end.")),
              "-16777201");
    qApp->setStyleSheet(QString());
}

TEST_F(WidgetsTest, EventsCallTheScriptsRoutinesWithTheSender)
{
    auto pascal = load(QStringLiteral(R"(
var f: TForm; Log: string;
procedure Clicked(Sender: TObject); begin Log := Log + 'click:' + Sender.Name + ';'; end;
procedure Changed(Sender: TObject); begin Log := Log + 'change:' + TEdit(Sender).Text + ';'; end;
procedure Executed(Sender: TObject); begin Log := Log + 'exec:' + Sender.ClassName + ';'; end;
procedure NodeChanged(Sender: TObject; Node: TTreeNode); begin Log := Log + 'node:' + Node.Text + ';'; end;
procedure Shown(Sender: TObject); begin Log := Log + 'show;'; end;
procedure Hidden(Sender: TObject); begin Log := Log + 'hide;'; end;
procedure Failing(Sender: TObject); begin raise Exception.Create('zepsute'); end;
function GetLog: string; begin Result := Log; end;
begin
  f := TForm.Create(nil); f.Name := 'events'; f.OnShow := @Shown; f.OnHide := @Hidden;
  with TButton.Create(f) do begin Name := 'b'; OnClick := @Clicked; end;
  with TButton.Create(f) do begin Name := 'bad'; OnClick := @Failing; end;
  with TEdit.Create(f) do begin Name := 'e'; OnChange := @Changed; end;
  with TLabel.Create(f) do begin Name := 'l'; OnClick := @Clicked; end;
  with TTreeView.Create(f) do begin Name := 't'; OnChange := @NodeChanged; Selected := Items.Add(nil, 'n1'); end;
  with TAction.Create(f) do begin OnExecute := @Executed; Execute; OnExecute := nil; Execute; end;
  with TMenuItem.Create(f) do begin Name := 'm'; OnClick := @Clicked; Click; end;
  f.Show;
end.)"));
    QWidget *form = topLevel(QStringLiteral("events"));
    ASSERT_NE(form, nullptr) << messages().toStdString();
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("b")), Qt::LeftButton);
    QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("e")), QStringLiteral("ab"));
    QTest::mouseClick(form->findChild<QWidget *>(QStringLiteral("l")), Qt::LeftButton);
    EXPECT_EQ(call(*pascal, QStringLiteral("GetLog")),
              "node:n1;exec:TAction;click:m;show;click:b;change:a;change:ab;click:l;");
    EXPECT_TRUE(fMessages.isEmpty()) << messages().toStdString();

    // A failing handler shows its run error; the next click runs it again.
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("bad")), Qt::LeftButton);
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("CodeRunError:\r\nzepsute at line 9"))) << messages().toStdString();
    // The window goes with the interpreter; its hide comes when the script is gone and is skipped.
    pascal.reset();
    flushDeletes();
    EXPECT_EQ(topLevel(QStringLiteral("events")), nullptr);
}

// A window's close asks OnCloseQuery, whose CanClose may keep it open, then OnClose, whose
// Action keeps the window, hides it, minimises it or frees it.
TEST_F(WidgetsTest, CloseEventsDecideThroughTheirVarParameters)
{
    auto pascal = load(QStringLiteral(R"(
var f: TForm; Log: string; Allow: Boolean; Next: TCloseAction;
procedure Query(Sender: TObject; var CanClose: Boolean); begin Log := Log + 'query;'; CanClose := Allow; end;
procedure Closing(Sender: TObject; var Action: TCloseAction);
begin Log := Log + 'close' + IntToStr(Ord(Action)) + ';'; Action := Next; end;
procedure Step(lAllow: Boolean; lNext: TCloseAction); begin Allow := lAllow; Next := lNext; end;
function GetLog: string; begin Result := Log; end;
begin
  f := TForm.Create(nil); f.Name := 'closing'; f.OnCloseQuery := @Query; f.OnClose := @Closing; f.Show;
end.)"));
    QPointer<QWidget> form = topLevel(QStringLiteral("closing"));
    ASSERT_NE(form, nullptr) << messages().toStdString();
    const auto step = [&](const char *lAllow, const char *lNext) {
        pascal->RunFunctionIfExists(QStringLiteral("Step"), {TScriptValue(QString::fromLatin1(lAllow) == "True"),
                                                            TScriptValue(int64_t(QByteArray(lNext).toInt()))});
        form->close();
        flushDeletes();
    };
    step("False", "0");
    ASSERT_TRUE(form && form->isVisible());
    step("True", "0"); // caNone
    ASSERT_TRUE(form && form->isVisible());
    step("True", "3"); // caMinimize
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    step("True", "1"); // caHide
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible());
    form->show();
    step("True", "2"); // caFree
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(call(*pascal, QStringLiteral("GetLog")),
              "query;query;close1;query;close1;query;close1;query;close1;");
    EXPECT_TRUE(fMessages.isEmpty()) << messages().toStdString();
}

// Application.MessageBox takes Windows' flags (buttons, icon, default button) and answers the
// Windows number of the button pressed.
TEST_F(WidgetsTest, ApplicationMessageBoxAnswersTheWindowsNumberOfTheButtonPressed)
{
    struct BoxCase
    {
        int flags;
        std::function<void(QMessageBox &)> press;
        const char *answer;
        QMessageBox::Icon icon;
        int buttons;
    };
    const auto click = [](QMessageBox::StandardButton lButton) {
        return [lButton](QMessageBox &box) { box.button(lButton)->click(); };
    };
    const auto key = [](Qt::Key lKey) { return [lKey](QMessageBox &box) { QTest::keyClick(&box, lKey); }; };
    const BoxCase cases[] = {
        {4 + 0x20, click(QMessageBox::No), "7", QMessageBox::Question, 2},
        {4 + 0x20, click(QMessageBox::Yes), "6", QMessageBox::Question, 2},
        {1 + 0x10 + 0x100, key(Qt::Key_Return), "2", QMessageBox::Critical, 2},
        {1, key(Qt::Key_Return), "1", QMessageBox::NoIcon, 2},
        {0 + 0x40, key(Qt::Key_Escape), "1", QMessageBox::Information, 1},
        {2 + 0x30, click(QMessageBox::Retry), "4", QMessageBox::Warning, 3},
        {3, key(Qt::Key_Escape), "2", QMessageBox::NoIcon, 3},
        {6 + 0x200, key(Qt::Key_Return), "11", QMessageBox::NoIcon, 3},
    };
    for (const BoxCase &c : cases) {
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle() + ':' + box->text();
            icon = box->icon();
            buttons = int(box->buttons().size());
            c.press(*box);
        });
        EXPECT_EQ(run(QStringLiteral("Result := Application.MessageBox('Drukować?', 'Pytanie', %1)").arg(c.flags)),
                  c.answer)
            << c.flags << messages().toStdString();
        EXPECT_EQ(title, QStringLiteral("Pytanie:Drukować?"));
        EXPECT_EQ(icon, c.icon) << c.flags;
        EXPECT_EQ(buttons, c.buttons) << c.flags;
    }
}

TEST_F(WidgetsTest, AnEventTakesOnlyARoutineOrNil)
{
    EXPECT_EQ(run(QStringLiteral("var f: TForm; begin f := TForm.Create(nil); "
                                 "try TButton.Create(f).OnClick := 'x'; except on E: Exception do Result := E.Message; end; end.")),
              "Routine expected for event, not UnicodeString");
}

TEST_F(WidgetsTest, ShowModalAnswersTheModalResultOfTheButtonThatClosedTheWindow)
{
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("tak")), Qt::LeftButton);
    });
    EXPECT_EQ(run(QStringLiteral(R"(
var f: TForm; b: TButton;
begin
  f := TForm.Create(nil);
  b := TButton.Create(f); b.Name := 'nie'; b.ModalResult := mrNo;
  b := TButton.Create(f); b.Name := 'tak'; b.ModalResult := mrYes;
  Result := IntToStr(f.ShowModal) + ':' + IntToStr(f.ModalResult) + ':' + BoolToStr(f.Visible, True);
  f.Free;
end.)")),
              "6:6:False")
        << messages().toStdString();
}

TEST_F(WidgetsTest, FileDialogsChooseAFileAndTheSaveDialogAddsTheDefaultExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto answer = [](const QString &lName) {
        QTimer::singleShot(0, [lName] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(lName);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    QFile(dir.filePath(QStringLiteral("dane.csv"))).open(QIODevice::WriteOnly);
    answer(QStringLiteral("dane.csv"));
    EXPECT_EQ(run(QStringLiteral("with TOpenDialog.Create(nil) do begin InitialDir := '%1'; "
                                 "if Execute then Result := TPath.GetFileName(FileName); end;")
                      .arg(dir.path())),
              "dane.csv");
    answer(QStringLiteral("raport"));
    EXPECT_EQ(run(QStringLiteral("with TSaveDialog.Create(nil) do begin InitialDir := '%1'; DefaultExt := 'txt'; "
                                 "if Execute then Result := TPath.GetFileName(FileName); end;")
                      .arg(dir.path())),
              "raport.txt");
}

// ---- Who frees what -------------------------------------------------------------------------

TEST_F(WidgetsTest, AControlWithAnOwnerStaysWithItAndOneWithoutGoesWithTheScript)
{
    auto pascal = load(QStringLiteral(R"(
var f: TForm;
procedure Build;
var b: TButton; l: TLabel; s, a: TForm;
begin
  b := TButton.Create(f); b.Name := 'owned';
  l := TLabel.Create(nil); l.Name := 'parented'; l.Parent := f;
  s := TForm.Create(nil); s.Name := 'loose';
  a := TForm.Create(Application); a.Name := 'application';
end;
begin
  f := TForm.Create(nil); f.Name := 'holder';
  Build;
end.)"));
    QWidget *form = topLevel(QStringLiteral("holder"));
    ASSERT_NE(form, nullptr) << messages().toStdString();
    // The locals are gone: what has a parent stays, the loose window went with its last reference.
    EXPECT_NE(form->findChild<QPushButton *>(QStringLiteral("owned")), nullptr);
    EXPECT_NE(form->findChild<QWidget *>(QStringLiteral("parented")), nullptr);
    EXPECT_EQ(topLevel(QStringLiteral("loose")), nullptr);
    pascal.reset();
    EXPECT_EQ(topLevel(QStringLiteral("holder")), nullptr);
    // A window owned by the application outlives the script; the application frees it when it quits.
    QWidget *owned = topLevel(QStringLiteral("application"));
    ASSERT_NE(owned, nullptr);
    delete owned;
}

// ---- Objects whose window is gone -----------------------------------------------------------

TEST_F(WidgetsTest, AScriptKeepingAControlOfAFreedWindowGetsAnErrorNotACrash)
{
    auto pascal = load(QStringLiteral(R"(
var f: TForm; b: TButton; m: TMenuItem; n: TTreeNode; t: TTreeView;
function Use(What: string): string;
begin
  try
    if What = 'form' then Result := f.Caption
    else if What = 'button' then Result := b.Caption
    else if What = 'menu' then Result := m.Caption
    else Result := n.Text;
  except
    on E: Exception do Result := E.Message;
  end;
end;
function ClearTree: string; begin t.Items.Clear; Result := Use('node'); end;
begin
  f := TForm.Create(nil); b := TButton.Create(f); m := TMenuItem.Create(f);
  t := TTreeView.Create(f); n := t.Items.Add(nil, 'n');
  f.Free;
  Result := f.Caption + b.Caption + '|' + Use('node');
end.)"));
    // Free hides the window at once and frees it once the script has returned.
    EXPECT_EQ(pascal->LastResult().toString(), "|n");
    flushDeletes();
    for (const char *what : {"form", "button", "menu", "node"})
        EXPECT_EQ(ZulScriptValueOf(pascal->RunFunctionIfExists(QStringLiteral("Use"), {TScriptValue(what)})).toString(),
                  "Access to an object that was freed")
            << what;

    auto tree = load(QStringLiteral(R"(
var t: TTreeView; n: TTreeNode;
function Use: string; begin try Result := n.Text; except on E: Exception do Result := E.Message; end; end;
begin t := TTreeView.Create(nil); n := t.Items.Add(nil, 'n'); Result := Use; t.Items.Clear; Result := Result + ':' + Use; end.)"));
    EXPECT_EQ(tree->LastResult().toString(), "n:Access to an object that was freed");
}

TEST_F(WidgetsTest, AScriptKeepingADefinitionWindowAfterItClosedGetsAnErrorNotACrash)
{
    start(R"(<form name="w" caption="Okno"><button name="b1" text="Dalej"/></form>)");
    auto pascal = load(QStringLiteral(R"(
var f: TForm; b: TButton; Creator, Item: Variant;
function Use(What: string): string;
begin
  try
    if What = 'form' then Result := f.Caption
    else if What = 'button' then Result := b.Caption
    else if What = 'creator' then Result := IntToStr(Creator.ID)
    else Result := Item.Name;
  except
    on E: Exception do Result := E.Message;
  end;
end;
begin
  f := APP.ShowForm(Self, 't.w', '', 0);
  b := f.FindComponent('b1');
  Creator := APP.FindFormCreator(f);
  Item := Creator.FindFieldByName('b1');
  Result := Use('form') + ':' + Use('button') + ':' + b.ClassName + ':' + Use('creator') + ':' + Use('item');
end.)"));
    EXPECT_EQ(pascal->LastResult().toString(), "Okno:Dalej:TButton:0:b1") << messages().toStdString();
    TZulFormCreator *creator = APP->Forms.find(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr);
    creator->Form()->close();
    ASSERT_TRUE(ZulTest::WaitUntil([] { return APP->Forms.find(QStringLiteral("t.w")) == nullptr; }));
    for (const char *what : {"form", "button", "creator", "item"})
        EXPECT_EQ(ZulScriptValueOf(pascal->RunFunctionIfExists(QStringLiteral("Use"), {TScriptValue(what)})).toString(),
                  "Access to an object that was freed")
            << what;
}

// ---- Windows built from definitions ---------------------------------------------------------

// An "edit" element is an edit with a button: its control is a TAdvEditBtn.
TEST_F(WidgetsTest, ADefinitionsControlsAreSeenUnderTheirClasses)
{
    start(R"(<form name="c" caption="Kontrolki"><script><![CDATA[
function C(Name: string): string; begin Result := ',' + Form.FindComponent(Name).ClassName; end;
function Classes: string;
begin
  Result := Form.ClassName + C('b') + C('l') + C('m') + C('lb') + C('cb') + C('ch') + C('p') + C('e') + C('layoutm')
    + C('labelm');
end;
function Fill: string;
begin
  TMemo(Form.FindComponent('m')).Lines.Add('wiersz');
  TListBox(Form.FindComponent('lb')).Items.Add('pozycja');
  Result := Home.GetValue('m', '') + ':' + TListBox(Form.FindComponent('lb')).Items[0];
end;
]]></script>
<button name="b"/><label name="l" text="x"/><memo name="m" caption="Uwagi"/><listbox name="lb"/><combobox name="cb"/>
<checkbox name="ch"/><panel name="p"/><edit name="e"/></form>)");
    auto pascal = load(QStringLiteral("begin APP.ShowForm(Self, 't.c', '', 0); end."));
    TZulFormCreator *creator = APP->Forms.find(QStringLiteral("t.c"));
    ASSERT_NE(creator, nullptr) << messages().toStdString();
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Classes"))).toString(),
              "TForm,TButton,TLabel,TMemo,TListBox,TComboBox,TCheckBox,TPanel,TAdvEditBtn,TPanel,TLabel");
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Fill"))).toString(), "wiersz:pozycja");
    EXPECT_TRUE(fMessages.isEmpty()) << messages().toStdString();
}

TEST_F(WidgetsTest, ScrollMemoScrollsAPlainMemoToItsEndAndAnswersZeroForOtherObjects)
{
    start(R"(<form name="s" width="300" height="400"><script><![CDATA[
function Scroll(Name: string): Integer; begin Result := ScrollMemo(Form.FindComponent(Name)); end;
]]></script><memo name="m" height="120"/><advmemo name="a" height="120"/><button name="b"/></form>)");
    auto pascal = load(QStringLiteral("begin APP.ShowForm(Self, 't.s', '', 0); end."));
    TZulFormCreator *creator = APP->Forms.find(QStringLiteral("t.s"));
    ASSERT_NE(creator, nullptr) << messages().toStdString();
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i);
    auto *memo = dynamic_cast<QPlainTextEdit *>(creator->FindComponent(QStringLiteral("m")));
    auto *advanced = dynamic_cast<QPlainTextEdit *>(creator->FindComponent(QStringLiteral("a")));
    ASSERT_TRUE(memo && advanced);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    advanced->setPlainText(lines.join(QLatin1Char('\n')));
    QCoreApplication::processEvents();
    ASSERT_GT(memo->verticalScrollBar()->maximum(), 0);
    memo->verticalScrollBar()->setValue(0);
    advanced->verticalScrollBar()->setValue(0);

    TZulPascalExt &scripts = *creator->Interpreter();
    EXPECT_EQ(ZulScriptValueOf(scripts.RunFunctionIfExists(QStringLiteral("Scroll"), {TScriptValue("m")})).toString(), "1");
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    EXPECT_EQ(ZulScriptValueOf(scripts.RunFunctionIfExists(QStringLiteral("Scroll"), {TScriptValue("a")})).toString(), "0");
    EXPECT_EQ(advanced->verticalScrollBar()->value(), 0);
    EXPECT_EQ(ZulScriptValueOf(scripts.RunFunctionIfExists(QStringLiteral("Scroll"), {TScriptValue("b")})).toString(), "0");
}

TEST_F(WidgetsTest, ApplicationIsTheRunningApplicationAndItsMainFormTheHomeWindow)
{
    start("");
    EXPECT_EQ(run(QStringLiteral("Result := Application.ClassName + ':' + BoolToStr(Application.MainForm = nil, True)")),
              "TApplication:False")
        << messages().toStdString();
}

TEST_F(WidgetsTest, MakingAControlOffTheWindowThreadIsAScriptErrorNotACrash)
{
    QString result;
    std::thread worker([&result] {
        TZulPascal pascal(nullptr, nullptr, nullptr, nullptr);
        pascal.setUsePrecompile(false);
        if (pascal.LoadFromCode(
                QStringLiteral("try TButton.Create(nil); except on E: Exception do Result := E.Message; end;"), QString()))
            static_cast<void>(pascal.CompileAndRun(true)); // the script catches the error itself
        result = pascal.LastResult().toString();
    });
    worker.join();
    EXPECT_EQ(result, "Controls can only be made on the main thread of a window application");
}
