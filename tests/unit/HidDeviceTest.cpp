/*
 * Drives CHidDevice and the free path functions with made-up interface paths, so the matching of
 * receivers is checked without hardware. The list of paths is handed to CHidDevice at
 * construction, yet cases go on changing it afterwards and expect the next query to answer for the
 * new contents. The list is therefore declared before the device and outlives it. Two further
 * tables check single path strings directly, with no list involved.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "receiver/HidDevice.h"
#include "tests/support/TextConversions.h"

namespace {

// Interface paths as SetupAPI lists them: Wine's own virtual devices from a captured fixture,
// plus whatever receivers a case attaches.
class PathList : public HidInterfaces {
public:
    std::vector<std::u16string> paths;
    bool enumerationFails = false;
    int visited = 0;

    // Ends at the first path the visitor accepts. A failed enumeration and a list without a match
    // both return false, so the caller cannot tell them apart.
    bool findPath(const std::function<bool(const std::u16string& path)>& visit) override {
        if (enumerationFails) return false;
        for (const std::u16string& path : paths) {
            // Counted before the visitor runs, so the accepted path is included; the total runs on
            // across calls and is never reset.
            ++visited;
            if (visit(path)) return true;
        }
        return false;
    }
};

// A file that cannot be opened gives an empty vector rather than an error, so callers that depend
// on the fixture must check the size.
std::vector<std::u16string> wineDevicePaths() {
    std::ifstream in(QUELM_TEST_DATA_DIR "/hid-paths-wine.txt");
    std::vector<std::u16string> paths;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.push_back(widen(line));
    return paths;
}

// The part after the collection is the same for every path, so two results differ only in ids and
// collection: "vid_04fc&pid_05d8" with "col01" begins \\?\hid#vid_04fc&pid_05d8&col01#.
std::u16string receiverPath(const char* vidPid, const char* collection) {
    return widen(std::string("\\\\?\\hid#") + vidPid + "&" + collection +
                 "#7&1d2ae0e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
}

struct Case {
    std::vector<const char*> attached;  // "vid_xxxx&pid_yyyy"
    // vid04FC needs a supported product as well as the vendor: the last row attaches 04fc with
    // 05d9 and expects false throughout.
    bool any, has05D8, has0538, has05DA, vid04FC;
};

TEST(HidDevice, AnswersForTheReceiversPresent) {
    const Case cases[] = {
        {{}, false, false, false, false, false},
        {{"vid_1bcf&pid_05c2"}, true, false, false, false, false},
        {{"VID_1BCF&PID_0501"}, true, false, false, false, false},
        {{"vid_04fc&pid_05d8"}, true, true, false, false, true},
        {{"vid_04fc&pid_0538"}, true, false, true, false, true},
        {{"vid_04fc&pid_05da"}, true, false, false, true, true},
        {{"vid_1bcf&pid_0501", "vid_04fc&pid_05da"}, true, false, false, true, true},
        {{"vid_04fc&pid_05d9", "vid_1bcf&pid_0502"}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        PathList list;
        list.paths = wineDevicePaths();
        // Without this check a missing fixture would let the row with no receivers pass on an
        // empty list, proving nothing about Wine's devices.
        ASSERT_EQ(list.paths.size(), 2u);
        for (const char* receiver : c.attached) {
            list.paths.push_back(receiverPath(receiver, "col01"));
            list.paths.push_back(receiverPath(receiver, "col02"));
        }
        CHidDevice hid(list);
        // front() on an empty vector is undefined, hence the test first; a row with two receivers
        // is labelled by its first.
        const std::string name = c.attached.empty() ? "none" : c.attached.front();
        EXPECT_EQ(hid.HasAnyReceiver(), c.any) << name;
        EXPECT_EQ(hid.HasReceiver05D8(), c.has05D8) << name;
        EXPECT_EQ(hid.HasReceiver0538(), c.has0538) << name;
        EXPECT_EQ(hid.HasReceiver05DA(), c.has05DA) << name;
        EXPECT_EQ(hid.HasVid04FCReceiver(), c.vid04FC) << name;
    }
}

TEST(HidDevice, StopsAtTheFirstMatchAndFailsQuietly) {
    PathList list;
    list.paths = {receiverPath("vid_1bcf&pid_0501", "col01"), receiverPath("vid_1bcf&pid_0501", "col02")};
    CHidDevice hid(list);
    EXPECT_TRUE(hid.HasAnyReceiver());
    // Both paths match, so a count of 1 shows that the second was not looked at.
    EXPECT_EQ(list.visited, 1);
    // The matching paths stay in the list, so the false below comes from the failure alone and
    // shows that the earlier true was not remembered.
    list.enumerationFails = true;
    EXPECT_FALSE(hid.HasAnyReceiver());
}

TEST(HidDevice, NamesTheSupportedReceiverItsPathNames) {
    // The id comes out in capitals whatever the path's case: Vid_04fc&Pid_05dA gives 04FC:05DA.
    const struct {
        const char* path;
        const char* id;
    } cases[] = {
        {"\\\\?\\hid#vid_1bcf&pid_05c2&col01#7&1d2ae0e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", "1BCF:05C2"},
        {"\\\\?\\HID#VID_1BCF&PID_0501&COL02#7&1d2ae0e&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}", "1BCF:0501"},
        {"\\\\?\\hid#vid_04fc&pid_05d8&col01#x", "04FC:05D8"},
        {"\\\\?\\hid#vid_04fc&pid_0538#x", "04FC:0538"},
        {"\\\\?\\hid#Vid_04fc&Pid_05dA#x", "04FC:05DA"},
        {"\\\\?\\hid#vid_04fc&pid_05d9#x", ""},  // a neighbour of a supported product
        {"\\\\?\\hid#vid_1bcf&pid_0502#x", ""},
        {"\\\\?\\hid#vid_046d&pid_c077#x", ""},  // some other mouse
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(narrow(SupportedReceiverIdInPath(widen(c.path))), c.id) << c.path;
}

// The window closes when a supported receiver's USB device goes, not when a HID interface or another
// device does.
TEST(HidDevice, KnowsASupportedReceiverByItsUsbDevicePath) {
    // The ids alone do not decide: 1BCF with 0501 is accepted under USB# and refused under HID#.
    const struct {
        const char* path;
        bool receiver;
    } cases[] = {
        {"\\\\?\\USB#VID_1BCF&PID_0501#5&2c3d4e&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true},
        {"\\\\?\\usb#vid_04fc&pid_05da#x", true},
        {"\\\\?\\USB#Vid_04FC&Pid_0538&MI_00#x", true},  // an interface of a composite receiver
        {"\\\\?\\USB#VID_1BCF&PID_05C2#x", true},
        {"\\\\?\\USB#VID_04FC&PID_05D8#x", true},
        {"\\\\?\\HID#VID_1BCF&PID_0501&COL01#x", false},  // a HID interface, not the USB device
        {"\\\\?\\USB#VID_04FC&PID_05D9#x", false},
        {"\\\\?\\USB#VID_0781&PID_5567#4C530001230118102351&0#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSupportedReceiverUsbPath(widen(c.path)), c.receiver) << c.path;
}

TEST(HidDevice, TellsTheFirstSupportedReceiverEnumerated) {
    PathList list;
    list.paths = wineDevicePaths();
    CHidDevice hid(list);
    EXPECT_EQ(hid.SupportedReceiverId(), u"") << "Wine's own devices are no receivers";
    // Both additions are supported, so the answer must be the one listed earlier, reached after
    // passing over Wine's two paths.
    list.paths.push_back(receiverPath("vid_04fc&pid_0538", "col01"));
    list.paths.push_back(receiverPath("vid_1bcf&pid_05c2", "col01"));
    EXPECT_EQ(hid.SupportedReceiverId(), u"04FC:0538");
    list.enumerationFails = true;
    EXPECT_EQ(hid.SupportedReceiverId(), u"");
}

}  // namespace
