#include "core/ZulClasses.h"

#include <gtest/gtest.h>

namespace {

// An item that counts how many of its kind are alive, to observe what a list frees.
struct Tracked
{
    explicit Tracked(int id = 0) : id(id) { ++alive; }
    ~Tracked() { --alive; }
    int id;
    static inline int alive = 0;
};

class ZulListTest : public ::testing::Test
{
protected:
    void SetUp() override { Tracked::alive = 0; }
};

TEST_F(ZulListTest, GetItemAnswersLastItemForMinusOneAndNullOutsideTheList)
{
    TZulList<Tracked> list;
    EXPECT_EQ(list.getItem(-1), nullptr);
    auto *a = new Tracked(1), *b = new Tracked(2), *c = new Tracked(3);
    list.Add("a", a);
    list.Add("b", b);
    list.Add("c", c);
    EXPECT_EQ(list.getItem(-1), c);
    EXPECT_EQ(list.getItem(0), a);
    EXPECT_EQ(list.getItem(3), nullptr);
    EXPECT_EQ(list.getItem(-2), nullptr);
    EXPECT_EQ(list.getItemName(3), QString());
    EXPECT_EQ(list.getItemByName("missing"), nullptr);
}

TEST_F(ZulListTest, NamesMatchWithoutRegardToCaseIncludingPolishLetters)
{
    TZulList<Tracked> list;
    list.Add("abc", new Tracked(1));
    list.Add("Abc", new Tracked(2));
    list.Add("ABC", new Tracked(3));
    list.Add(QStringLiteral("ŻÓŁW"), new Tracked(4));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf(QStringLiteral("aBC")), 0);
    EXPECT_TRUE(list.Exists(QStringLiteral("ABC")));
    EXPECT_EQ(list.getItemByName(QStringLiteral("żółw"))->id, 4);
}

TEST_F(ZulListTest, FindPicksHighestPriorityAndEarliestOnTie)
{
    TZulList<Tracked> list;
    list.Add("x", new Tracked(1), 0);
    list.Add("X", new Tracked(2), 5);
    list.Add("other", new Tracked(9), 99);
    list.Add("x", new Tracked(3), 5);
    list.Add("x", new Tracked(4), 3);

    struct Case { const char *what; Tracked *got; int expected; };
    const Case cases[] = {
        {"find", list.find("x"), 2},
        {"findPriority below 5", list.findPriority("x", 5), 4},
        {"findPriority below 1", list.findPriority("x", 1), 1},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.got, nullptr) << c.what;
        EXPECT_EQ(c.got->id, c.expected) << c.what;
    }
    EXPECT_EQ(list.findPriority("x", 0), nullptr);
    EXPECT_EQ(list.find("absent"), nullptr);
}

TEST_F(ZulListTest, SortedFindWalksOnWhilePriorityRises)
{
    TZulList<Tracked> list(true, true);
    list.Add("b", new Tracked(1), 7);
    list.Add("a", new Tracked(2), 2);   // after insertion: a(2)
    list.Add("a", new Tracked(3), 1);   // newest first: a(1), a(2)
    list.Add("a", new Tracked(4), 0);   // a(0), a(1), a(2)
    EXPECT_EQ(list.find("A")->id, 2);
    EXPECT_EQ(list.findPriority("a", 2)->id, 3);
    EXPECT_EQ(list.findPriority("a", 0), nullptr);
}

TEST_F(ZulListTest, IndexOfAndNextVisitTheRunOfExactlySpelledNames)
{
    TZulList<Tracked> list(false);
    Tracked t;
    for (const char *name : {"q", "r", "n", "n", "s", "n"})
        list.Add(name, &t);
    EXPECT_EQ(list.IndexOf("n"), 2);
    EXPECT_EQ(list.Next(-1, QString()), 3);
    EXPECT_EQ(list.Next(-1, QString()), -1);

    list.Add("N", &t);   // index 6
    EXPECT_EQ(list.IndexOf("n"), 2);
    EXPECT_EQ(list.Next(5, QString()), -1) << "the same name in other case ends the walk";

    EXPECT_EQ(list.IndexOf("absent"), -1);
    EXPECT_EQ(list.Next(-1, QString()), -1);
}

TEST_F(ZulListTest, RemoveDeletesOnlyTheFirstEntryOfTheName)
{
    TZulList<Tracked> list;
    list.Add("a", new Tracked(1));
    list.Add("b", new Tracked(2));
    list.Add("A", new Tracked(3));
    EXPECT_TRUE(list.Remove("a"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.getItemByName("a")->id, 3);
    EXPECT_EQ(Tracked::alive, 2) << "an owning list frees the removed item";
    EXPECT_FALSE(list.Remove("zzz"));
}

TEST_F(ZulListTest, LookupByObjectUsesIdentityAndNullFindsFirstEntryWithoutItem)
{
    TZulList<Tracked> list(false);
    Tracked a(1), b(2), stranger(3);
    list.Add("a", &a);
    list.AddObject(nullptr);
    list.AddObject(&b);
    list.AddObject(nullptr);
    EXPECT_EQ(list.IndexOf(&b), 2);
    EXPECT_EQ(list.IndexOf(static_cast<const Tracked *>(nullptr)), 1);
    EXPECT_FALSE(list.Delete(&stranger));
    EXPECT_FALSE(list.RemoveObject(&stranger));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf(QString()), 1) << "AddObject entries share the empty name";
    EXPECT_TRUE(list.ExistsExt(&a));
    EXPECT_EQ(list.IndexOfExt(&b)->APriority, 0);
}

