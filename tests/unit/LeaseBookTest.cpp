// A station's leases: the space's order, the state file, and the rule that hands serials to writes, proven
// against crashes at every moment of a run of writes.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "model/ModelTable.h"
#include "station/LeaseBook.h"
#include "tests/support/FailingFiles.h"
#include "tests/support/TempDirectory.h"

namespace {

constexpr char StoreA[] = "6f1c2b0e-0d7a-4c1e-9a53-2f8d1e6b7c01";
constexpr char StoreB[] = "0b9e7d55-3a21-4f60-8e4c-9c2d7a1f4e02";

TEST(SerialRange, FollowsTheSpaceAcrossItsEnd) {
    struct Case {
        SerialRange range;
        uint16_t value;
        bool contains;
        uint32_t left;
    };
    const SerialRange across{65500, 98};
    const Case cases[] = {
        {{1024, 1042}, 1024, true, 10}, {{1024, 1042}, 1042, true, 1},  {{1024, 1042}, 1044, false, 0},
        {{1024, 1042}, 1022, false, 0}, {{1024, 1042}, 1025, false, 0}, {across, 65500, true, 66},
        {across, 65532, true, 50},      {across, 2, true, 49},          {across, 98, true, 1},
        {across, 100, false, 0},        {across, 65498, false, 0},      {across, 0, false, 0},
        {across, 65534, false, 0},      {{2, 65532}, 65532, true, 1},   {{2, 65532}, 2, true, 32766},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.range.contains(c.value), c.contains) << c.range.first << ".." << c.range.last << " " << c.value;
        EXPECT_EQ(c.range.leftFrom(c.value), c.left) << c.range.first << ".." << c.range.last << " " << c.value;
    }
    EXPECT_EQ(across.count(), 66u);
    // The order is the counter's own.
    uint16_t serial = across.first;
    for (uint32_t k = 1; k < across.count(); ++k) serial = ModelTable::nextRfid(serial);
    EXPECT_EQ(serial, across.last);
}

TEST(StationState, ReadsBackWhatItWritesAndNothingElse) {
    const StationState state{StoreA, HeldLease{{65500, 98}, true}, HeldLease{{100, 298}, false}, 42, 40};
    EXPECT_EQ(ParseStationState(FormatStationState(state)), state);
    EXPECT_EQ(ParseStationState(FormatStationState(StationState{})), StationState{});

    const std::string whole = FormatStationState(state);
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = whole;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string broken[] = {
        whole.substr(0, whole.find("sent=")),          // cut short
        replaced("spare=", "current="),                // a key twice
        replaced("65500 98 begun", "65501 98 begun"),  // an odd serial
        replaced("65500 98 begun", "0 98 begun"),      // outside the space
        replaced("65500 98 begun", "65500 98"),        // no mark
        replaced("sequence=42", "sequence=40"),        // sent beyond the numbers given
        replaced("sequence=42", "sequence=4x2"),
        replaced("state 1", "state 2"),
        "",
    };
    for (const std::string& text : broken) EXPECT_FALSE(ParseStationState(text)) << text;
}

