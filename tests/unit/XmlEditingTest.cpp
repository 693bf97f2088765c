/*
 * Edits the text of single elements in a parsed XmlDocument and checks that the index of records
 * still describes the new text. A parse comes first, since setElementText finds its element by
 * record number, and the edit then changes the text and the records together. The table of cases
 * compares the patched index with that of a fresh parse; the single tests cover tags that change
 * shape, refused edits and long runs of edits.
 */
#include <gtest/gtest.h>

#include "tests/support/IndexInvariants.h"
#include "tests/support/TextConversions.h"
#include "xml/XmlDocument.h"

namespace {

struct EditCase {
    const char* before;
    // Records are numbered in document order with 0 for the document, so in "<r><RFID>" the root
    // is 1 and RFID is 2.
    int32_t index;
    const char* newText;
    const char* after;
};

class EditTable : public testing::TestWithParam<EditCase> {};

TEST_P(EditTable, ReplacesContentAndKeepsTheIndexValid) {
    const EditCase& c = GetParam();
    XmlDocument doc;
    doc.text = widen(c.before);
    doc.parse();
    const std::u16string report = doc.report;
    // An edit puts in text, not elements, so the count of records must stay; even "a<b" gains
    // none, because its '<' goes in as &lt;.
    const int32_t records = doc.nextFreeRecord;

    ASSERT_TRUE(doc.setElementText(c.index, widen(c.newText)));
    EXPECT_EQ(narrow(doc.text), c.after);
    EXPECT_EQ(narrow(doc.elementText(c.index)), c.newText);
    EXPECT_EQ(doc.report, report);
    EXPECT_EQ(doc.nextFreeRecord, records);
    EXPECT_EQ(indexViolation(doc), "");

    // The index after the edit is the one a fresh parse of the new text builds.
    XmlDocument fresh;
    fresh.text = doc.text;
    fresh.parse();
    ASSERT_EQ(fresh.nextFreeRecord, doc.nextFreeRecord);
    for (int32_t k = 0; k < doc.nextFreeRecord; ++k) {
        const ElementRecord& a = doc.record(k);
        const ElementRecord& b = fresh.record(k);
        EXPECT_EQ(a.start, b.start) << "record " << k;
        EXPECT_EQ(a.length, b.length) << "record " << k;
        EXPECT_EQ(a.startTagLength, b.startTagLength) << "record " << k;
        EXPECT_EQ(a.endTagLength, b.endTagLength) << "record " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditTable,
    testing::Values(EditCase{"<r><RFID>41</RFID><d/></r>", 2, "43", "<r><RFID>43</RFID><d/></r>"},
                    EditCase{"<r><RFID>41</RFID><d/></r>", 2, "100", "<r><RFID>100</RFID><d/></r>"},
                    EditCase{"<r><RFID>41</RFID><d/></r>", 2, "", "<r><RFID></RFID><d/></r>"},
                    EditCase{"<r><RFID/><d/></r>", 2, "7", "<r><RFID>7</RFID><d/></r>"},
                    EditCase{"<r><RFID a='1' /><d/></r>", 2, "7", "<r><RFID a='1' >7</RFID><d/></r>"},
                    EditCase{"<r><v>x</v></r>", 2, "a<b & \"c\"", "<r><v>a&lt;b &amp; \"c\"</v></r>"},
                    EditCase{"<r><a><v>1</v></a><b><c/></b></r>", 3, "\xE4\xB8\xAD",
                             "<r><a><v>\xE4\xB8\xAD</v></a><b><c/></b></r>"},
                    EditCase{"<v>old</v>", 1, "new text", "<v>new text</v>"},
                    EditCase{"<r><a;b/><c/></r>", 2, "x", "<r><a;b>x</a;b><c/></r>"},
                    EditCase{"<r><a[1] k='v'></r>", 2, "x", "<r><a[1] k='v'>x</a[1]></r>"}));

TEST(Edit, EmptyElementGainsAnEndTag) {
    XmlDocument doc;
    doc.text = u"<RFID/>";
    ASSERT_TRUE(doc.parse());
    ASSERT_TRUE(doc.setElementText(1, u"7"));
    EXPECT_EQ(doc.text, u"<RFID>7</RFID>");
    // "<RFID/>" has 7 units; the edit drops the slash, leaving a start tag of 6, and 6 + 1 + 7
    // gives the document's length of 14.
    EXPECT_EQ(doc.record(1).startTagLength, 6u);
    EXPECT_EQ(doc.record(1).endTagLength, 7u);
    EXPECT_EQ(doc.record(0).length, 14);
}

TEST(Edit, UnendedElementIsClosedBeforeItsOwnBracket) {
    XmlDocument doc;
    doc.text = u"<r><v a='1'></r>";
    doc.parse();
    ASSERT_TRUE(doc.record(2).unended);
    ASSERT_TRUE(doc.setElementText(2, u"9"));
    EXPECT_EQ(doc.text, u"<r><v a='1'>9</v></r>");
    EXPECT_FALSE(doc.record(2).unended);
    EXPECT_EQ(doc.record(2).startTagLength, 9u);
    EXPECT_EQ(doc.elementText(2), u"9");
    EXPECT_EQ(indexViolation(doc), "");
}

TEST(Edit, RefusesElementsWithChildrenAndTheDocument) {
    XmlDocument doc;
    doc.text = u"<r><a/></r>";
    doc.parse();
    EXPECT_FALSE(doc.setElementText(1, u"x"));
    EXPECT_FALSE(doc.setElementText(0, u"x"));
    EXPECT_FALSE(doc.setElementText(3, u"x"));
    EXPECT_EQ(doc.text, u"<r><a/></r>");
}

TEST(Edit, RepeatedEditsStayConsistent) {
    XmlDocument doc;
    doc.text = u"<r><RFID>1</RFID><x>t</x></r>";
    doc.parse();
    for (int k = 0; k < 200; ++k) {
        // k % 13 runs the length from 0 to 12 and back to 0, so the edits grow the text, shrink it
        // by 12 at once and empty it.
        ASSERT_TRUE(doc.setElementText(2, std::u16string(static_cast<size_t>(k % 13), u'9')));
        ASSERT_EQ(indexViolation(doc), "") << "after edit " << k;
    }
    // Record 3 lies behind the edited one, so its text is found only if the edits moved its start
    // by the change in length.
    EXPECT_EQ(doc.elementText(3), u"t");
}

}  // namespace
