/*
 * Checks what parse builds and reports, for well-formed and broken texts alike. The two tables
 * compare the result, the whole report and the element tree, and run indexViolation over the
 * records, so recovery from an error must also leave a consistent index. Further tests pin the
 * offsets and lengths in the records, the growth of the index, and very wide or deep documents.
 * parse adds to the report already in the document, so tests that compare only the new messages
 * clear it first.
 */
#include <gtest/gtest.h>

#include "tests/support/IndexInvariants.h"
#include "tests/support/TextConversions.h"
#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

namespace {

// The element tree as "a(b c(d))", names read from the text at each record's start.
std::string shapeOf(const XmlDocument& doc, int32_t parent = 0) {
    std::string shape;
    // Index 0 ends a list of siblings, since record 0 is the document and is nobody's child. The
    // recursion goes one call deep per level, so this suits small texts; the tests with 100000
    // nested elements do not use it.
    for (int32_t k = doc.record(parent).firstChild; k != 0; k = doc.record(k).next) {
        if (!shape.empty()) shape += ' ';
        // A record starts at its '<', so the name begins one unit later.
        XmlScanner scanner(doc.text, doc.record(k).start + 1);
        scanWord(scanner);
        shape += narrow(wordText(scanner));
        if (doc.record(k).firstChild != 0) shape += "(" + shapeOf(doc, k) + ")";
    }
    return shape;
}

// The report is compared as a whole, so a case also fails when parse adds a message that is not
// expected.
struct ParseCase {
    const char* text;
    bool wellFormed;
    const char* report;
    const char* shape;
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ReportsAndRecovers) {
    const ParseCase& c = GetParam();
    XmlDocument doc;
    // A new document already holds a report, and parse would put its own messages behind it.
    doc.report.clear();
    doc.text = widen(c.text);
    EXPECT_EQ(doc.parse(), c.wellFormed);
    EXPECT_EQ(narrow(doc.report), c.report);
    EXPECT_EQ(shapeOf(doc), c.shape);
    // Must hold for rejected texts too: callers can still walk the tree after parse returned
    // false.
    EXPECT_EQ(indexViolation(doc), "");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ParseTable,
    testing::Values(
        ParseCase{"<a><b/>t<c x='1'>u</c></a>", true, "", "a(b c)"}, ParseCase{"", false, "Empty document", ""},
        ParseCase{"  \r\n\t", false, "No root element", ""},
        ParseCase{"<a/><b/>", false, "Root element has sibling", "a b"},
        ParseCase{"<a><b></a>", false, "End tag 'a' at offset 7 does not match start tag 'b' at offset 3", "a(b)"},
        ParseCase{"<a><b><c/></a>", false, "End tag 'a' at offset 11 does not match start tag 'b' at offset 3",
                  "a(b c)"},
        ParseCase{"<a b/>", false, "Element 'a' at offset 0 not ended", "a"}, ParseCase{"<a b='1'/>", true, "", "a"},
        ParseCase{"<a />", true, "", "a"}, ParseCase{"<a x='1>2'>t</a>", true, "", "a"},
        ParseCase{"<a x=\"/\"/>", true, "", "a"}, ParseCase{"</x>", false, "No root element", ""},
        ParseCase{"<a></x></a>", false, "No start tag for end tag 'x' at offset 3", "a"},
        ParseCase{"<a>1>2</a>", true, "", "a"},
        ParseCase{"<a><1></a>", false, "Incorrect tag name character at offset 3", "a"},
        ParseCase{"<a><!x></a>", false, "Incorrect ! tag at offset 3", "a"},
        ParseCase{"<a><!-x></a>", false, "Incorrect comment tag at offset 3", "a"},
        ParseCase{"<a><![x></a>", false, "Incorrect tag at offset 3", "a"},
        ParseCase{"<a><!-- c", false, "Comment at offset 3 unterminated", "a"},
        ParseCase{"<a><![CDATA[ x", false, "CDATA Section at offset 3 unterminated", "a"},
        ParseCase{"<a><?pi x", false, "Processing instruction at offset 3 unterminated", "a"},
        ParseCase{"<a></a", false, "Element end tag at offset 3 unterminated", "a"},
        ParseCase{"<a><b x='>", false, "Element tag at offset 3 unterminated", "a"},
        ParseCase{"<!DOCTYPE a [<!ENTITY e 'x'>", false, "No root element", ""},
        ParseCase{"<a/><!DOCTYPE a [<!ENTITY e 'x'>", false, "Doctype at offset 4 unterminated", "a"},
        ParseCase{"<a><", false, "tag at offset 3 unterminated", "a"},
        ParseCase{
            "<?xml version='1.0'?><!DOCTYPE r [<!ELEMENT r ANY><!-- > --><?p ?>]><!-- <x> --><r><![CDATA[<y>]]></r>",
            true, "", "r"},
        // Inside a document type the offset of an error is the '>' that closed the last nested markup.
        ParseCase{"<!DOCTYPE r [<!ELEMENT r ANY> <1 <r/>", false, "Incorrect tag name character at offset 28", "r"},
        ParseCase{"<a><b><c></b></a>", false, "End tag 'b' at offset 10 does not match start tag 'c' at offset 6",
                  "a(b(c))"},
        ParseCase{"<a><b><c></a>", false, "End tag 'a' at offset 10 does not match start tag 'c' at offset 6",
                  "a(b c)"},
        ParseCase{"<r><Device[2]></Device></r>", true, "", "r(Device[2])"},
        ParseCase{"<a><?></a>", false, "Processing instruction at offset 3 unterminated", "a"},
        ParseCase{" <?><r/>", false, "No root element", ""},
        // Nested markup of a document type is not closed by the '?' that opens it either.
        ParseCase{"<!DOCTYPE r [<?>]><r/>", false, "No root element", ""},
        ParseCase{"<a><?"
                  "?><!---->x</a>",
                  true, "", "a"},
        ParseCase{"<a></>", false, "No start tag for end tag '' at offset 3", "a"}));

// A comment ends at a "-->" that follows its own "<!--": the dashes that open it never close it,
// at top level or nested in a document type.
struct CommentCase {
    const char* text;
    bool wellFormed;
    const char* report;
    const char* shape;
    // Shows where the comment ended: what follows its end is text of the root, what lies inside is
    // not.
    const char* rootText;
};

class CommentEndTable : public testing::TestWithParam<CommentCase> {};

TEST_P(CommentEndTable, EndsAfterItsOpening) {
    const CommentCase& c = GetParam();
    XmlDocument doc;
    doc.report.clear();
    doc.text = widen(c.text);
    EXPECT_EQ(doc.parse(), c.wellFormed);
    EXPECT_EQ(narrow(doc.report), c.report);
    EXPECT_EQ(shapeOf(doc), c.shape);
    // Without a root firstChild is 0, and the text of record 0 is empty, so this line also serves
    // the cases that find no element.
    EXPECT_EQ(narrow(doc.elementText(doc.record(0).firstChild)), c.rootText);
    EXPECT_EQ(indexViolation(doc), "");
}

// Count the dashes: two open the comment and two more must close it. Four dashes make an empty
// comment, so x after it is text. With five, the third is content and the last two close. With two
// or three, the '>' is content and the comment runs on to a later "-->", or is unterminated. In a
// document type the "]>" inside such a comment does not end the type either.
INSTANTIATE_TEST_SUITE_P(
    Comments, CommentEndTable,
    testing::Values(CommentCase{"<a><!-->x--></a>", true, "", "a", ""},
                    CommentCase{"<a><!--->x--></a>", true, "", "a", ""},
                    CommentCase{"<a><!---->x</a>", true, "", "a", "x"},
                    CommentCase{"<a><!----->x--></a>", true, "", "a", "x-->"},
                    CommentCase{"<a>y<!-- -->x</a>", true, "", "a", "yx"},
                    CommentCase{"<a><!--></a>", false, "Comment at offset 3 unterminated", "a", ""},
                    CommentCase{"<a><!---></a>", false, "Comment at offset 3 unterminated", "a", ""},
                    CommentCase{"<!DOCTYPE r [<!-->]><r>x</r>", false, "No root element", "", ""},
                    CommentCase{"<!DOCTYPE r [<!--->]><r>x</r>", false, "No root element", "", ""},
                    CommentCase{"<!DOCTYPE r [<!---->]><r>x</r>", true, "", "r", "x"},
                    CommentCase{"<!DOCTYPE r [<!-->]>-->]><r>x</r>", true, "", "r", "x"},
                    CommentCase{"<!DOCTYPE r [<!--->]>-->]><r>x</r>", true, "", "r", "x"}));

// Records are r 1, u 2, a 3, b 4 and c 5. The end tag of r finds u still open, so u shrinks to its
// start tag of 3 units, and a and b follow it as children of r. c stays under b, which was ended
// properly.
TEST(Parse, UnendedElementHandsItsChildrenToItsParentInOrder) {
    XmlDocument doc;
    doc.text = u"<r><u><a/><b><c/></b></r>";
    EXPECT_FALSE(doc.parse());
    EXPECT_EQ(shapeOf(doc), "r(u a b(c))");
    const ElementRecord& u = doc.record(2);
    EXPECT_TRUE(u.unended);
    EXPECT_EQ(u.length, 3);
    EXPECT_EQ(u.endTagLength, 0u);
    // The prev of a first child points to the last child of the list, not to 0, which gives the
    // end of the list without a walk.
    EXPECT_EQ(doc.record(doc.record(1).firstChild).prev, 4) << "the last child of r is b";
    EXPECT_EQ(indexViolation(doc), "");
}

// The start tag of r takes 9 units, e takes 4 and the end tag 4, 17 in all. For e the start tag is
// the whole element, so its endTagLength is 0. Record 0 spans the whole text.
TEST(Parse, EmptyElementSpansItsTagAndEndedElementItsEndTag) {
    XmlDocument doc;
    doc.text = u"<r a='1'><e/></r>";
    ASSERT_TRUE(doc.parse());
    const ElementRecord& r = doc.record(1);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.length, 17);
    EXPECT_EQ(r.startTagLength, 9u);
    EXPECT_EQ(r.endTagLength, 4u);
    const ElementRecord& e = doc.record(2);
    EXPECT_EQ(e.start, 9);
    EXPECT_EQ(e.length, 4);
    EXPECT_EQ(e.startTagLength, 4u);
    EXPECT_EQ(e.endTagLength, 0u);
    EXPECT_EQ(doc.record(0).length, 17);
}

