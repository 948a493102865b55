// The HTML panel of a window built from a small definition, offscreen: the element tree its
// scripts read and change, clicks on any element and on links, fields the user types into,
// and the HTML label.
#include "framework/ZulApp.h"
#include "framework/forms/ZulForms.h"
#include "framework/html/ZulHtmlLabel.h"
#include "framework/html/ZulHtmlPanel.h"
#include "framework/script/ZulPascal.h"
#include "tests/framework/ZulTestApp.h"
#include "tests/framework/ZulScriptMessageSink.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class SurfaceHtmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZulTest::StartedApp::Options options;
        QBuffer logo;
        logo.open(QIODevice::WriteOnly);
        QImage(40, 30, QImage::Format_RGB32).save(&logo, "PNG");
        options.files.push_back({QStringLiteral("modules/t/logo.png"), logo.data()});
        options.files.push_back({QStringLiteral("modules/t/t.xml"), R"(<module name="t"><forms>
<form name="h" width="500" height="400"><script><![CDATA[
var Seen, Ran, Url: string;
function fOnHTMLElementClick(Element: TElement): string; begin Seen := Seen + Element.TagName + '#' + Element.Id + ';'; end;
procedure F(Element: TElement; Name: string); begin Ran := Ran + Name + ':' + Element.Id + ';'; end;
function fOnHTMLURLClick(Element: TElement; Href: string): string; begin Url := Element.Id + '=' + Href; Result := ''; end;
function fSeen: string; begin Result := Seen + '|' + Ran + '|' + Url; end;
procedure Swap(Element: TElement; Name: string);
begin
  Home.SetValue('page', '<p id="nowy">nowy</p>');
  Ran := THtPanel(Home.FindFieldControl('page')).Doc.QuerySelector('p').Id;
end;
]]></script><html name="page"><![CDATA[<p id="a">Suma: <b>12</b> &amp; więcej</p><br></div>
<input id="i" name="q" value="1" type="checkbox" checked><textarea id="t">stary</textarea>
<a href="https://example.com/x" id="l">pokaż</a>
<div id="pay" onclick="pascal:F" style="width:200px; height:40px">Zapłać <b id="inner">teraz</b></div>
<input id="kwota" value="0"><input type="button" id="swap" value="Zmień" onclick="pascal:Swap"><img id="logo" src="logo.png"><img id="far" src="http://127.0.0.1:1/logo.png">]]></html>
<labelhtml name="lh" text="x"/></form>
</forms></module>)"});
        fApp = std::make_unique<ZulTest::StartedApp>(options);
        fCreator = APP->FindFormCreator(APP->ShowFormByName(nullptr, QStringLiteral("t.h"), nullptr, nullptr, nullptr, 0, QString()));
        ASSERT_NE(fCreator, nullptr);
        fPanel = dynamic_cast<TZulHtmlPanel *>(fCreator->FindFieldControl(QStringLiteral("page")));
        ASSERT_NE(fPanel, nullptr);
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
    QString call(const QString &lFunction) { return ZulScriptValueOf(fScript->RunFunctionIfExists(lFunction)).toString(); }
    QString seen() { return ZulScriptValueOf(fCreator->Interpreter()->RunFunctionIfExists(QStringLiteral("fSeen"))).toString(); }
    TZulHtmlElement *byId(const char *lId) const
    {
        return fPanel->Document()->getElementById(QString::fromLatin1(lId));
    }
    void click(const char *lId)
    {
        const QRect box = fPanel->BoxOf(byId(lId));
        ASSERT_FALSE(box.isEmpty()) << lId;
        QTest::mouseClick(fPanel->viewport(), Qt::LeftButton, {}, box.center());
    }

    std::unique_ptr<ZulTest::StartedApp> fApp;
    TZulFormCreator *fCreator = nullptr;
    TZulHtmlPanel *fPanel = nullptr;
    std::unique_ptr<TZulPascal> fScript;
    QStringList fMessages;
    ZulTest::ScriptMessageSink fSink{fMessages};
};

} // namespace