// A station at work: writes take serials from the book, the counter file is saved before each write as the
// write's Reserve saves it, and leases arrive as the worker would add them. The program is killed at every
// possible moment in turn and started again from what the disk holds: no serial is ever written twice, and
// every serial written comes from a lease the store handed out.
TEST(LeaseBook, NoSerialTwiceWhereverTheStationCrashes) {
    for (int crashAt = 0; crashAt < 160; ++crashAt) {
        TempDirectory dir;
        const std::u16string path = dir.file(u"QuelmPair-station.state");
        std::set<uint16_t> written, leased;
        uint16_t counterFile = 1024;  // the station's own counter before it joined the store
        uint16_t nextLeaseStart = 65520;
        int moment = 0;
        bool crashed = false;
        auto book = std::make_unique<LeaseBook>(path, StationState{});
        for (int press = 0; press < 40; ++press) {
            if (moment++ == crashAt && !crashed) {
                crashed = true;
                const StationStateLoad load = LoadStationState(path);
                ASSERT_TRUE(load.state) << "after crash at " << crashAt;
                book = std::make_unique<LeaseBook>(path, *load.state);
            }
            if (book->NeedsLease(counterFile, 6)) {
                const SerialRange lease{nextLeaseStart,
                                        static_cast<uint16_t>(nextLeaseStart == 65520 ? 4 : nextLeaseStart + 10)};
                nextLeaseStart = ModelTable::nextRfid(lease.last);
                std::u16string failure;
                ASSERT_TRUE(book->Add(StoreA, lease, failure));
                for (uint16_t s = lease.first;; s = ModelTable::nextRfid(s)) {
                    leased.insert(s);
                    if (s == lease.last) break;
                }
                if (moment++ == crashAt) continue;  // the lease is saved; the press never comes
            }
            std::u16string failure;
            const auto serial = book->SerialFor(counterFile, failure);
            if (!serial) continue;                        // refused: nothing held
            if (moment++ == crashAt) continue;            // killed before the counter was saved
            counterFile = ModelTable::nextRfid(*serial);  // Reserve
            if (moment++ == crashAt) continue;            // killed during the block: the serial may be in a receiver
            EXPECT_TRUE(written.insert(*serial).second) << "serial " << *serial << " twice, crash at " << crashAt;
            EXPECT_TRUE(leased.count(*serial)) << "serial " << *serial << " was never leased";
        }
        EXPECT_GT(written.size(), 25u) << "crash at " << crashAt;
    }
}

TEST(LeaseBook, RefusesWithoutALeaseAndReplacesLeasesOfAnotherStore) {
    TempDirectory dir;
    const std::u16string path = dir.file(u"state");
    LeaseBook book(path, StationState{});
    std::u16string failure;
    EXPECT_FALSE(book.SerialFor(1024, failure));
    EXPECT_TRUE(book.NeedsLease(1024, 100));

    ASSERT_TRUE(book.Add(StoreA, {2000, 2198}, failure));
    EXPECT_FALSE(book.NeedsLease(1024, 100)) << "a whole lease is held";
    EXPECT_EQ(book.SerialFor(1024, failure), 2000) << "a counter from before the store is not trusted";
    EXPECT_EQ(book.SerialFor(2150, failure), 2150);
    EXPECT_FALSE(book.NeedsLease(2146, 100)) << "27 left";
    EXPECT_TRUE(book.NeedsLease(2150, 100)) << "25 left";
    ASSERT_TRUE(book.Add(StoreA, {8000, 8198}, failure));
    EXPECT_FALSE(book.NeedsLease(2198, 100));
    EXPECT_FALSE(book.Add(StoreA, {9000, 9198}, failure)) << "a third lease is not kept";

    // The store was made anew: nothing of the old one is used.
    ASSERT_TRUE(book.Add(StoreB, {30000, 30010}, failure));
    EXPECT_EQ(book.SerialFor(2152, failure), 30000);
    EXPECT_EQ(LoadStationState(path).state, book.state());
    EXPECT_FALSE(book.Add("x'; DROP", {2, 4}, failure)) << "not a store's id";
}

// The state cannot be saved: a new lease is not begun and the write is refused with the reason, and a
// record gets no number (the store would take a number given twice for a resend).
TEST(LeaseBook, AChangeThatCannotBeSavedIsNotUsed) {
    TempDirectory dir;
    const std::u16string path = dir.file(u"state");
    StationState state;
    state.storeId = StoreA;
    state.current = HeldLease{{2000, 2010}, true};
    state.spare = HeldLease{{4000, 4010}, false};
    FailingFiles full(FailingFiles::Step::Write, SystemError::diskFull);
    LeaseBook book(path, state, full);
    std::u16string failure;
    EXPECT_EQ(book.SerialFor(2004, failure), 2004) << "nothing to save inside the current lease";
    EXPECT_FALSE(book.SerialFor(2012, failure)) << "the spare begins only once that is saved";
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(book.state(), state);
    EXPECT_FALSE(book.TakeSequence());
}

}  // namespace
