/*
 * Checks how a parsed document is walked and how its text, entities and attributes are read. The
 * navigation tests set the text, parse it and let the search calls move four index fields:
 * parentIndex for the level, currentIndex for an element on it, childIndex for a child of that
 * element, and onElement, which must be nonzero before an attribute can be read. Records are
 * numbered in the order of the start tags, with 0 for the document, so the expected indices can be
 * counted off the text.
 */
#include <gtest/gtest.h>

#include "tests/support/TextConversions.h"
#include "xml/Entities.h"
#include "xml/XmlDocument.h"

namespace {

// Drops the result of parse, so a test that uses this helper does not notice a text that parse
// rejects; it judges only what the later calls return.
void parseText(XmlDocument& doc, const std::u16string& text) {
    doc.text = text;
    doc.parse();
}

TEST(Navigation, WalksNamedChildrenInDocumentOrder) {
    XmlDocument doc;
    parseText(doc, u"<r><Device name=\"A\"/><x/><Device name=\"B\"/></r>");
    doc.rewindLevel();
    EXPECT_TRUE(doc.findNext(nullptr));
    EXPECT_TRUE(doc.findNextChild(u"Device"));
    EXPECT_EQ(doc.childAttribute(u"name"), u"A");
    EXPECT_TRUE(doc.findNextChild(u"Device"));
    EXPECT_EQ(doc.childAttribute(u"name"), u"B");
    // r is record 1, the two Device elements are 2 and 4, and x is 3. The third search finds
    // nothing after 4, so childIndex must still be 4.
    EXPECT_FALSE(doc.findNextChild(u"Device"));
    EXPECT_EQ(doc.childIndex, 4) << "a miss leaves the cursor";
    EXPECT_EQ(doc.currentIndex, 1);
    EXPECT_EQ(doc.parentIndex, 0);
}

// Names compare by case and in full, but a wanted name ends at '[' or '/', so "Device[2]" and
// "Device/name" both look for Device. An empty or null name matches the first child, whatever it
// is called.
TEST(Navigation, NamesMatchExactlyOrWithAQualifier) {
    struct Case {
        const char16_t* element;
        const char16_t* wanted;
        bool found;
    };
    const Case cases[] = {
        {u"<Device/>", u"Device", true},    {u"<Devices/>", u"Device", false},    {u"<device/>", u"Device", false},
        {u"<Device/>", u"Device[2]", true}, {u"<Device/>", u"Device/name", true}, {u"<Device/>", u"Dev", false},
        {u"<Device a='1'/>", u"", true},    {u"<Device/>", nullptr, true},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        parseText(doc, u"<r>" + std::u16string(c.element) + u"</r>");
        doc.findNext(nullptr);
        EXPECT_EQ(doc.findNextChild(c.wanted), c.found)
            << narrow(c.element) << " / " << (c.wanted ? narrow(c.wanted) : "null");
    }
}

// Without an earlier findNext the search first makes the root current (record 1) and then looks
// among its children, which gives a as record 2.
TEST(Navigation, FindNextChildFromNothingStartsAtTheRoot) {
    XmlDocument doc;
    parseText(doc, u"<r><a/></r>");
    EXPECT_TRUE(doc.findNextChild(u"a"));
    EXPECT_EQ(doc.childIndex, 2);
    EXPECT_EQ(doc.currentIndex, 1);
    EXPECT_EQ(doc.parentIndex, 0);
    EXPECT_EQ(doc.onElement, 1);
}

TEST(Navigation, FindNextChildOnAnEmptyLevelSearchesTheDocumentLevel) {
    XmlDocument doc;
    parseText(doc, u"<r/>");
    doc.parentIndex = 1;  // a level without elements: the root's children
    EXPECT_TRUE(doc.findNextChild(u"r")) << "the root is the only child of the document";
    EXPECT_EQ(doc.childIndex, 1);
    EXPECT_EQ(doc.currentIndex, 0);
    EXPECT_EQ(doc.onElement, 0);
}

// Records are r 1, a 2, b 3 and c 4. descend moves each index one level down: parentIndex goes
// from 0 to 1 and currentIndex from 1 to 2, so the next child search runs inside a.
TEST(Navigation, DescendMakesTheChildCurrent) {
    XmlDocument doc;
    parseText(doc, u"<r><a><b/><c/></a></r>");
    EXPECT_FALSE(doc.descend()) << "nothing current yet";
    EXPECT_EQ(doc.parentIndex, 0);
    ASSERT_TRUE(doc.findNextChild(u"a"));
    ASSERT_TRUE(doc.descend());
    EXPECT_EQ(doc.parentIndex, 1);
    EXPECT_EQ(doc.currentIndex, 2);
    EXPECT_TRUE(doc.findNextChild(u"c"));
    EXPECT_EQ(doc.childIndex, 4);
    doc.rewindLevel();
    EXPECT_TRUE(doc.findNext(u"a"));
    EXPECT_EQ(doc.currentIndex, 2);
    doc.rewindToTop();
    // One sum stands for four checks: it is 0 when all four are 0, given that no index is
    // negative.
    EXPECT_EQ(doc.parentIndex + doc.currentIndex + doc.childIndex + doc.onElement, 0);
}

// An entity that cannot be decoded stays as written, including its '&' and ';'. The highest code
// point is 1114111, so hex 110000, one above it, is kept as text. A number ends at its first
// non-digit, which makes "&#65abc;" an A. Content with a child element gives an empty string,
// while comments and processing instructions just drop out.
TEST(ElementText, DecodesAndJoinsContent) {
    struct Case {
        const char* element;
        const char* expected;
    };
    const Case cases[] = {
        {"<v>1 &amp; 2</v>", "1 & 2"},
        {"<v>&#x41;&#66;</v>", "AB"},
        {"<v>&AMP;</v>", "&"},
        {"<v>&bogus;</v>", "&bogus;"},
        {"<v>a<!-- c --><![CDATA[<b>]]></v>", "a<b>"},
        {"<v>a<x/>b</v>", ""},
        {"<v/>", ""},
        {"<v>  </v>", "  "},
        {"<v>x <?p?> y</v>", "x  y"},
        {"<v>1>2</v>", "1>2"},
        {"<v>&#0;&#;&#x;&;</v>", "&#0;&#;&#x;&;"},
        {"<v>&#x110000;&#1114111;</v>", "&#x110000;\xF4\x8F\xBF\xBF"},
        {"<v>&#x1F600;</v>", "\xF0\x9F\x98\x80"},
        {"<v>&#65abc;</v>", "A"},
        {"<v>&thetasym;&thetasymx;</v>", "\xCF\x91&thetasymx;"},
        {"<v>&eacute;&Eacute;&EACUTE;</v>", "\xC3\xA9\xC3\x89\xC3\x89"},
        {"<v>&apos;&quot;&lt;&gt;&nbsp;</v>", "'\"<>\xC2\xA0"},
        {"<v>&am\xC3\xA9;</v>", "&am\xC3\xA9;"},
        {"<v>&amp</v>", "&amp"},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        parseText(doc, widen(c.element));
        EXPECT_EQ(narrow(doc.elementText(1)), c.expected) << c.element;
    }
}

// The text has records 0 and 1 only, so 2 is the first index past the end.
TEST(ElementText, OutOfRangeIndexIsEmpty) {
    XmlDocument doc;
    parseText(doc, u"<v>x</v>");
    EXPECT_EQ(doc.elementText(0), u"");
    EXPECT_EQ(doc.elementText(2), u"");
    EXPECT_EQ(doc.elementText(-1), u"");
    EXPECT_EQ(doc.attribute(5, u"a"), u"");
}

// Case matters where two names differ only by it: lArr is 8656 and larr 8592. A spelling not in
// the list, such as LARR, still finds a value, here that of lArr. 0 means no such entity.
TEST(EntityTable, HoldsEveryNameOfTheList) {
    const struct {
        const char16_t* name;
        char32_t value;
    } samples[] = {{u"nbsp", 160},     {u"yuml", 255},  {u"fnof", 402},  {u"Alpha", 913},  {u"alpha", 945},
                   {u"thetasym", 977}, {u"bull", 8226}, {u"euro", 8364}, {u"diams", 9830}, {u"apos", 39},
                   {u"lArr", 8656},    {u"larr", 8592}, {u"LARR", 8656}, {u"zwnj", 8204},  {u"rsaquo", 8250}};
    for (const auto& s : samples) EXPECT_EQ(namedEntityValue(s.name), s.value) << narrow(s.name);
    EXPECT_EQ(namedEntityValue(u"nbs"), 0u);
    EXPECT_EQ(namedEntityValue(u""), 0u);
}

class AttributeTable : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(AttributeTable, ReadsTheValueOfA) {
    XmlDocument doc;
    parseText(doc, widen(GetParam().first));
    // The search has to come first, because it sets onElement; without it the attribute would read
    // as empty.
    ASSERT_TRUE(doc.findNext(nullptr));
    EXPECT_EQ(narrow(doc.attribute(1, u"a")), GetParam().second) << GetParam().first;
}

// An attribute without a value yields its own name, so "a" is expected for a bare a. Names match
// by case and in full: neither A, ab, the element name a nor a value "a" counts as the attribute
// a. Unquoted values and spaces around '=' are accepted, and entities in values are decoded.
INSTANTIATE_TEST_SUITE_P(Values, AttributeTable,
                         testing::Values(std::pair{"<x a=\"1\"/>", "1"}, std::pair{"<x a='1'/>", "1"},
                                         std::pair{"<x a = 1 />", "1"}, std::pair{"<x b=\"2\" a=\"3\"/>", "3"},
                                         std::pair{"<x a b=\"2\"/>", "a"}, std::pair{"<x b a/>", "a"},
                                         std::pair{"<x b a>t</x>", "a"}, std::pair{"<x b=\"a\"/>", ""},
                                         std::pair{"<a/>", ""}, std::pair{"<x ab=\"1\" a=\"2\"/>", "2"},
                                         std::pair{"<x a=\"1 &lt; 2\"/>", "1 < 2"}, std::pair{"<x a=\"x>y\"/>", "x>y"},
                                         std::pair{"<x a \"q\"/>", "a"}, std::pair{"<x A=\"1\"/>", ""},
                                         std::pair{"<x a=\"\"/>", ""}, std::pair{"<x b '>t' a='1'</x>", ""}));

TEST(Attribute, NeedsAnElementFoundByASearch) {
    XmlDocument doc;
    parseText(doc, u"<x a='1'/>");
    EXPECT_EQ(doc.attribute(1, u"a"), u"") << "onElement is 0 before any search";
    doc.findNext(nullptr);
    EXPECT_EQ(doc.attribute(1, nullptr), u"");
    EXPECT_EQ(doc.attribute(0, u"a"), u"");
    EXPECT_EQ(doc.attribute(1, u"a"), u"1");
}

}  // namespace