// The tags are 5002 and 5003 units long, since '<' and '>' add two to the name and the '/' one
// more. Such lengths need 13 bits, so a field narrower than that would fail here.
TEST(Parse, LongEndTagKeepsItsLength) {
    const std::u16string name(5000, u'n');
    XmlDocument doc;
    doc.text = u"<r><" + name + u">x</" + name + u"></r>";
    ASSERT_TRUE(doc.parse());
    const ElementRecord& e = doc.record(2);
    EXPECT_EQ(e.startTagLength, 5002u);
    EXPECT_EQ(e.endTagLength, 5003u);
    EXPECT_EQ(doc.elementText(2), u"x");
    EXPECT_EQ(indexViolation(doc), "");
}

// The old and the new message are joined by one space, and the old one does not affect the result
// of parse.
TEST(Parse, EarlierReportStaysInFront) {
    XmlDocument doc;  // report "Empty document" from construction
    doc.text = u"<a/><b/>";
    EXPECT_FALSE(doc.parse());
    EXPECT_EQ(doc.report, u"Empty document Root element has sibling");
}

TEST(Parse, ZeroUnitEndsTheText) {
    XmlDocument doc;
    doc.report.clear();
    // The explicit length of 9 is needed, as a string built from the literal alone would stop at
    // the zero. b lies behind the zero and gets no record, so no sibling is reported, yet record 0
    // still covers all 9 units.
    doc.text = std::u16string(u"<a/>\0<b/>", 9);
    EXPECT_TRUE(doc.parse());
    EXPECT_EQ(doc.nextFreeRecord, 2);
    EXPECT_EQ(doc.record(0).length, 9);
}

