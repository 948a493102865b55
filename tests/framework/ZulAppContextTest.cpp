// Windows built from a definition with a small context of the test's own in place of the
// application base object, and with none.
#include "framework/ZulAppContext.h"

#include "core/ZulXMLReader.h"
#include "framework/ZulFiles.h"
#include "framework/forms/ZulForms.h"
#include "script/ZulScriptValue.h"
#include "tests/framework/ZulTestApp.h"

#include <QLabel>

namespace {

// Replaces "{@shop}", keeps elements without only="pos", and records the windows that went.
class ShopContext : public IZulAppContext
{
public:
    QString S2Vis(const QString &lCaption, TObject *) const override
    {
        return QString(lCaption).replace(QStringLiteral("{@shop}"), QStringLiteral("Sklep 7"));
    }
    QString TTL(const QString &lString) const override { return lString; }
    TZulLang *Lang() const override { return nullptr; }
    QWidget *HomeForm() const override { return nullptr; }
    bool testXMLNode(IXMLNode *E, TQamDatabase *) const override
    {
        return E->getAttrS(QStringLiteral("only")) != QLatin1String("pos");
    }
    void FormDestroyed(TZulFormCreator *lCreator) override { destroyed.push_back(lCreator); }
    TZulFiles *Preloader() const override { return nullptr; }
    TZulPages *Pages() const override { return nullptr; }
    void setPages(TZulPages *) override {}
    QSystemTrayIcon *TrayIcon() const override { return nullptr; }
    void setTrayIcon(QSystemTrayIcon *, bool) override {}
    void RestoreApp() override {}
    void ApplicationMinimize() override {}
    void APPTerminate() override {}
    void ShowMessage(const QString &) override {}
    void ShowMessageError(const QString &) override {}
    void ShowDebugErrorExt(const QString &, const QString &, const QString &, bool) override {}
    TZulBaseApp *MainApp() const override { return nullptr; }
    const TPATHS &Paths() const override { return paths; }
    TScriptValue ScriptObject() override { return TScriptValue::nil(); }

    TPATHS paths;
    std::vector<TZulFormCreator *> destroyed;
};

class AppContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fDocument.LoadFromCode(QStringLiteral(R"(<form name="till" caption="Kasa {@shop}">
<label name="shop" caption="{@shop}"/><label name="pos" caption="Terminal" only="pos"/></form>)"));
        fDocument.setActive(true);
        fInfo.Name = QStringLiteral("till");
        fInfo.E = fDocument.DocumentElement();
    }
    void TearDown() override { ZulSetAppContext(nullptr); }

    // A creator of a window of its own, built.
    std::unique_ptr<TZulFormCreator> build()
    {
        auto creator = std::make_unique<TZulFormCreator>(&fInfo, fInfo.E, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr);
        creator->CreateForm(true);
        return creator;
    }

    static QString labelText(TZulFormCreator &lCreator, const QString &lName)
    {
        auto *label = qobject_cast<QLabel *>(lCreator.FindFieldControl(lName));
        return label ? label->text() : QStringLiteral("(none)");
    }

    TXMLDocument fDocument;
    TZulFormInfo fInfo;
};

} // namespace

TEST_F(AppContextTest, AWindowTakesTextsAndConditionsFromTheContextAndReportsItsEnd)
{
    ShopContext context;
    ZulSetAppContext(&context);
    std::unique_ptr<TZulFormCreator> creator = build();
    EXPECT_EQ(creator->Form()->windowTitle(), QStringLiteral("Kasa Sklep 7"));
    EXPECT_EQ(labelText(*creator, QStringLiteral("shop")), QStringLiteral("Sklep 7"));
    EXPECT_EQ(creator->FindField(QStringLiteral("pos")), nullptr);

    delete creator->Form();
    ASSERT_EQ(context.destroyed.size(), 1u);
    EXPECT_EQ(context.destroyed[0], creator.get());
}

TEST_F(AppContextTest, WithoutAnyContextAWindowIsBuiltAsItsDefinitionStands)
{
    std::unique_ptr<TZulFormCreator> creator = build();
    EXPECT_EQ(creator->Form()->windowTitle(), QStringLiteral("Kasa {@shop}"));
    EXPECT_EQ(labelText(*creator, QStringLiteral("shop")), QStringLiteral("{@shop}"));
    EXPECT_EQ(labelText(*creator, QStringLiteral("pos")), QStringLiteral("Terminal"));
}
