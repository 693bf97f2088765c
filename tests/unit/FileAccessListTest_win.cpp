// A saved model table keeps the access list given to the file itself, not the one its folder passes on to
// new files: the installer lets Users modify QuelmPair.xml in a folder where they may only read.
//
// Under Wine a file's access list lives in its Unix mode, and reads back as the mode says: only what Everyone
// may do shows. Each case therefore gives Everyone more than a new file gets, and checks that it does.
// clang-format off
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <memory>
#include <string>

#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"
#include "xml/XmlDocument.h"

namespace {

struct LocalMemoryFree {
    void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalMemoryFree>;

// The file's access list in the system's string form, its protection included ("D:P(A;;FA;;;SY)..."), read
// through a handle as any program reads it; empty when it cannot be read.
std::wstring accessList(const std::u16string& path) {
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), READ_CONTROL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                        nullptr, &descriptor);
    CloseHandle(file);
    const LocalMemory owned(descriptor);
    wchar_t* text = nullptr;
    if (error != ERROR_SUCCESS || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                                      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return {};
    const LocalMemory ownedText(text);
    return text;
}

// Gives the file the access list of a descriptor string, protected or inheriting as the string says; null gives
// it no list at all, protected, as nothing can be inherited into it.
bool giveAccessList(const std::u16string& path, const wchar_t* list) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (list && !ConvertStringSecurityDescriptorToSecurityDescriptorW(list, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const LocalMemory owned(descriptor);
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = SE_DACL_PROTECTED;
    DWORD revision = 0;
    if (list && !(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present && acl &&
                  GetSecurityDescriptorControl(descriptor, &control, &revision)))
        return false;
    const SECURITY_INFORMATION parts =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(path.c_str())), SE_FILE_OBJECT,
                                 parts, nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

struct AccessListCase {
    const char* title;
    const wchar_t* list;  // null: no list
};

class SavedAccessList : public testing::TestWithParam<AccessListCase> {};

TEST_P(SavedAccessList, IsTheOldFilesOwn) {
    TempDirectory dir;
    dir.write(u"QuelmPair.xml", "<r><RFID>41</RFID></r>");
    dir.write(u"new.xml", "<r/>");
    const std::u16string path = dir.file(u"QuelmPair.xml");
    ASSERT_TRUE(giveAccessList(path, GetParam().list));
    const std::wstring given = accessList(path);
    ASSERT_FALSE(given.empty());
    ASSERT_NE(given, accessList(dir.file(u"new.xml"))) << "a new file gets this list too: the case shows nothing";

    XmlDocument doc;
    ASSERT_TRUE(doc.load(path)) << narrow(doc.report);
    ASSERT_TRUE(doc.setElementText(2, u"43"));
    ASSERT_TRUE(doc.save(path)) << narrow(doc.report);
    EXPECT_EQ(dir.read(u"QuelmPair.xml"), "<r><RFID>43</RFID></r>");
    EXPECT_EQ(accessList(path), given);
    EXPECT_EQ(dir.fileCount(), 2u) << "a file is left beside the saved one";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SavedAccessList,
    testing::Values(
        // The installer's list (SYSTEM and Administrators full control, Users modify), Everyone modify added.
        AccessListCase{"protected_users_may_modify",
                       L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)(A;;0x1301bf;;;WD)"},
        // An entry of the file's own beside what the folder passes on.
        AccessListCase{"inheriting_with_everyone_full_control", L"D:(A;;FA;;;WD)"},
        // No list at all: open to everyone, and it stays so.
        AccessListCase{"no_list", nullptr}),
    [](const testing::TestParamInfo<AccessListCase>& info) { return std::string(info.param.title); });

}  // namespace