TEST(ParseIndex, GrowsAcrossBlocksKeepingEveryRecord) {
    const int siblings = 200000;
    std::u16string text = u"<r>";
    for (int k = 0; k < siblings; ++k) text += u"<e/>";
    text += u"</r>";
    XmlDocument doc;
    doc.text = text;
    ASSERT_TRUE(doc.parse());
    // The document and r take two records besides the siblings, so the last e is record siblings +
    // 1. It starts after the 3 units of r's start tag and 4 for each e before it.
    EXPECT_EQ(doc.nextFreeRecord, siblings + 2);
    EXPECT_GE(doc.elementIndex.indexCapacity, siblings + 2);
    EXPECT_EQ(doc.record(siblings + 1).start, 3 + 4 * (siblings - 1));
    EXPECT_EQ(doc.record(doc.record(1).firstChild).prev, siblings + 1);
    EXPECT_EQ(indexViolation(doc), "");
}

// The first argument of grow is the number of records in use, the optional second the capacity
// asked for. A request may be met only in part, so a caller has to look at indexCapacity
// afterwards.
TEST(ParseIndex, GrowthFollowsTheSteps) {
    ElementIndex index;
    index.grow(0, 10);
    EXPECT_EQ(index.indexCapacity, 10);
    EXPECT_EQ(index.blockTableCapacity, 4);
    index.grow(10);  // half again the records in use
    EXPECT_EQ(index.indexCapacity, 15);
    index.grow(15, 1000000);  // one block at most per growth
    EXPECT_EQ(index.indexCapacity, 2 * ElementIndex::BlockSize);
    index.grow(0, 5 * ElementIndex::BlockSize);
    EXPECT_EQ(index.indexCapacity, 3 * ElementIndex::BlockSize);
    EXPECT_EQ(index.blockTableCapacity, 4);
    // Opens a fourth block that is only partly filled. Its first record gets a value, so the next
    // growth must carry that value over when it enlarges the block.
    index.grow(0, 3 * ElementIndex::BlockSize + 1);
    index[3 * ElementIndex::BlockSize].start = 7;
    index[0].start = 9;
    index.grow(0, 4 * ElementIndex::BlockSize + 1);  // the partial block is filled up first
    EXPECT_EQ(index.indexCapacity, 4 * ElementIndex::BlockSize + 1);
    // A fifth block no longer fits a table of 4 entries, so the table grows to 12 and must keep
    // the blocks it had.
    EXPECT_EQ(index.blockTableCapacity, 12);
    EXPECT_EQ(index[3 * ElementIndex::BlockSize].start, 7);
    EXPECT_EQ(index[0].start, 9);
    index[4 * ElementIndex::BlockSize - 1].start = 5;  // the refilled block holds a full block
}

