/*
 * Checks how a language file becomes the texts of a TextTable. Most tests write XML bytes to a
 * temporary language.xml, load it with LoadTextTable and read the result back through
 * TextTable::keys, which pairs each element name with a pointer to the string member it fills. The
 * parameterized cases fix where in the document a text is found, and the other tests cover the key
 * list itself, encodings, a missing file and direct lookups.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/TextTable.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"

namespace {

// The texts of a table loaded from a file with the given bytes.
struct LoadedTexts {
    // Both members are declared further down but exist before this body runs, so the directory is
    // ready for the write. The file has to be written before the table loads it.
    explicit LoadedTexts(const std::string& bytes) {
        dir.write(u"language.xml", bytes);
        table.LoadTextTable(dir.file(u"language.xml"));
    }
    // Walks the key list to find the member for a name. An unknown name is reported as a failure
    // and not just returned as empty; otherwise a misspelt key would pass in the cases that expect
    // no text.
    std::string operator[](const char16_t* key) const {
        for (const TextTable::Key& k : TextTable::keys)
            if (std::u16string_view(k.name) == key) return narrow(table.*k.text);
        ADD_FAILURE() << "no key " << narrow(key);
        return {};
    }
    // Counts over the whole key list, so a result of 0 means that no key received a text.
    size_t nonEmptyCount() const {
        size_t count = 0;
        for (const TextTable::Key& k : TextTable::keys) count += !(table.*k.text).empty();
        return count;
    }
    TempDirectory dir;
    TextTable table;
};

TEST(TextTable, KeysAreTheFileFormatsInLoadingOrder) {
    // This has to stop the test on failure, since the lines below index up to keys[38].
    ASSERT_EQ(TextTable::keys.size(), 39u);
    EXPECT_EQ(std::u16string(TextTable::keys[0].name), u"str_title");
    EXPECT_EQ(std::u16string(TextTable::keys[2].name), u"str_WRITE_CODE");
    EXPECT_EQ(std::u16string(TextTable::keys[10].name), u"str_writeing");
    EXPECT_EQ(std::u16string(TextTable::keys[18].name), u"str_T6_info1");
    EXPECT_EQ(std::u16string(TextTable::keys[24].name), u"str_24G_mouse_info1");
    EXPECT_EQ(std::u16string(TextTable::keys[31].name), u"str_24G_keyboard_info1");
    EXPECT_EQ(std::u16string(TextTable::keys[38].name), u"str_24G_write_code_info");
    // The set drops repeated names, so 39 entries left means that all 39 names differ.
    std::set<std::u16string> names;
    for (const TextTable::Key& k : TextTable::keys) names.insert(k.name);
    EXPECT_EQ(names.size(), 39u);
    // Each key fills a string of its own: a shared one would keep only the last key's mark.
    TextTable table;
    for (const TextTable::Key& k : TextTable::keys) table.*k.text = k.name;
    for (const TextTable::Key& k : TextTable::keys) EXPECT_EQ(table.*k.text, k.name);
}

TEST(TextTable, EveryKeyIsReadIntoItsOwnString) {
    std::string body;
    // Each element holds its own name behind an equals sign, for example =str_title, so a text
    // delivered to another key's string is recognised.
    for (const TextTable::Key& k : TextTable::keys)
        body += "<" + narrow(k.name) + ">=" + narrow(k.name) + "</" + narrow(k.name) + ">";
    const LoadedTexts texts("<language><QuelmPair>" + body + "</QuelmPair></language>");
    for (const TextTable::Key& k : TextTable::keys) EXPECT_EQ(narrow(texts.table.*k.text), "=" + narrow(k.name));
    // Reads the member directly. The loop above goes through the key list for both the name and
    // the string, so it would still pass if two keys had their members exchanged.
    EXPECT_EQ(narrow(texts.table.str_startwrite), "=str_startwrite");
}

// One document and the text expected for one key. The title becomes part of the test's name, so it
// may hold only letters, digits and underscores and has to be unique.
struct LookupCase {
    const char* title;
    std::string document;
    const char16_t* key;
    const char* text;  // UTF-8
};

class TextLookupTable : public testing::TestWithParam<LookupCase> {};

TEST_P(TextLookupTable, FindsTheTextWhereTheFileFormatPutsIt) {
    const LookupCase& c = GetParam();
    const LoadedTexts texts(c.document);
    EXPECT_EQ(texts[c.key], c.text);
}

// Together the cases fix the search order. The group has to lie below the root, and its own
// children are tried before a group of the same name nested inside it: in outer_level_wins the
// nested text comes first in the document, yet "out" is found. A second group beside the first is
// not tried, even when the first lacks the key.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TextLookupTable,
    testing::Values(
        LookupCase{"group_child_of_root", "<x><QuelmPair><str_title>Pair</str_title></QuelmPair></x>", u"str_title",
                   "Pair"},
        LookupCase{"root_named_like_the_group", "<QuelmPair><str_title>Pair</str_title></QuelmPair>", u"str_title", ""},
        LookupCase{"nested_group", "<x><QuelmPair><a/><QuelmPair><str_info>deep</str_info></QuelmPair></QuelmPair></x>",
                   u"str_info", "deep"},
        LookupCase{"two_levels_deep",
                   "<x><QuelmPair><QuelmPair><QuelmPair><str_info>3</str_info></QuelmPair></QuelmPair></QuelmPair></x>",
                   u"str_info", "3"},
        LookupCase{
            "outer_level_wins",
            "<x><QuelmPair><QuelmPair><str_info>in</str_info></QuelmPair><str_info>out</str_info></QuelmPair></x>",
            u"str_info", "out"},
        LookupCase{
            "sibling_group_not_searched",
            "<x><QuelmPair><str_title>t</str_title></QuelmPair><QuelmPair><str_info>second</str_info></QuelmPair></x>",
            u"str_info", ""},
        LookupCase{"first_occurrence_wins",
                   "<x><QuelmPair><str_mouse>one</str_mouse><str_mouse>two</str_mouse></QuelmPair></x>", u"str_mouse",
                   "one"},
        LookupCase{"entity_decoded", "<x><QuelmPair><str_info>A &amp; B</str_info></QuelmPair></x>", u"str_info",
                   "A & B"},
        LookupCase{"cdata_unchanged", "<x><QuelmPair><str_info><![CDATA[<b> &amp;]]></str_info></QuelmPair></x>",
                   u"str_info", "<b> &amp;"},
        LookupCase{"case_sensitive", "<x><QuelmPair><Str_title>no</Str_title></QuelmPair></x>", u"str_title", ""},
        LookupCase{"element_with_children_is_empty", "<x><QuelmPair><str_info>a<b>c</b></str_info></QuelmPair></x>",
                   u"str_info", ""},
        LookupCase{"other_elements_ignored",
                   "<x><other><str_info>no</str_info></other><QuelmPair><str_empty>e</str_empty></QuelmPair></x>",
                   u"str_info", ""},
        LookupCase{"chinese_text",
                   "<x><QuelmPair><str_startwrite>\xE5\xBC\x80\xE5\xA7\x8B</str_startwrite></QuelmPair></x>",
                   u"str_startwrite", "\xE5\xBC\x80\xE5\xA7\x8B"},
        // Not well-formed: what the parser indexed before the fault is still searched.
        LookupCase{"malformed_keeps_what_was_read", "<x><QuelmPair><str_info>kept</str_info></QuelmPair><y></x>",
                   u"str_info", "kept"},
        // The recovery closes the group at once, so the key stands beside it.
        LookupCase{"malformed_unended_group", "<x><QuelmPair><str_info>lost</str_info><str_mouse>m</x>", u"str_info",
                   ""}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.title); });

TEST(TextTable, Utf8AndUtf16FilesGiveTheSameTexts) {
    // The escapes are UTF-8: two characters of three bytes each and one of four bytes, which lies
    // beyond the BMP and so becomes a surrogate pair in the UTF-16 file.
    const std::string document =
        "<language><QuelmPair><str_title>\xE9\x85\x8D\xE5\xAF\xB9 &amp; Pair</str_title>"
        "<str_24G_mouse_info7>\xF0\x9F\x96\xB1</str_24G_mouse_info7></QuelmPair></language>";
    const LoadedTexts utf8(document);
    const LoadedTexts utf16(utf16LittleEndianWithMark(widen(document)));
    for (const TextTable::Key& k : TextTable::keys)
        EXPECT_EQ(narrow(utf16.table.*k.text), narrow(utf8.table.*k.text)) << narrow(k.name);
    // Agreement between the two loads would not reveal a mistake they share, so two texts are also
    // compared with their known bytes.
    EXPECT_EQ(utf8[u"str_title"], "\xE9\x85\x8D\xE5\xAF\xB9 & Pair");
    EXPECT_EQ(utf8[u"str_24G_mouse_info7"], "\xF0\x9F\x96\xB1");
}

TEST(TextTable, MissingFileLeavesEveryTextEmpty) {
    TempDirectory dir;
    TextTable table;
    // The text set beforehand shows that a failed load clears the strings and does not merely
    // leave them alone.
    table.str_title = u"left over";
    table.LoadTextTable(dir.file(u"language.xml"));
    for (const TextTable::Key& k : TextTable::keys) EXPECT_EQ(narrow(table.*k.text), "") << narrow(k.name);
}

TEST(TextTable, RootNamedQuelmPairGivesNoText) {
    std::string body;
    for (const TextTable::Key& k : TextTable::keys) body += "<" + narrow(k.name) + ">x</" + narrow(k.name) + ">";
    // All 39 keys hold a text here, so a count of 0 comes from the group being the root and not
    // from missing elements.
    const LoadedTexts texts("<QuelmPair>" + body + "</QuelmPair>");
    EXPECT_EQ(texts.nonEmptyCount(), 0u);
}

TEST(TextTable, LookupOfOtherGroupsAndKeys) {
    // The same key stands in both groups with different values, so v or q tells which group was
    // searched.
    LoadedTexts texts("<x><Other><k>v</k></Other><QuelmPair><k>q</k></QuelmPair></x>");
    EXPECT_EQ(narrow(texts.table.LookupText(u"Other", u"k")), "v");
    EXPECT_EQ(narrow(texts.table.LookupText(u"QuelmPair", u"k")), "q");
    EXPECT_EQ(narrow(texts.table.LookupText(u"Missing", u"k")), "");
    EXPECT_EQ(narrow(texts.table.LookupText(u"QuelmPair", u"missing")), "");
    // Every lookup starts from the top again.
    EXPECT_EQ(narrow(texts.table.LookupText(u"Other", u"k")), "v");
}

}  // namespace