TEST_F(ZulListTest, OwningListFreesItemsButNotReplacedOnes)
{
    Tracked *replaced = nullptr;
    {
        TZulList<Tracked> owning;
        replaced = new Tracked(1);
        owning.Add("a", replaced);
        owning.Add("b", new Tracked(2));
        owning.setItem(0, new Tracked(3));
        EXPECT_EQ(Tracked::alive, 3);
        owning.Clear();
        EXPECT_EQ(Tracked::alive, 1) << "Clear frees the items the list holds";
        owning.Add("c", new Tracked(4));
    }
    EXPECT_EQ(Tracked::alive, 1) << "destruction frees the rest; the replaced item stays alive";
    delete replaced;

    Tracked kept(5);
    {
        TZulList<Tracked> borrowing(false);
        borrowing.Add("k", &kept);
        borrowing.Clear();
    }
    EXPECT_EQ(Tracked::alive, 1);
}

TEST_F(ZulListTest, SetItemByNameReplacesOrAppends)
{
    TZulList<Tracked> list(false);
    Tracked a(1), b(2), c(3);
    list.Add("a", &a, 4);
    list.setItemByName("A", &b);
    list.setItemByName("new", &c);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.getItem(0), &b);
    EXPECT_EQ(list.getItemName(1), QString("new"));
    EXPECT_EQ(list.findExt("new")->APriority, 0);
}

TEST_F(ZulListTest, SortedListPutsNewestFirstAndRefusesRenaming)
{
    TZulList<Tracked> list(false, true);
    Tracked b(1), a1(2), a2(3);
    list.Add("B", &b);
    list.Add("A", &a1);
    EXPECT_EQ(list.Add("a", &a2), 0);
    EXPECT_EQ(list.getItem(0), &a2);
    EXPECT_EQ(list.getItem(1), &a1);
    EXPECT_EQ(list.getItem(2), &b);
    EXPECT_THROW(list.setItemName(1, "Z"), ZulError);
    EXPECT_EQ(list.getItemName(0), QString("a"));
    EXPECT_EQ(list.getItemName(1), QString("A"));
    EXPECT_EQ(list.getItemName(2), QString("B"));
}

TEST_F(ZulListTest, SwitchingSortingOnSortsExistingEntries)
{
    TZulList<Tracked> list(false);
    Tracked t;
    for (const char *name : {"c", "A", "b"})
        list.Add(name, &t);
    list.setSorted(true);
    EXPECT_EQ(list.getItemName(0), QString("A"));
    EXPECT_EQ(list.getItemName(2), QString("c"));
    EXPECT_EQ(list.IndexOf("B"), 1);
    list.setSorted(false);
    list.Add("a", &t);
    EXPECT_EQ(list.getItemName(3), QString("a"));
}

TEST_F(ZulListTest, MissingListAnswersNeutralResults)
{
    TZulListRef<Tracked> none(nullptr);
    Tracked t;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Add("a", &t), -1);
    EXPECT_EQ(none.AddObject(&t), -1);
    EXPECT_EQ(none.IndexOf("a"), -1);
    EXPECT_EQ(none.Next(0, "a"), -1);
    EXPECT_EQ(none.getItem(-1), nullptr);
    EXPECT_EQ(none.find("a"), nullptr);
    EXPECT_EQ(none.AddExt("a", &t), nullptr);
    EXPECT_FALSE(none.Exists("a"));
    EXPECT_FALSE(none.Delete(0));
    EXPECT_FALSE(none.Sorted());
    EXPECT_EQ(none.getItemName(0), QString());

    TZulList<Tracked> real(false);
    TZulListRef<Tracked> ref(&real);
    EXPECT_EQ(ref.Add("a", &t), 0);
    EXPECT_EQ(real.Count(), 1);
}

TEST(ZulStringList, KeepsOrderAndObjectsAndFindsWithoutRegardToCase)
{
    TStringList list;
    TObject object;
    list.Add("Alpha");
    list.AddObject("beta", &object);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf("BETA"), 1);
    EXPECT_EQ(list.Objects(1), &object);
    EXPECT_EQ(list.Objects(5), nullptr);
    EXPECT_EQ(list.ToStringList(), QStringList({"Alpha", "beta"}));
}

} // namespace