// None of the end tags matches an open element. Searching all open elements for each one would
// take 100000 times 100000 steps; no time is asserted, so that would show only as a very slow run.
// At the end every a is handed up to the document, which is why the root has siblings.
TEST(ParseIndex, DeepNestingAndManyStrayEndTagsStayLinear) {
    const int depth = 100000;
    std::u16string text;
    for (int k = 0; k < depth; ++k) text += u"<a>";
    for (int k = 0; k < depth; ++k) text += u"</b>";
    XmlDocument doc;
    doc.report.clear();
    doc.text = text;
    EXPECT_FALSE(doc.parse());
    EXPECT_EQ(doc.report, u"Root element has sibling");
    EXPECT_EQ(doc.nextFreeRecord, depth + 1);
    EXPECT_EQ(indexViolation(doc), "") << "every open element is closed as unended and hung at the top";
}

// Record k is the element at depth k, so the innermost has depth - 1 as its parent. Record 1
// closes last and spans the whole text, 7 units for each level.
TEST(ParseIndex, DeeplyNestedWellFormedDocument) {
    const int depth = 100000;
    std::u16string text;
    for (int k = 0; k < depth; ++k) text += u"<a>";
    for (int k = 0; k < depth; ++k) text += u"</a>";
    XmlDocument doc;
    doc.text = text;
    EXPECT_TRUE(doc.parse());
    EXPECT_EQ(doc.record(depth).parent, depth - 1);
    EXPECT_EQ(doc.record(1).length, static_cast<int32_t>(text.size()));
    EXPECT_EQ(indexViolation(doc), "");
}

}  // namespace
