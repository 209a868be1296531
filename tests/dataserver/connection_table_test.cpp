#include "dataserver/connection_table.h"

#include <gtest/gtest.h>

namespace dataserver {
namespace {

using namespace std::chrono_literals;
using Admission = ConnectionTable::Admission;

// Handles are only compared: the addresses of these stand in for the library's connections.
int a1, a2, b1, c1;
const ConnectionTable::Clock::time_point t0{};

ConnectionTable Table() {
    ConnectionTable::Limits limits;
    limits.total = 3;
    limits.perAddress = 2;
    limits.evictionGrace = 1s;
    return ConnectionTable(limits);
}

TEST(DataServerConnectionTable, LimitsRefuseUntilAConnectionHasWaitedTheGrace) {
    ConnectionTable table = Table();
    int victim = -1;
    ASSERT_EQ(table.Admit("A", t0, victim), Admission::kAdmitted);
    table.Opened(&a1, 11, "A", t0);
    ASSERT_EQ(table.Admit("A", t0 + 100ms, victim), Admission::kAdmitted);
    table.Opened(&a2, 12, "A", t0 + 100ms);

    EXPECT_EQ(table.Admit("A", t0 + 500ms, victim), Admission::kOverAddress);
    EXPECT_EQ(victim, -1);
    ASSERT_EQ(table.Admit("B", t0 + 500ms, victim), Admission::kAdmitted);
    table.Opened(&b1, 21, "B", t0 + 500ms);
    EXPECT_EQ(table.Admit("C", t0 + 900ms, victim), Admission::kOverTotal);

    // The longest waiting of all makes room once it has waited the grace.
    EXPECT_EQ(table.Admit("C", t0 + 1s, victim), Admission::kAdmittedInPlaceOfAWaitingOne);
    EXPECT_EQ(victim, 11);
    EXPECT_EQ(table.Active(), 2u);
    EXPECT_EQ(table.Open(), 3u);  // the cut one closes soon
    table.Opened(&c1, 31, "C", t0 + 1s);
    table.Closed(&a1);
    EXPECT_EQ(table.Active(), 3u);
    EXPECT_EQ(table.Open(), 3u);
}

TEST(DataServerConnectionTable, AtTheAddressLimitOnlyOneOfThatAddressMakesRoom) {
    ConnectionTable table = Table();
    int victim = -1;
    table.Opened(&b1, 21, "B", t0);  // waited longest of all, but of another address
    table.Opened(&a1, 11, "A", t0 + 100ms);
    table.Opened(&a2, 12, "A", t0 + 200ms);
    table.RequestBegan(&a1);  // being answered: never a victim
    EXPECT_EQ(table.Admit("A", t0 + 5s, victim), Admission::kAdmittedInPlaceOfAWaitingOne);
    EXPECT_EQ(victim, 12);
    // a1's answer has gone: it waits again from then, and the grace counts from there.
    table.RequestEnded(&a1, t0 + 5s);
    table.Opened(&c1, 13, "A", t0 + 5s);
    EXPECT_EQ(table.Admit("A", t0 + 5500ms, victim), Admission::kOverAddress);
}

TEST(DataServerConnectionTable, DeadlineCutsWaitingConnectionsOldestFirstAndOnlyOnce) {
    ConnectionTable table = Table();
    table.Opened(&a1, 11, "A", t0);
    table.Opened(&a2, 12, "A", t0 + 1s);
    table.Opened(&b1, 21, "B", t0 + 2s);
    table.RequestBegan(&b1);
    std::vector<int> cut;
    table.CutOverdue(t0 + 4500ms, 5s, cut);
    EXPECT_TRUE(cut.empty());
    table.CutOverdue(t0 + 6s, 5s, cut);
    EXPECT_EQ(cut, std::vector<int>({11, 12}));
    cut.clear();
    table.CutOverdue(t0 + 60s, 5s, cut);  // b1 is being answered; the others are cut already
    EXPECT_TRUE(cut.empty());
    EXPECT_EQ(table.Active(), 1u);
    table.Closed(&a1);
    table.Closed(&a2);
    table.Closed(&b1);
    EXPECT_EQ(table.Active(), 0u);
    EXPECT_EQ(table.Open(), 0u);
}

}  // namespace
}  // namespace dataserver
