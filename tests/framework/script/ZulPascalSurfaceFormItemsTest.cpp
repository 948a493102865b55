// The window classes scripts reach on windows built from small definitions by the real
// registry, offscreen: the form creator's members, pages, the grid, the memo and the edit
// with button, and what a script meets when it keeps an object of a window that went.
#include "framework/ZulApp.h"
#include "framework/ZulFiles.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulPages.h"
#include "framework/script/ZulPascal.h"
#include "tests/framework/ZulTestApp.h"
#include "tests/framework/ZulScriptMessageSink.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

class SurfaceFormItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZulTest::StartedApp::Options options;
        options.files.push_back({QStringLiteral("modules/t/t.xml"), R"(<module name="t"><forms>
<form name="w" width="500" height="400"><script><![CDATA[
var Seen: string;
procedure fChanged(Sender: TObject); begin Seen := Seen + 'change:' + Sender.Text + ';'; end;
procedure fButton(Sender: TObject); begin Seen := Seen + 'button;'; end;
function fWire: Boolean; begin
  Home.FindFieldControl('e').OnChange := @fChanged;
  Home.FindFieldControl('b').OnClickBtn := @fButton;
  Result := Home.FindFieldControl('e').OnChange <> nil;
end;
function fSeen: string; begin Result := Seen; end;
]]></script>
<advmemo name="m"/><edit name="e" caption="Nazwa"/><editbtn name="b"/>
<grid name="g"><field name="a"/><field name="b"/></grid>
<menu><item name="miSave" text="Zapisz" onclick="Seen := 'menu';"/></menu>
</form>
<form name="mp" width="500" height="400"><multipage name="pages" form="t.page"/></form>
<form name="page"><script><![CDATA[
function fTitle: string; begin Result := Page.Title + '/' + Home.PageHome.Title; end;
]]></script><edit name="x"/></form>
<form name="other"><script><![CDATA[
function fEnd: string; begin Home.EventFormDestroy; Result := Home.GetValue('v', ''); end;
]]></script><edit name="v" default="abc"/></form>
</forms></module>)"});
        fApp = std::make_unique<ZulTest::StartedApp>(options);
    }
    void TearDown() override
    {
        fScripts.clear();
        fApp.reset();
    }

    TZulFormCreator *show(const QString &lName)
    {
        return APP->FindFormCreator(APP->ShowFormByName(nullptr, lName, nullptr, nullptr, nullptr, 0, QString()));
    }

    // Runs lCode as the main block of a new interpreter with lCreator as Home (kept, not one of
    // the window's); its Result.
    QString run(TZulFormCreator *lCreator, const QString &lCode)
    {
        fScripts.push_back(std::make_unique<TZulPascal>(lCreator, lCreator->PageHome(), nullptr, APP->MainApp()));
        TZulPascal &pascal = *fScripts.back();
        pascal.setUsePrecompile(false);
        EXPECT_TRUE(pascal.LoadFromCode(lCode, QString()));
        static_cast<void>(pascal.CompileAndRun(true)); // a failing script shows its box
        return pascal.LastResult().toString();
    }

    // Lets windows and pages closed meanwhile go.
    static void settle()
    {
        ZulTest::Spin(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<std::unique_ptr<TZulPascal>> fScripts;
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

TEST_F(SurfaceFormItemsTest, TheCreatorOffersItsPartsListsAndLookUps)
{
    TZulFormCreator *creator = show(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr);
    const Case cases[] = {
        {"Result := Home.FormInfo.Name", "t.w"},
        {"Result := Home.Items.Count", "5"},
        {"Result := Home.Items[1].Name + ',' + Home.Items.getItemName(2)", "e,b"},
        {"Result := Home.Items.getItemByName('M').CMD", "advmemo"},
        {"Result := Home.FindField(Home.FindFieldControl('e')).Name + Home.FindField('b').Name", "eb"},
        {"Result := Home.FindFieldByObject(Home.FindFieldControl('m')).Name", "m"},
        {"Result := Home.MenuItems.Count = 1", "True"},
        {"Result := Home.MenuItems.getItemName(0)", "miSave"},
        {"Result := (Home.FormLayout <> nil) and (Home.Place <> nil) and (Home.Owner <> nil)", "True"},
        {"Result := (Home.PageHome = nil) and (Home.Page = nil)", "True"},
        {"Result := Home.Interpreter.Count", "1"},
        // A routine none of the window's interpreters has.
        {"Result := Home.Interpreter.RunFunctionIfExistsG('fNone') + ' ' + Home.Interpreter.RunFunctionIfExists('fNone')",
         "@%%$!@ @%%$!@"},
        // The registration answers false, registered or not.
        {"Result := not Home.ShortCuts.RegisterByPasCodeShortCut('ctrl+q', 'fX', 'Moje') and (Home.ShortCuts.Count = 1)",
         "True"},
        {"Result := (TZulGrid(Home.FindFieldControl('g')).FixedRows = 1) and (TZulGrid(Home.FindFieldControl('g')).FixedCols = 0)",
         "True"},
        {"Result := Home.ShortCuts.Detect('ctrl + shift+f5')", "CTRL+SHIFT+F5"},
        {"Result := Home.FindFieldControl('g') is TZulGrid", "True"},
        // The interpreter shows its owners itself too.
        {"Result := (Self.Form = Form) and (Self.Form <> nil) and (Self.FormCreator = Home) and (Self.Page = nil)"
         " and (Self.DB = nil)",
         "True"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(creator, QStringLiteral("begin %1; end.").arg(QString::fromUtf8(c.code))), QString::fromUtf8(c.result))
            << c.code << fMessages.join(QLatin1Char('|')).toStdString();
}

TEST_F(SurfaceFormItemsTest, MemoLinesAndEditEventsReachTheControlsAndCallTheScriptBack)
{
    TZulFormCreator *creator = show(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr);
    auto *memo = dynamic_cast<QPlainTextEdit *>(creator->FindFieldControl(QStringLiteral("m")));
    auto *button = dynamic_cast<QLineEdit *>(creator->FindFieldControl(QStringLiteral("b")));
    ASSERT_TRUE(memo && button);
    EXPECT_EQ(run(creator, QStringLiteral(R"(var M: TAdvMemo; begin
M := Home.FindFieldControl('m');
M.Lines.Add('jeden'); M.Lines.Add('dwa'); M.Lines.Insert(0, 'zero'); M.Lines.Strings[2] := 'trzy';
Result := I2S(M.Lines.Count) + ':' + M.Lines[0] + ',' + M.Lines.Strings[2];
end.)")),
              QStringLiteral("3:zero,trzy"))
        << fMessages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("zero\njeden\ntrzy"));
    EXPECT_EQ(run(creator, QStringLiteral("var L: TStringList; begin L := TStringList.Create; L.Assign(Home.FindFieldControl('m')"
                                          ".Lines); Home.FindFieldControl('m').Lines.AddStrings(L); Result := L.CommaText;"
                                          " L.Free; end.")),
              QStringLiteral("zero,jeden,trzy"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("zero\njeden\ntrzy\nzero\njeden\ntrzy"));
    EXPECT_EQ(run(creator, QStringLiteral("var M: TAdvMemo; E: TAdvEditBtn; begin M := Home.FindFieldControl('m');"
                                          " E := Home.FindFieldControl('b'); M.Font.Color := clBlue; M.Font.Style := [fsBold];"
                                          " E.Color := clYellow; Result := IntToStr(M.Font.Color) + ' ' + IntToStr(E.Color);"
                                          " end.")),
              QStringLiteral("16711680 65535"));
    EXPECT_TRUE(memo->font().bold());
    EXPECT_EQ(button->grab().toImage().pixelColor(button->width() / 2, button->height() / 2), QColor(Qt::yellow));
    EXPECT_EQ(run(creator, QStringLiteral("begin Result := Home.FindFieldControl('m').Lines[6]; end.")), QString());
    EXPECT_TRUE(fMessages.join(QLatin1Char('|')).contains(QStringLiteral("List index out of bounds (6)")));

    EXPECT_EQ(run(creator, QStringLiteral(R"(begin
Result := (Home.FindFieldControl('m') is TAdvMemo) and (Home.FindFieldControl('e') is TAdvEditBtn)
  and (Home.FindFieldControl('b') is TAdvEditBtn) and not (Home.FindFieldControl('g') is TAdvMemo);
end.)")),
              QStringLiteral("True"));
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("fWire"))).toString(), QStringLiteral("True"));
    creator->SetValue(QStringLiteral("e"), QStringLiteral("Jan"));
    for (QAction *action : button->actions())
        if (action->objectName() == QLatin1String("zulEditButton"))
            action->trigger();
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("fSeen"))).toString(),
              QStringLiteral("change:Jan;button;"));
    fMessages.clear();
    EXPECT_EQ(run(creator, QStringLiteral("begin Home.FindFieldControl('e').OnChange := 'fChanged'; end.")),
              QString());
    EXPECT_TRUE(fMessages.join(QLatin1Char('|')).contains(QStringLiteral("Routine expected for event")));
}