TEST_F(SurfaceHtmlTest, ScriptsReadAndChangeThePanelsElementsAndTheirFields)
{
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
  I.Checked := False; T.Value := 'nowy <x>';
end;
function fSelect: string;
var All: Variant;
begin
  All := D.QuerySelectorAll('p, b');
  Result := I2S(VarArrayHighBound(All, 1) + 1) + '|' + D.QuerySelector('div > b').Id + '|' + E.QuerySelector('b').OuterHTML;
end;
function fUseOld: string;
begin
  try Result := E.InnerText; except on Ex: Exception do Result := Ex.Message; end;
end;
begin P := Home.FindFieldControl('page'); Result := P is THtPanel; end.)")),
              QStringLiteral("True"));
    EXPECT_EQ(call(QStringLiteral("fRead")), QStringLiteral("p|Suma: 12 & więcej|<b>12</b>|a|10|br"))
        << fMessages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(call(QStringLiteral("fFields")), QStringLiteral("True|q=1|True|stary"));
    // The fields show what the script set.
    fPanel->Relayout();
    auto *check = dynamic_cast<QCheckBox *>(fPanel->FieldWidget(byId("i")));
    auto *area = dynamic_cast<QPlainTextEdit *>(fPanel->FieldWidget(byId("t")));
    ASSERT_TRUE(check && area);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(area->toPlainText(), QStringLiteral("nowy <x>"));
    EXPECT_EQ(fPanel->BoxOf(byId("t")), area->geometry());
    EXPECT_EQ(call(QStringLiteral("fSelect")), QStringLiteral("3|inner|<b>12</b>")) << fMessages.join(QLatin1Char('|')).toStdString();
    // A new text drops the elements of the old one.
    fCreator->SetValue(QStringLiteral("page"), QStringLiteral("<p id=\"a\">inny</p>"));
    EXPECT_EQ(call(QStringLiteral("fUseOld")), QStringLiteral("Access to an object that was freed"));
}

// A click on the div runs the function its onclick names, also through the text inside it;
// fOnHTMLElementClick gets the element clicked.
TEST_F(SurfaceHtmlTest, AClickOnAnyElementReachesTheScript)
{
    click("pay");
    click("inner");
    EXPECT_EQ(seen(), QStringLiteral("div#pay;b#inner;|F:pay;F:pay;|")) << fMessages.join(QLatin1Char('|')).toStdString();
    // A link: the element click, then fOnHTMLURLClick, whose empty answer keeps it closed.
    click("l");
    EXPECT_EQ(seen(), QStringLiteral("div#pay;b#inner;a#l;|F:pay;F:pay;|l=https://example.com/x"));
}

TEST_F(SurfaceHtmlTest, ElementEventsFireAndChangesAreLaidOutAtOnce)
{
    EXPECT_EQ(load(QStringLiteral(R"(var D: THtDocument; Log: string;
procedure Clicked(Sender: TObject); begin Log := Log + 'click:' + TElement(Sender).Id + ';'; end;
procedure Changed(Sender: TObject); begin Log := Log + 'change:' + TInputElement(Sender).Value + ';'; end;
function fLog: string; begin Result := Log; end;
procedure fGrow; begin D.GetElementById('pay').SetAttribute('style', 'width:300px; height:80px'); end;
begin
  D := THtPanel(Home.FindFieldControl('page')).Doc;
  D.GetElementById('pay').OnClick := @Clicked;
  D.Body.OnClick := @Clicked;
  TInputElement(D.GetElementById('kwota')).OnChange := @Changed;
  Result := 'ok';
end.)")),
              QStringLiteral("ok"))
        << fMessages.join(QLatin1Char('|')).toStdString();
    click("inner");
    EXPECT_EQ(call(QStringLiteral("fLog")), QStringLiteral("click:pay;click:;"));

    // What the user types reaches the element and the script.
    auto *edit = dynamic_cast<QLineEdit *>(fPanel->FieldWidget(byId("kwota")));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("12"));
    EXPECT_EQ(byId("kwota")->Value(), QStringLiteral("012"));
    EXPECT_TRUE(call(QStringLiteral("fLog")).endsWith(QLatin1String("change:01;change:012;")));

    call(QStringLiteral("fGrow"));
    QCoreApplication::processEvents();
    EXPECT_EQ(fPanel->BoxOf(byId("pay")).size(), QSize(300, 80));
}

