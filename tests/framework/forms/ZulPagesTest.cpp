// The page control and the big label in windows built by the real registry, offscreen with
// the fixed test font.
#include "framework/forms/ZulPages.h"

#include "core/ZulError.h"
#include "framework/ZulApp.h"
#include "framework/ZulFiles.h"
#include "framework/forms/ZulForms.h"
#include "framework/script/ZulPascal.h"
#include "tests/framework/ZulTestApp.h"

namespace {

class PagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZulTest::StartedApp::Options options;
        options.files.push_back({QStringLiteral("modules/t/t.xml"), R"(<module name="t"><forms>
<form name="mp" width="500" height="400"><multipage name="pages" form="t.page" width="400" height="300"/></form>
<form name="mp2"><multipage name="pages"/></form>
<form name="page"><script><![CDATA[
function fOnFormCloseQuery: Boolean; begin Result := Home.GetValue('allow', '') = '1'; end;
]]></script><edit name="allow"/></form>
<form name="big" width="300" height="200"><biglabel name="bl" width="200" height="60"/></form>
</forms></module>)"});
        fApp = std::make_unique<ZulTest::StartedApp>(options);
    }
    void TearDown() override { fApp.reset(); }

    static TZulFormCreator *show(const QString &lName)
    {
        QWidget *form = APP->ShowFormByName(nullptr, lName, nullptr, nullptr, nullptr, 0, QString());
        return APP->FindFormCreator(form);
    }

    // The window a page built.
    static TZulFormCreator *creatorOf(const TZulPage *lPage)
    {
        return static_cast<TZulFormCreator *>(lPage->FormCreator());
    }

    std::unique_ptr<ZulTest::StartedApp> fApp;
};

} // namespace

TEST_F(PagesTest, PagesOfOneTitleAreTwoPagesEachWithItsOwnFormAndCloseOnlyWhenTheirFormAllows)
{
    TZulFormCreator *creator = show(QStringLiteral("t.mp"));
    ASSERT_NE(creator, nullptr);
    TZulPages *pages = APP->Pages();
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(pages->closePage());
    TZulPage *first = pages->addPage(QStringLiteral("Zamówienie"));
    TZulPage *second = pages->addPage(QStringLiteral("Zamówienie"));
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Zamówienie"));
    ASSERT_TRUE(first->FormCreator() && second->FormCreator());
    EXPECT_NE(creatorOf(first)->Interpreter(), creatorOf(second)->Interpreter());
    EXPECT_NE(creatorOf(first)->FindFieldControl(QStringLiteral("allow")), nullptr);
    // Each page shows its own form in its frame, the frame filling the page.
    const auto shows = [](TZulPage *lPage) {
        auto *control = qobject_cast<QWidget *>(creatorOf(lPage)->FindFieldControl(QStringLiteral("allow")));
        return control && lPage->Frame()->isAncestorOf(control) && control->isVisible() && control->width() > 0
               && lPage->Frame()->size() == lPage->size();
    };
    EXPECT_TRUE(shows(second));
    pages->setCurrentIndex(0);
    EXPECT_TRUE(shows(first));
    pages->setCurrentIndex(1);

    // The active page is the second; its form refuses to close.
    EXPECT_FALSE(pages->closePage());
    EXPECT_EQ(pages->count(), 2);
    creatorOf(second)->SetValue(QStringLiteral("allow"), QStringLiteral("1"));
    EXPECT_TRUE(pages->closePage());
    EXPECT_EQ(pages->count(), 1);
    ZulTest::Spin(1);
    EXPECT_EQ(pages->Page(0), first);
    EXPECT_TRUE(shows(first));
}

TEST_F(PagesTest, OneMultipageAtATimeAndANewOneOnceTheFirstWindowWent)
{
    TZulFormCreator *creator = show(QStringLiteral("t.mp"));
    ASSERT_NE(creator, nullptr);
    try {
        APP->CreateOrReuseForm(nullptr, APP->Preloader()->Forms().find(QStringLiteral("t.mp2")), false, nullptr,
                               nullptr, nullptr, 0, nullptr, false, QString());
        ADD_FAILURE() << "a second multipage was built";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tylko jedna instancja zakładki MultiPage jest możliwa!"));
    }
    APP->Pages()->addPage(QStringLiteral("A"));
    creator->Close();
    ZulTest::Spin(10);
    EXPECT_EQ(APP->Pages(), nullptr);
    EXPECT_NE(show(QStringLiteral("t.mp2")), nullptr);
    EXPECT_NE(APP->Pages(), nullptr);
}

TEST_F(PagesTest, TheBigLabelShowsItsTextBoldTenPixelsFromTheLeftAndCentred)
{
    TZulFormCreator *creator = show(QStringLiteral("t.big"));
    ASSERT_NE(creator, nullptr);
    auto *big = dynamic_cast<TZulLabel *>(creator->FindFieldControl(QStringLiteral("bl")));
    ASSERT_NE(big, nullptr);
    TZulFormItemBase::setPropertyS(big, QStringLiteral("Caption"), QStringLiteral("Suma: 12,50"));
    EXPECT_EQ(big->Text(), QStringLiteral("Suma: 12,50"));
    EXPECT_EQ(TZulFormItemBase::getPropertyS(big, QStringLiteral("Caption")), QStringLiteral("Suma: 12,50"));
    // Text is the same line of text as Caption, both ways.
    EXPECT_EQ(TZulFormItemBase::getPropertyS(big, QStringLiteral("Text")), QStringLiteral("Suma: 12,50"));
    TZulFormItemBase::setPropertyS(big, QStringLiteral("Text"), QStringLiteral("Razem"));
    EXPECT_EQ(TZulFormItemBase::getPropertyS(big, QStringLiteral("Caption")), QStringLiteral("Razem"));
    TZulFormItemBase::setPropertyS(big, QStringLiteral("Caption"), QStringLiteral("Suma: 12,50"));
    EXPECT_EQ(big->mLabel()->geometry(), QRect(10, 0, 190, 60));
    EXPECT_EQ(big->mLabel()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_TRUE(big->mLabel()->font().bold());
    EXPECT_EQ(big->mLabel()->font().pointSize(), 18);
    // A value does not reach a big label.
    creator->SetValue(QStringLiteral("bl"), QStringLiteral("x"));
    EXPECT_EQ(big->Text(), QStringLiteral("Suma: 12,50"));
}
