// The two pairing pages in the test process, on the simulated receiver: what one press sends and in which
// order each page opens, waits and closes, and the presses that must send nothing (no receiver, an action
// still running on this page or another, keys).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CloseSequence.h"
#include "pages/Dlg24gKeyboardPair.h"
#include "pages/Dlg24gMousePair.h"
#include "platform/HidInterfaces.h"
#include "receiver/DriverChannel.h"
#include "simulator/SimulatedDriverIo.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/WidgetHost.h"

namespace {

// A receiver is attached or not, as SetupAPI would list it.
class ReceiverPaths : public HidInterfaces {
public:
    bool attached = true;
    bool findPath(const std::function<bool(const std::u16string&)>& visit) override {
        return attached &&
               visit(u"\\\\?\\hid#vid_1bcf&pid_0501&col01#7&1d2ae0e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    }
};

// The simulated driver, with the opens and closes of its device in the same transcript as its requests.
class TracedDriverIo : public DeviceIo {
public:
    explicit TracedDriverIo(std::vector<std::string>& lines)
        : lines(lines), driver([&lines](const std::string& line) { lines.push_back(line); }) {}
    DeviceHandle open(const std::u16string& path) override {
        const DeviceHandle device = driver.open(path);
        lines.push_back(device ? "open" : "open failed");
        return device;
    }
    bool control(DeviceHandle device, uint32_t code, void* input, uint32_t inputLength, void* output,
                 uint32_t outputLength) override {
        return driver.control(device, code, input, inputLength, output, outputLength);
    }
    void close(DeviceHandle device) override {
        lines.push_back("close");
        driver.close(device);
    }
    SimulatedDriverIo& simulated() { return driver; }

private:
    std::vector<std::string>& lines;
    SimulatedDriverIo driver;
};

// Waits recorded in the transcript instead of slept; what a case wants done during a wait is done there, as
// messages dispatched meanwhile would be.
class WatchingPacer : public Pacer {
public:
    explicit WatchingPacer(std::vector<std::string>& lines) : lines(lines) {}
    void sleep(uint32_t milliseconds) override {
        lines.push_back("sleep: " + std::to_string(milliseconds));
        if (duringWait) duringWait();
    }
    LocalDate today() override { return {2024, 3, 5}; }
    std::function<void()> duringWait;

private:
    std::vector<std::string>& lines;
};

// The main window's side of an operation, by the same rules.
class Host : public PageHost {
public:
    void OperationStarted() override { sequence.OperationStarted(); }
    void OperationEnded() override { sequence.OperationEnded(); }
    bool OperationRunning() const override { return sequence.OperationRunning(); }

private:
    CloseSequence sequence;
};

constexpr char pairRequest[] = "send: PAIR 08 00 03 00";

struct PageKind {
    const char* name;
    std::function<std::unique_ptr<PairingPage>(PageServices&, PageHost*)> make;
    std::vector<std::string> onePress;  // the transcript of one press with a receiver
};

const PageKind pageKinds[] = {
    {"mouse",
     [](PageServices& s, PageHost* h) { return std::make_unique<CDlg24gMousePair>(s, h); },
     {"open", pairRequest, "sleep: 3000", "close"}},
    {"keyboard",
     [](PageServices& s, PageHost* h) { return std::make_unique<CDlg24gKeyboardPair>(s, h); },
     {"open", pairRequest, "close", "sleep: 3000"}},
};

// Public: the cases' tables reach the fixture's parts.
class PairingPages : public GdiplusTest {
public:
    PairingPages() { texts.str_startpair = u"开始对码"; }

    // Both pages on one host window, the first shown; false when a window could not be made.
    bool open(const PageKind& first, const PageKind& second) {
        window = std::make_unique<HostDialog>(486, 262);
        if (!window->open()) return false;
        page = first.make(services, &host);
        other = second.make(services, &host);
        for (PairingPage* each : {page.get(), other.get()}) {
            if (!each->Create(window->Handle())) return false;
            MoveWindow(each->Handle(), 0, 0, 486, 262, FALSE);
        }
        ShowWindow(page->Handle(), SW_SHOW);
        UpdateWindow(page->Handle());
        PumpMessages();
        return true;
    }

    static void press(PairingPage& target) {
        SendMessageW(target.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                     reinterpret_cast<LPARAM>(target.ActionButtonHandle()));
    }

    static bool waitingToRepaint(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

    void TearDown() override {
        for (std::unique_ptr<PairingPage>* each : {&page, &other})
            if (*each && (*each)->Handle()) (*each)->DestroyWindow();
        if (window && window->Handle()) window->DestroyWindow();
    }

    std::vector<std::string> transcript;
    TextTable texts;
    ModelTable models;
    ReceiverPaths receivers;
    TracedDriverIo driverIo{transcript};
    WatchingPacer pacer{transcript};
    RecordingPrompts prompts;
    DriverChannel channel{driverIo, pacer, prompts};
    MessageTexts messages;
    ProductionLog productionLog{u"", messages};
    // Pairing saves no counter.
    CounterStore counter{u"", models, messages, {true, true}};
    PictureCache pictures{GetModuleHandleW(nullptr)};
    PageServices services{texts,   models,        receivers, channel, pacer,
                          prompts, productionLog, pictures,  counter, messages};
    Host host;
    std::unique_ptr<HostDialog> window;
    std::unique_ptr<PairingPage> page, other;
};

TEST_F(PairingPages, OnePressSendsOnePairingCommandInThePagesOrder) {
    for (const PageKind& kind : pageKinds) {
        ASSERT_TRUE(open(kind, kind)) << kind.name;
        bool checkedInWait = false, operationInWait = false;
        pacer.duringWait = [&] {
            checkedInWait = page->ActionRunning();
            operationInWait = host.OperationRunning();
        };
        EXPECT_FALSE(waitingToRepaint(page->Handle()));
        press(*page);
        EXPECT_EQ(transcript, kind.onePress) << kind.name;
        EXPECT_TRUE(checkedInWait) << kind.name << ": the button is not checked during the wait";
        EXPECT_TRUE(operationInWait) << kind.name << ": the action is not marked as running";
        EXPECT_FALSE(page->ActionRunning()) << kind.name;
        EXPECT_FALSE(host.OperationRunning()) << kind.name;
        EXPECT_FALSE(channel.IsOpen()) << kind.name;
        EXPECT_EQ(driverIo.simulated().openHandles, 0) << kind.name;
        EXPECT_TRUE(waitingToRepaint(page->Handle())) << kind.name << ": the page is not repainted after the wait";
        EXPECT_TRUE(prompts.events.empty()) << kind.name;
        TearDown();
        transcript.clear();
    }
}

TEST_F(PairingPages, PressesThatSendNothing) {
    struct Case {
        const char* what;
        std::function<void(PairingPages&)> before;  // the situation the press meets
        std::function<void(PairingPages&)> after;   // what must hold besides the silence of the driver
    };
    const Case cases[] = {
        {"no receiver attached",
         [](PairingPages& t) {
             t.receivers.attached = false;
             t.page->RefreshPresence();
         },
         {}},
        {"the receiver unplugged, told by a device change",
         [](PairingPages& t) {
             t.receivers.attached = false;
             PostMessageW(t.page->Handle(), WM_DEVICECHANGE, 0, 0);
             PumpMessages();
         },
         {}},
        {"another page's action running", [](PairingPages& t) { t.host.OperationStarted(); },
         [](PairingPages& t) {
             EXPECT_TRUE(t.host.OperationRunning()) << "the refused press ended the other action";
             t.host.OperationEnded();
         }},
    };
    for (const PageKind& kind : pageKinds) {
        for (const Case& c : cases) {
            ASSERT_TRUE(open(kind, kind));
            c.before(*this);
            press(*page);
            EXPECT_TRUE(transcript.empty())
                << kind.name << ", " << c.what << ": " << testing::PrintToString(transcript);
            EXPECT_FALSE(page->ActionRunning()) << kind.name << ", " << c.what;
            if (c.after) c.after(*this);
            TearDown();
            transcript.clear();
            receivers.attached = true;
        }
    }
}

// A press that reaches the pages while an action waits (a message dispatched meanwhile) starts nothing,
// on the same page or the other: the channel belongs to the running action.
TEST_F(PairingPages, NoSecondActionWhileOneRuns) {
    for (const PageKind& kind : pageKinds) {
        for (const PageKind& second : pageKinds) {
            ASSERT_TRUE(open(kind, second));
            int waits = 0;
            pacer.duringWait = [&] {
                if (++waits > 1) return;
                press(*page);
                press(*other);
            };
            press(*page);
            EXPECT_EQ(transcript, kind.onePress) << kind.name << " then " << second.name;
            EXPECT_FALSE(other->ActionRunning());
            // Once it has ended, the next press is an action of its own.
            transcript.clear();
            press(*other);
            EXPECT_EQ(transcript, second.onePress) << second.name << " after " << kind.name;
            TearDown();
            transcript.clear();
        }
    }
}

TEST_F(PairingPages, WithoutTheDriverTheActionEndsQuietly) {
    for (const PageKind& kind : pageKinds) {
        ASSERT_TRUE(open(kind, kind));
        driverIo.simulated().installed = false;
        press(*page);
        EXPECT_EQ(transcript, std::vector<std::string>{"open failed"}) << kind.name;
        EXPECT_FALSE(page->ActionRunning()) << kind.name;
        EXPECT_FALSE(host.OperationRunning()) << kind.name;
        EXPECT_TRUE(prompts.events.empty()) << kind.name;
        TearDown();
        transcript.clear();
        driverIo.simulated().installed = true;
    }
}

TEST_F(PairingPages, AChannelOpenedElsewhereIsLeftOpen) {
    for (const PageKind& kind : pageKinds) {
        ASSERT_TRUE(open(kind, kind));
        ASSERT_TRUE(channel.Open().openedNow);
        transcript.clear();
        press(*page);
        EXPECT_EQ(transcript, (std::vector<std::string>{pairRequest, "sleep: 3000"})) << kind.name;
        EXPECT_TRUE(channel.IsOpen()) << kind.name;
        channel.Close();
        TearDown();
        transcript.clear();
    }
}

// Enter, Escape, Space and Break on a pairing page neither end it nor press its focused button.
TEST_F(PairingPages, KeysDoNothing) {
    for (const PageKind& kind : pageKinds) {
        ASSERT_TRUE(open(kind, kind));
        SetFocus(page->ActionButtonHandle());
        ASSERT_EQ(GetFocus(), page->ActionButtonHandle());
        for (const WPARAM key : {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_CANCEL}) {
            for (const UINT message : {WM_KEYDOWN, WM_KEYUP}) {
                MSG keyMessage{page->ActionButtonHandle(), message, key, 1, 0, {}};
                if (!Dialog::PreTranslateTree(keyMessage)) {
                    TranslateMessage(&keyMessage);
                    DispatchMessageW(&keyMessage);
                }
            }
            PumpMessages();
        }
        EXPECT_TRUE(transcript.empty()) << kind.name << ": " << testing::PrintToString(transcript);
        EXPECT_TRUE(IsWindowVisible(page->Handle())) << kind.name;
        // The same button does press on a key the page lets through to it: the test would see a press.
        MSG space{page->ActionButtonHandle(), WM_KEYDOWN, VK_SPACE, 1, 0, {}};
        DispatchMessageW(&space);
        space.message = WM_KEYUP;
        DispatchMessageW(&space);
        PumpMessages();
        EXPECT_EQ(transcript, kind.onePress) << kind.name;
        TearDown();
        transcript.clear();
    }
}

}  // namespace