TEST_F(SurfaceHtmlTest, TheHtmlLabelShowsItsMarkupDrawnByTheEngine)
{
    auto *label = dynamic_cast<TZulHtmlLabel *>(fCreator->FindFieldControl(QStringLiteral("lh")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(load(QStringLiteral("var L: THtLabel; begin L := Home.FindFieldControl('lh');"
                                  " L.HTML := '<b>gruby</b>'; Result := L.Caption + '|' + L.HTML; end.")),
              QStringLiteral("<b>gruby</b>|<b>gruby</b>"));
    const int oneLine = label->heightForWidth(400);
    label->setText(QStringLiteral("<p style=\"margin:0\">jeden</p><p style=\"margin:0\">dwa</p>"));
    EXPECT_GT(label->heightForWidth(400), oneLine);
}

// A script that sets a label's or a panel's text over a bound, the layout work's included,
// gets the reason as its error; the control keeps the text it showed.
TEST_F(SurfaceHtmlTest, AScriptSettingAnHtmlTextOverABoundGetsTheReasonAndTheControlKeepsItsText)
{
    auto *label = dynamic_cast<TZulHtmlLabel *>(fCreator->FindFieldControl(QStringLiteral("lh")));
    ASSERT_NE(label, nullptr);
    const QString deep = QStringLiteral("The HTML document nests elements more than 50 deep");
    const QString costly = QStringLiteral(
        "The HTML document nests floats, inline blocks and tables too deep for its size to be laid out here");
    const QString shown = fPanel->Html();
    const struct
    {
        const char *control;
        const char *text;
        int times;
        QString why;
    } cases[] = {
        {"THtLabel(Home.FindFieldControl('lh'))", "<div>x", 60, deep},
        {"THtLabel(Home.FindFieldControl('lh'))", "<div style=\"float:left\">x", 20, costly},
        {"THtPanel(Home.FindFieldControl('page'))", "<div>x", 60, deep},
        {"THtPanel(Home.FindFieldControl('page'))", "<div style=\"float:left\">x", 20, costly},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.text);
        EXPECT_EQ(load(QStringLiteral("var i: Integer; s, r: string; begin for i := 1 to %3 do s := s + '%1';"
                                      " try %2.HTML := s; r := 'set'; except on E: Exception do r := E.Message; end;"
                                      " Result := r + '|' + %2.HTML; end.")
                           .arg(QString::fromUtf8(c.text), QString::fromLatin1(c.control))
                           .arg(c.times)),
                  c.why + QLatin1Char('|') + (QString::fromLatin1(c.control).startsWith(QLatin1String("THtLabel")) ? QStringLiteral("x") : shown));
        EXPECT_EQ(label->Refusal(), QString());
        EXPECT_EQ(fPanel->Refusal(), QString());
    }
    EXPECT_EQ(fPanel->Html(), shown);
    EXPECT_NE(byId("pay"), nullptr);
}

// Images come from the definition's folder; an address on the network is not fetched.
TEST_F(SurfaceHtmlTest, PanelsAndLabelsShowImagesOfLocalFilesOnly)
{
    EXPECT_EQ(fPanel->BoxOf(byId("logo")).size(), QSize(40, 30));
    EXPECT_EQ(fPanel->BoxOf(byId("far")).size(), QSize(0, 0));
    auto *label = dynamic_cast<TZulHtmlLabel *>(fCreator->FindFieldControl(QStringLiteral("lh")));
    ASSERT_NE(label, nullptr);
    label->setText(QStringLiteral("<img src=\"logo.png\">"));
    EXPECT_GE(label->heightForWidth(200), 30);
}

// A field's button whose script replaces the panel's text: the button lives until its click ends.
TEST_F(SurfaceHtmlTest, AButtonFieldRunsItsFunctionAndMayReplaceThePanelsText)
{
    auto *button = dynamic_cast<QPushButton *>(fPanel->FieldWidget(byId("swap")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Zmień"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_NE(byId("nowy"), nullptr);
    EXPECT_TRUE(seen().contains(QLatin1String("|nowy|"))) << seen().toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fPanel->viewport()->findChildren<QPushButton *>().isEmpty());
}
