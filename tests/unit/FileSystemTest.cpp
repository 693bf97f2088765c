/*
 * Runs the FileSystem functions against real files in a throwaway folder that each test makes for
 * itself. Files are written through the port and, where the stored bytes matter, read back with
 * the standard library, so an error shared by the port's writing and reading cannot hide itself.
 * The replace tests follow one pattern: write target and source, set their modes or attributes,
 * replace, then inspect what is left on disk. Error texts come from the last system error, so they
 * are fetched straight after the call that failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/support/SystemError.h"
#include "xml/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    // The random number keeps the folders of different tests and of simultaneous runs apart.
    TempDir() : root(fs::temp_directory_path() / ("quelm-fs-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(root);
    }
    // The overload taking an error code is used because an exception leaving a destructor would
    // end the whole test program.
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    fs::path path(std::u16string_view name) const { return root / fs::path(name); }
    std::u16string file(std::u16string_view name) const { return path(name).u16string(); }

private:
    fs::path root;
};

// True only if opening, writing, flushing and closing all succeed. The close stands first in the
// return expression, so the file is closed even after a short write.
bool writeThroughPort(const std::u16string& path, const std::string& bytes) {
    FILE* file = FileSystem::openFile(path, true);
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = FileSystem::flushToDisk(file);
    return std::fclose(file) == 0 && written && flushed;
}

// A failed open gives a marker text, which keeps it distinct from an empty file.
std::string readThroughPort(const std::u16string& path) {
    FILE* file = FileSystem::openFile(path, false);
    if (!file) return "<not opened>";
    std::string bytes;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Independent of the port: the standard library's own idea of the path.
std::string readDirectly(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Line ends, a Ctrl-Z and a zero byte: text mode would change or cut each of them.
const std::string binaryBytes = std::string("<a>\r\n\n\x1A") + '\0' + "\xFF</a>";

TEST(FileSystem, WritesAndReadsBinaryDataUnderANonAsciiName) {
    TempDir dir;
    const std::u16string path = dir.file(u"\u6D4B\u8BD5.xml");
    ASSERT_TRUE(writeThroughPort(path, binaryBytes));
    ASSERT_TRUE(fs::exists(dir.path(u"\u6D4B\u8BD5.xml")));
    // The data is 13 bytes long with the Ctrl-Z as its seventh, so a reader stopping there would
    // return at most 6.
    EXPECT_EQ(readDirectly(dir.path(u"\u6D4B\u8BD5.xml")), binaryBytes);
    EXPECT_EQ(readThroughPort(path), binaryBytes);
}

TEST(FileSystem, ReplaceFilePutsTheSourceInPlaceOfAnExistingTarget) {
    TempDir dir;
    const std::u16string target = dir.file(u"\u6D4B\u8BD5.xml");
    const std::u16string source = dir.file(u"\u6D4B\u8BD5.xml.saving");
    ASSERT_TRUE(writeThroughPort(target, "old"));
    ASSERT_TRUE(writeThroughPort(source, "new"));

    ASSERT_TRUE(FileSystem::replaceFile(source, target));
    EXPECT_EQ(readDirectly(dir.path(u"\u6D4B\u8BD5.xml")), "new");
    EXPECT_FALSE(fs::exists(dir.path(u"\u6D4B\u8BD5.xml.saving")));

    // Without a source nothing changes.
    EXPECT_FALSE(FileSystem::replaceFile(source, target));
    // The first replace used up the source, so this one fails, and the target must survive that.
    EXPECT_EQ(readDirectly(dir.path(u"\u6D4B\u8BD5.xml")), "new");
}

#ifndef _WIN32
// The new file takes the old one's mode, so a save does not widen or narrow who may read it.
TEST(FileSystem, ReplaceFileGivesTheSourceTheTargetsMode) {
    for (const fs::perms mode : {fs::perms(0640), fs::perms(0600), fs::perms(0755), fs::perms(0666)}) {
        TempDir dir;
        const std::u16string target = dir.file(u"t.xml"), source = dir.file(u"t.xml.saving");
        ASSERT_TRUE(writeThroughPort(target, "old"));
        ASSERT_TRUE(writeThroughPort(source, "new"));
        fs::permissions(dir.path(u"t.xml"), mode);
        // 0644 differs from all four modes tried, so a replace that kept the source's own mode
        // would fail in every pass.
        fs::permissions(dir.path(u"t.xml.saving"), fs::perms(0644));
        ASSERT_TRUE(FileSystem::replaceFile(source, target));
        EXPECT_EQ(readDirectly(dir.path(u"t.xml")), "new");
        EXPECT_EQ(fs::status(dir.path(u"t.xml")).permissions(), mode) << std::oct << static_cast<int>(mode);
    }
}
#else
TEST(FileSystem, ReplaceFileGivesTheSourceTheTargetsAttributes) {
    TempDir dir;
    const std::u16string target = dir.file(u"t.xml"), source = dir.file(u"t.xml.saving");
    ASSERT_TRUE(writeThroughPort(target, "old"));
    ASSERT_TRUE(writeThroughPort(source, "new"));
    // The cast relies on wchar_t being 16 bits wide on Windows, as char16_t is. The pointer is
    // valid only while the string passed in lives.
    const auto wide = [](const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); };
    ASSERT_TRUE(SetFileAttributesW(wide(target), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Clears the source's attributes, so the hidden bit found afterwards cannot have come from it.
    ASSERT_TRUE(SetFileAttributesW(wide(source), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(FileSystem::replaceFile(source, target));
    EXPECT_EQ(readDirectly(dir.path(u"t.xml")), "new");
    const DWORD attributes = GetFileAttributesW(wide(target));
    // The mask drops bits the file system may add by itself, but keeps read-only, which must be
    // clear.
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY),
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
}
#endif

// A read-only file is refused for every user: natively root may replace any file, so the check is
// the function's own, and this holds whoever runs the test.
TEST(FileSystem, ReplaceFileRefusesAReadOnlyTarget) {
    TempDir dir;
    const std::u16string target = dir.file(u"r.xml"), source = dir.file(u"r.xml.saving");
    ASSERT_TRUE(writeThroughPort(target, "old"));
    ASSERT_TRUE(writeThroughPort(source, "new"));
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(dir.path(u"r.xml"), writable, fs::perm_options::remove);
#ifdef _WIN32
    // Confirms that removing the write permissions really set the attribute, as the refusal below
    // depends on it.
    ASSERT_TRUE(GetFileAttributesW(reinterpret_cast<const wchar_t*>(target.c_str())) & FILE_ATTRIBUTE_READONLY);
#endif

    EXPECT_FALSE(FileSystem::replaceFile(source, target));
    // Taken before any other file call, which could overwrite the last error.
    const std::u16string reason = FileSystem::systemErrorText();
    EXPECT_EQ(readDirectly(dir.path(u"r.xml")), "old");
    EXPECT_EQ(readDirectly(dir.path(u"r.xml.saving")), "new");
    fs::permissions(dir.path(u"r.xml"), fs::perms::owner_write, fs::perm_options::add);
    // The same call succeeds once the target is writable, which shows that the read-only state
    // alone caused the refusal.
    ASSERT_TRUE(FileSystem::replaceFile(source, target)) << "writable again";
    // The expected text is produced on the running system, since its wording may vary with
    // platform and language.
    SystemError::set(SystemError::accessDenied);
    EXPECT_EQ(reason, FileSystem::systemErrorText());
}

TEST(FileSystem, RemoveFileDeletesIt) {
    TempDir dir;
    const std::u16string path = dir.file(u"\u00E9t\u00E9.xml");
    ASSERT_TRUE(writeThroughPort(path, "x"));
    FileSystem::removeFile(path);
    EXPECT_FALSE(fs::exists(dir.path(u"\u00E9t\u00E9.xml")));
}

TEST(FileSystem, SystemErrorTextGivesTheLastErrorOnOneLine) {
    TempDir dir;
    EXPECT_EQ(FileSystem::openFile(dir.file(u"missing.xml"), false), nullptr);
    const std::u16string missing = FileSystem::systemErrorText();
    // Sets an error with no failing system call, giving a second message to tell from the first.
    FileSystem::setLastErrorInvalidData();
    const std::u16string invalid = FileSystem::systemErrorText();

    for (const std::u16string& text : {missing, invalid}) {
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of(u"\r\n"), std::u16string::npos);
    }
    EXPECT_NE(missing, invalid);  // each is the message of the error at hand
}

}  // namespace
