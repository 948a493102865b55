// The HTML classes scripts reach on a window built from a small definition, offscreen: the
// panel's document and elements, the fields of its text, the HTML label, and the element a
// link click hands to the window's script.
#include "framework/ZulApp.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulHtmlDocument.h"
#include "framework/script/ZulPascal.h"
#include "tests/framework/ZulTestApp.h"
#include "tests/framework/ZulScriptMessageSink.h"

#include <QTextBrowser>
#include <QUrl>

namespace {

class SurfaceHtmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZulTest::StartedApp::Options options;
        options.files.push_back({QStringLiteral("modules/t/t.xml"), R"(<module name="t"><forms>
<form name="h" width="500" height="400"><script><![CDATA[
var Seen: string;
function fOnHTMLElementClick(Element: TElement): string; begin Seen := Element.Id + ':' + Element.InnerText; end;
function fSeen: string; begin Result := Seen; end;
]]></script><html name="page"><![CDATA[<p id="a">Suma: <b>12</b> &amp; więcej</p><br></div>
<input id="i" name="q" value="1" type="checkbox" checked><textarea id="t">stary</textarea>
<a href="pascal:fShow" id="l">pokaż</a>]]></html><labelhtml name="lh" text="x"/></form>
</forms></module>)"});
        fApp = std::make_unique<ZulTest::StartedApp>(options);
        fCreator = APP->FindFormCreator(APP->ShowFormByName(nullptr, QStringLiteral("t.h"), nullptr, nullptr, nullptr, 0, QString()));
    }
    void TearDown() override
    {
        fScript.reset();
        fApp.reset();
    }

    // Loads lCode into an interpreter of the window's creator (kept for later calls); the main block's Result.
    QString load(const QString &lCode)
    {
        fScript = std::make_unique<TZulPascal>(fCreator, nullptr, nullptr, APP->MainApp());
        fScript->setUsePrecompile(false);
        EXPECT_TRUE(fScript->LoadFromCode(lCode, QString()));
        static_cast<void>(fScript->CompileAndRun(true)); // a failing script shows its box
        return fScript->LastResult().toString();
    }
    QString call(const QString &lFunction) { return fScript->RunFunctionIfExists(lFunction).toString(); }

    std::unique_ptr<ZulTest::StartedApp> fApp;
    TZulFormCreator *fCreator = nullptr;
    std::unique_ptr<TZulPascal> fScript;
    QStringList fMessages;
    ZulTest::ScriptMessageSink fSink{fMessages};
};

} // namespace

TEST_F(SurfaceHtmlTest, ScriptsReadAndChangeThePanelsElementsAndTheirFields)
{
    ASSERT_NE(fCreator, nullptr);
    auto *panel = dynamic_cast<QTextBrowser *>(fCreator->FindFieldControl(QStringLiteral("page")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(load(QStringLiteral(R"(var P: THtPanel; D: THtDocument; E: TElement;
function fRead: string;
begin
  D := P.Doc; E := D.GetElementById('a');
  Result := E.TagName + '|' + E.InnerText + '|' + E.Children[0].OuterHTML + '|' + E.Children[0].ParentElement.Id;
  Result := Result + '|' + I2S(D.Body.ChildCount) + '|' + D.Body.Children[1].TagName;
end;
function fFields: string;
var I, T: Variant;
begin
  I := D.GetElementById('i'); T := D.GetElementById('t');
  Result := BoolToStr((I is TInputElement) and (T is TTextAreaElement) and (I is TBaseInputElement), True);
  Result := Result + '|' + I.Name + '=' + I.Value + '|' + BoolToStr(I.Checked, True) + '|' + T.Value;
  I.Checked := False; I.Value := '2'; T.Value := 'nowy <x>';
end;
function fUseOld: string;
begin
  try Result := E.InnerText; except on Ex: Exception do Result := Ex.Message; end;
end;
begin P := Home.FindFieldControl('page'); Result := P is THtPanel; end.)")),
              QStringLiteral("True"));
    EXPECT_EQ(call(QStringLiteral("fRead")), QStringLiteral("p|Suma: 12 & więcej|<b>12</b>|a|5|br"))
        << fMessages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(call(QStringLiteral("fFields")), QStringLiteral("True|q=1|True|stary"));
    // Changes are written back to the panel's text and shown.
    const QString html = ZulPanelHtml(panel);
    EXPECT_TRUE(html.contains(QStringLiteral("<input id=\"i\" name=\"q\" value=\"2\" type=\"checkbox\">"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<textarea id=\"t\">nowy &lt;x&gt;</textarea>"))) << html.toStdString();
    EXPECT_TRUE(panel->toPlainText().contains(QStringLiteral("Suma: 12 & więcej")));
    // A new text drops the elements of the old one.
    fCreator->SetValue(QStringLiteral("page"), QStringLiteral("<p id=\"a\">inny</p>"));
    EXPECT_EQ(call(QStringLiteral("fUseOld")), QStringLiteral("Access to an object that was freed"));
}

TEST_F(SurfaceHtmlTest, ALinkClickHandsTheLinkElementAndTheHtmlLabelTakesMarkup)
{
    ASSERT_NE(fCreator, nullptr);
    auto *panel = dynamic_cast<QTextBrowser *>(fCreator->FindFieldControl(QStringLiteral("page")));
    ASSERT_NE(panel, nullptr);
    Q_EMIT panel->anchorClicked(QUrl(QStringLiteral("pascal:fShow")));
    EXPECT_EQ(fCreator->Interpreter()->RunFunctionIfExists(QStringLiteral("fSeen")).toString(), QStringLiteral("l:pokaż"));
    EXPECT_EQ(load(QStringLiteral("var L: THtLabel; begin L := Home.FindFieldControl('lh');"
                                  " L.HTML := '<b>gruby</b>'; Result := L.Caption + '|' + L.HTML; end.")),
              QStringLiteral("<b>gruby</b>|<b>gruby</b>"));
}
