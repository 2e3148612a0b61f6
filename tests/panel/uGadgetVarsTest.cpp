/*
 * Tests for TGadgetVar, which names a controller variable and optionally a room index, and for
 * TGadgetVarList, which owns such entries by position. Binding points an entry at a TTavixVar and,
 * when the entry has an index, writes that index into the variable's Index. Unbinding only clears
 * the pointer and leaves the variable as it was.
 */
#include "panel/uGadgetVars.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TTavixVar> RoomArray(const char* Name)
{
    // Index starts at 5, so an element left untouched can be told from a set one; the test below
    // expects GetAddress to be 0x100 plus 2 per element.
    auto V =
        std::make_unique<TTavixVar>(Name, 0x100, 2, 8, 0, scopeGlobal, typeInt, "", TVariant());
    V->Index = 5;
    return V;
}

} // namespace

TEST(GadgetVarTest, BindSetsTheElementOnlyForRoomEntries)
{
    struct Case
    {
        const char* Name;
        int32_t Index;
        int32_t WantElement;
    } Cases[] = {
        {"plain entry leaves the element", -1, 5},
        {"room 0", 0, 0},
        {"room 3", 3, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Var = RoomArray("room_temperature");
        // An index of -1 means no room: HasIndex is false and Bind leaves Index at 5, giving
        // address 0x10A, while room 3 gives 0x106.
        TGadgetVar G("room_temperature", C.Index);
        EXPECT_EQ(G.HasIndex(), C.Index >= 0);
        EXPECT_EQ(G.BoundVar, nullptr);
        G.Bind(Var.get());
        EXPECT_EQ(G.BoundVar, Var.get());
        EXPECT_EQ(Var->Index, C.WantElement);
        EXPECT_EQ(Var->GetAddress(), 0x100 + 2 * C.WantElement);
    }
}

TEST(GadgetVarTest, BindNullUnbindsAndLeavesTheOldVariable)
{
    auto Var = RoomArray("fc_speed");
    TGadgetVar G("fc_speed", 2);
    G.Bind(Var.get());
    // Binding null clears BoundVar but keeps the element 2 that the first bind wrote.
    G.Bind(nullptr);
    EXPECT_EQ(G.BoundVar, nullptr);
    EXPECT_EQ(Var->Index, 2);
}

TEST(GadgetVarListTest, AddressesEntriesByPosition)
{
    TGadgetVarList List;
    // Items returns null for any position outside 0 to Count - 1, including on an empty list.
    EXPECT_EQ(List.Items(0), nullptr);
    // Add answers the position the entry took.
    EXPECT_EQ(List.Add(std::make_unique<TGadgetVar>("daymin", -1)), 0);
    EXPECT_EQ(List.Add(std::make_unique<TGadgetVar>("room_light_0", 3)), 1);
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Items(0)->Name, "daymin");
    EXPECT_EQ(List.Items(1)->Index, 3);
    EXPECT_EQ(List.Items(-1), nullptr);
    EXPECT_EQ(List.Items(2), nullptr);
    EXPECT_EQ(List.Items(100), nullptr);

    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.Items(0), nullptr);
    // Clearing an empty list is allowed.
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
}

TEST(GadgetVarListTest, UnbindAllLeavesTheControllerVariables)
{
    TTavixVarList Allocation;
    Allocation.Add(RoomArray("room_enable"));
    Allocation.Add(RoomArray("daymin"));
    TGadgetVarList List;
    List.Add(std::make_unique<TGadgetVar>("room_enable", 1));
    List.Add(std::make_unique<TGadgetVar>("daymin", -1));
    // This entry is never bound, so UnbindAll must also cope with a BoundVar that is already null.
    List.Add(std::make_unique<TGadgetVar>("room_light_3", 1));
    List.Items(0)->Bind(Allocation.Items(0));
    List.Items(1)->Bind(Allocation.Items(1));

    List.UnbindAll();
    for (int I = 0; I < List.Count(); ++I)
        EXPECT_EQ(List.Items(I)->BoundVar, nullptr) << I;
    EXPECT_EQ(Allocation.Items(0)->Index, 1);
    // The daymin entry has no index, so its variable keeps the 5 from RoomArray.
    EXPECT_EQ(Allocation.Items(1)->Index, 5);
    EXPECT_EQ(List.Count(), 3);
    // Once unbound, the allocation list may go without leaving anything dangling.
    Allocation.Clear();
    // After the variables are freed, a second UnbindAll must not reach them through the cleared
    // pointers.
    List.UnbindAll();
    EXPECT_EQ(List.Items(0)->BoundVar, nullptr);
}
