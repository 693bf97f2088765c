// The pairing action on the simulated receiver: each order's transcript of opens, the command, the wait
// and the close, among the page's marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/PairAction.h"
#include "simulator/RecordingPacer.h"
#include "simulator/SimulatedDriverIo.h"
#include "tests/support/RecordingPrompts.h"

namespace {

// The simulated driver, with the opens and closes of its device in the transcript of its requests.
class TracedDriverIo : public SimulatedDriverIo {
public:
    explicit TracedDriverIo(std::vector<std::string>& lines)
        : SimulatedDriverIo([&lines](const std::string& line) { lines.push_back(line); }), lines(lines) {}
    DeviceHandle open(const std::u16string& path) override {
        const DeviceHandle device = SimulatedDriverIo::open(path);
        lines.push_back(device ? "open" : "open failed");
        return device;
    }
    void close(DeviceHandle device) override {
        lines.push_back("close");
        SimulatedDriverIo::close(device);
    }

private:
    std::vector<std::string>& lines;
};

class PairActionTest : public testing::Test, public PairPageSide {
protected:
    void MarkActionStarted() override { events.push_back("started"); }
    void MarkActionEnded() override { events.push_back("ended"); }
    void FinishAction() override { events.push_back("finished"); }

    std::vector<std::string> events;
    TracedDriverIo io{events};
    RecordingPacer pacer{[this](const std::string& line) { events.push_back(line); }, {2024, 3, 5}};
    RecordingPrompts prompts{events};
    DriverChannel channel{io, pacer, prompts};
};

constexpr char pairRequest[] = "send: PAIR 08 00 03 00";

TEST_F(PairActionTest, EachOrderClosesTheChannelItsOwnWay) {
    const struct {
        PairingOrder order;
        bool openedElsewhere;
        std::vector<std::string> transcript;
    } cases[] = {
        {PairingOrder::CloseAfterWait, false, {"started", "open", pairRequest, "sleep: 3000", "close", "finished"}},
        {PairingOrder::CloseBeforeWait, false, {"started", "open", pairRequest, "close", "sleep: 3000", "finished"}},
        // A channel someone else opened stays theirs, in either order.
        {PairingOrder::CloseAfterWait, true, {"started", pairRequest, "sleep: 3000", "finished"}},
        {PairingOrder::CloseBeforeWait, true, {"started", pairRequest, "sleep: 3000", "finished"}},
    };
    for (const auto& c : cases) {
        const int order = static_cast<int>(c.order);
        if (c.openedElsewhere) {
            ASSERT_TRUE(channel.Open().openedNow);
        }
        events.clear();
        RunPairingAction(channel, pacer, *this, c.order);
        EXPECT_EQ(events, c.transcript) << "order " << order << ", opened elsewhere " << c.openedElsewhere;
        EXPECT_EQ(channel.IsOpen(), c.openedElsewhere) << "order " << order;
        if (c.openedElsewhere) channel.Close();
        EXPECT_EQ(io.openHandles, 0) << "order " << order;
    }
}

TEST_F(PairActionTest, WithoutTheDriverTheActionEndsQuietly) {
    io.installed = false;
    for (const PairingOrder order : {PairingOrder::CloseAfterWait, PairingOrder::CloseBeforeWait}) {
        events.clear();
        RunPairingAction(channel, pacer, *this, order);
        // No message: the driver's absence is the operator's to see from the receiver's status.
        EXPECT_EQ(events, (std::vector<std::string>{"started", "open failed", "ended"}));
    }
}

}  // namespace