TEST_F(SurfaceFormItemsTest, TheGridIsFilledAndReadRowByRowFromAScript)
{
    TZulFormCreator *creator = show(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(run(creator, QStringLiteral(R"(var G: TZulGrid; R: Integer; begin
G := Home.FindFieldControl('g');
G.AddRow('a=1;b=dwa|linie'); R := G.AddRow('a=2;b=x');
G.SetCellEx(0, R, 'zmienione');
Result := I2S(G.RowCount) + ',' + I2S(G.ColCount) + ',' + G.GetCellEx(1, 1) + ',' + G.GetCellEx(0, 2);
G.DeleteRow(1); Result := Result + ',' + I2S(G.RowCount) + ',' + I2S(G.SelectedItemID);
Result := Result + ',' + I2S(G.Interpreter.Count);
end.)")),
              QStringLiteral("3,2,dwa\r\nlinie,zmienione,2,0,1"));
}

TEST_F(SurfaceFormItemsTest, APageScriptSeesItsPageAndScriptsAddAndClosePages)
{
    TZulFormCreator *creator = show(QStringLiteral("t.mp"));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(run(creator, QStringLiteral(R"(var P: TZulPage; begin
P := APP.Pages.addPage('Zamówienie');
Result := P.Title + ',' + I2S(APP.Pages.PageCount) + ',' + P.FormCreator.FormInfo.Name;
P.Title := 'Nowe';
Result := Result + ',' + APP.Pages.ActivePage.Title + ',' + APP.Pages.Pages[0].PageControl.Pages[0].Title;
end.)")),
              QStringLiteral("Zamówienie,1,t.page,Nowe,Nowe"));
    TZulPage *page = APP->Pages()->Page(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ZulScriptValueOf(static_cast<TZulFormCreator *>(page->FormCreator())->Interpreter()->RunFunctionIfExists(QStringLiteral("fTitle"))).toString(),
              QStringLiteral("Nowe/Nowe"));
}

// A script keeps objects of a window, of a page and of their parts; once they went, using
// one is a run error the script can catch, never a read of freed memory.
TEST_F(SurfaceFormItemsTest, ObjectsOfAClosedWindowOrAClosedPageAreRunErrorsNotCrashes)
{
    TZulFormCreator *home = show(QStringLiteral("t.mp"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(run(home, QStringLiteral(R"(var W, C, I, E, L, P, PC: Variant;
function fKeep: string; begin
  W := APP.ShowForm(Self, 't.other');
  C := APP.FindFormCreator(W); I := C.FindField('v'); E := C.FindFieldControl('v'); L := C.Items;
  P := APP.Pages.addPage('A'); PC := P.FormCreator;
  Result := C.GetValue('v', '') + I.GetValue + P.Title;
end;
function fUse(lWhat: string): string; begin
  try
    if lWhat = 'W' then Result := W.Caption
    else if lWhat = 'C' then Result := C.GetValue('v', '')
    else if lWhat = 'I' then Result := I.GetValue
    else if lWhat = 'E' then Result := E.Text
    else if lWhat = 'L' then Result := L.Count
    else if lWhat = 'P' then Result := P.Title
    else Result := PC.GetValue('x', '');
  except
    on Ex: Exception do Result := 'error: ' + Ex.Message;
  end;
end;
begin Result := fKeep; end.)")),
              QStringLiteral("abcabcA"));
    TZulPascal *script = fScripts.back().get();
    TZulFormCreator *other = APP->Forms.find(QStringLiteral("t.other"));
    ASSERT_NE(other, nullptr);
    other->Close();
    ASSERT_TRUE(APP->Pages()->closePage());
    settle();
    ASSERT_EQ(APP->Forms.find(QStringLiteral("t.other")), nullptr);
    for (const char *what : {"W", "C", "I", "E", "L", "P", "PC"})
        EXPECT_EQ(ZulScriptValueOf(script->RunFunctionIfExists(QStringLiteral("fUse"), {TScriptValue(what)})).toString(),
                  QStringLiteral("error: Access to an object that was freed"))
            << what;
}

// A window's own script that runs its destroy event goes on to its end; the creator goes after.
TEST_F(SurfaceFormItemsTest, AWindowScriptRunningTheDestroyEventFinishesBeforeItsCreatorGoes)
{
    TZulFormCreator *other = show(QStringLiteral("t.other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ZulScriptValueOf(other->Interpreter()->RunFunctionIfExists(QStringLiteral("fEnd"))).toString(), QStringLiteral("abc"));
    EXPECT_EQ(APP->Forms.find(QStringLiteral("t.other")), nullptr);
    settle();
}
