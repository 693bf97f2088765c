/*
 * Holds the built-in message texts against the shipped language files, then checks how a loaded
 * file overrides them and how placeholders are filled in. Files go through a TextTable, and
 * MessageTexts takes from it only the keys that have a text. Strings are mostly narrowed before
 * comparing so that failures print readably.
 */
#include <gtest/gtest.h>

#include "model/MessageTexts.h"
#include "model/TextTable.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"

namespace {

struct Language {
    const char16_t* file;
    MessageTexts::Language builtIn;
};

// The shipped files hold the very texts that are built in, so a station whose file lacks a message shows
// the same words.
TEST(MessageTexts, ShippedFilesHoldTheBuiltInTexts) {
    for (const Language language :
         {Language{u"" QUELM_TEST_DATA_DIR "/../../tools/samples/language.xml", MessageTexts::Language::Chinese},
          Language{u"" QUELM_TEST_DATA_DIR "/../../tools/samples/language.en.xml", MessageTexts::Language::English}}) {
        TextTable file;
        file.LoadTextTable(language.file);
        // Shows that the file was really read before its messages are compared.
        ASSERT_FALSE(file.str_title.empty()) << narrow(language.file);
        const MessageTexts builtIn(language.builtIn);
        // Each key pairs an element name with a pointer to the member holding the built-in text,
        // so a message added to the key list is checked here too.
        for (const MessageTexts::Key& key : MessageTexts::keys)
            EXPECT_EQ(narrow(file.LookupText(u"QuelmPair", key.name)), narrow(builtIn.*key.text))
                << narrow(key.name) << " in " << narrow(language.file);
    }
}

TEST(MessageTexts, FileTextsReplaceBuiltInOnesKeyByKey) {
    TempDirectory dir;
    dir.write(u"language.xml",
              "<L><QuelmPair><msg_advice_other>Ring the foreman</msg_advice_other>"
              "<msg_advice_in_use></msg_advice_in_use></QuelmPair></L>");
    TextTable file;
    file.LoadTextTable(dir.file(u"language.xml"));
    MessageTexts texts(MessageTexts::Language::English);
    texts.Load(file);
    EXPECT_EQ(narrow(texts.msg_advice_other), "Ring the foreman");
    // Empty or missing: the built-in text stays.
    EXPECT_EQ(texts.msg_advice_in_use, MessageTexts(MessageTexts::Language::English).msg_advice_in_use);
    // This key is absent from the file, while the one above is present but empty.
    EXPECT_EQ(texts.msg_write_refused, MessageTexts(MessageTexts::Language::English).msg_write_refused);
}

TEST(MessageTexts, FillInReplacesNumberedPlaceholdersOnce) {
    // Values may be used in any order and more than once. A number beyond the list leaves its
    // placeholder standing, as does a percent sign without a number.
    struct Case {
        const char16_t* pattern;
        std::initializer_list<std::u16string_view> values;
        const char* expected;
    } cases[] = {
        {u"%1 then %2", {u"a", u"b"}, "a then b"},
        {u"%2%1%2", {u"a", u"b"}, "bab"},
        {u"%3 stays", {u"a"}, "%3 stays"},
        {u"100% %", {u"a"}, "100% %"},
        {u"ends in %", {}, "ends in %"},
        // A value is not searched again.
        {u"%1 and %2", {u"C:\\%2\\QuelmPair.xml", u"b"}, "C:\\%2\\QuelmPair.xml and b"},
    };
    for (const Case& c : cases) EXPECT_EQ(narrow(FillIn(c.pattern, c.values)), c.expected) << narrow(c.pattern);
}

}  // namespace
