/*
 * Saves and loads XML files in temporary directories and checks the bytes on disk, the text in
 * memory, the flags and the report. A read picks the encoding from a byte-order mark, a
 * declaration or the bytes themselves and notes in the flags what it found; the write takes those
 * flags, or the declaration in the text, to choose the encoding again. The round trips therefore
 * hand the flags of the read to the write. Later tests make single steps of a save or read fail
 * and check that the original file stays whole and the report gives the reason.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/FailingFiles.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"
#include "text/CodePages.h"
#include "xml/DeclaredEncoding.h"
#include "xml/XmlDocument.h"

namespace {

const std::string utf8Mark = "\xEF\xBB\xBF";

// Spells out the UTF-16 bytes unit by unit, so the result does not depend on the byte order of the
// machine. U+4E2D gives 2D 4E in little endian and 4E 2D in big endian; a surrogate pair is two
// units, swapped one by one. No byte-order mark is added: callers put it in front.
std::string utf16Bytes(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t u : text) {
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

struct LoadCase {
    const char* title;
    // A std::string because the UTF-16 rows hold zero bytes, at which a plain C string would end.
    std::string bytes;
    const char* text;  // UTF-8 of the expected document text
    uint32_t flags;
    const char* report;
};

class LoadTable : public testing::TestWithParam<LoadCase> {};

// Loading puts the text, flags and report in place; saving unchanged writes the same bytes.
TEST_P(LoadTable, ReadsAndWritesBackTheSameBytes) {
    const LoadCase& c = GetParam();
    TempDirectory dir;
    dir.write(u"in.xml", c.bytes);
    std::u16string text, report;
    uint32_t flags = 0;
    ASSERT_TRUE(XmlDocument::readDocumentFile(dir.file(u"in.xml"), text, &report, &flags)) << narrow(report);
    EXPECT_EQ(narrow(text), c.text);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(narrow(report), c.report);

    // The text no longer holds the mark, so the write knows of it only through the flags the read
    // filled in; the same goes for bytes that were taken as ANSI by detection.
    ASSERT_TRUE(XmlDocument::writeDocumentFile(dir.file(u"out.xml"), text, &report, &flags)) << narrow(report);
    EXPECT_EQ(dir.read(u"out.xml"), c.bytes);
    EXPECT_EQ(flags, c.flags);
}

// Strings in one file are initialised in the order they are defined, so the declaration must stay
// above the documents built from it, here and further down. It is 39 bytes long, which the lengths
// in the reports include.
const std::string gb2312Declaration = "<?xml version='1.0' encoding='gb2312'?>";
const std::string gb2312Document = gb2312Declaration + "<r>\xD6\xD0\xCE\xC4</r>";
const std::string htmlDocument =
    "<html><head><meta http-equiv='Content-Type' content='text/html; charset=gb2312'></head>"
    "<body>\xD6\xD0</body></html>";

// A mark is not counted in the report's length: the first row has 9 bytes and 8 units after its
// mark, while the UTF-16 rows count units, two for a character beyond U+FFFF. Flags tell how the
// encoding was found: valid UTF-8 that starts with '<' leaves them at 0, but with a blank in front
// the same bytes give FileUtf8Detected. A declared name, even an unknown one, leaves them at 0 as
// well.
INSTANTIATE_TEST_SUITE_P(
    Encodings, LoadTable,
    testing::Values(
        LoadCase{"utf8_mark", utf8Mark + "<r>\xC3\xA9</r>", "<r>\xC3\xA9</r>", FileUtf8Bom,
                 "UTF-8 BOM + length 9 to 8 wide chars "},
        LoadCase{"utf16le_mark", "\xFF\xFE" + utf16Bytes(u"<r>\u4E2D</r>", false), "<r>\xE4\xB8\xAD</r>", FileUtf16LE,
                 "UTF-16LE BOM + length 8 "},
        LoadCase{"utf16be_mark", "\xFE\xFF" + utf16Bytes(u"<r>\u4E2D\U0001F600</r>", true),
                 "<r>\xE4\xB8\xAD\xF0\x9F\x98\x80</r>", FileUtf16BE, "UTF-16BE BOM + length 10 endian swap "},
        LoadCase{"declared_gb2312", gb2312Document,
                 "<?xml version='1.0' encoding='gb2312'?><r>\xE4\xB8\xAD\xE6\x96\x87</r>", 0,
                 "gb2312 length 50 to 48 wide chars "},
        LoadCase{"html_meta", htmlDocument,
                 "<html><head><meta http-equiv='Content-Type' content='text/html; charset=gb2312'></head>"
                 "<body>\xE4\xB8\xAD</body></html>",
                 0, "gb2312 length 109 to 108 wide chars "},
        LoadCase{"undeclared_starts_with_tag", "<r>\xC3\xA9</r>", "<r>\xC3\xA9</r>", 0,
                 "UTF-8 length 9 to 8 wide chars "},
        LoadCase{"detected_utf8", " <r>\xC3\xA9</r>", " <r>\xC3\xA9</r>", FileUtf8Detected,
                 "UTF-8 length 10 (used UTF-8 detection) to 9 wide chars "},
        LoadCase{"detected_ansi", " <r>\xE9</r>", " <r>\xC3\xA9</r>", FileAnsiDetected,
                 "ANSI length 9 (used UTF-8 detection) to 9 wide chars "},
        // A first '<' does not make the bytes UTF-8: they are looked at as any others.
        LoadCase{"undeclared_tag_ansi", "<r>\xE9</r>", "<r>\xC3\xA9</r>", FileAnsiDetected,
                 "ANSI length 8 (used UTF-8 detection) to 8 wide chars "},
        // Invalid by UTF-8's rules, though every byte after a lead has its top bit set.
        LoadCase{"undeclared_tag_overlong", "<r>\xC0\xAF</r>", "<r>\xC3\x80\xC2\xAF</r>", FileAnsiDetected,
                 "ANSI length 9 (used UTF-8 detection) to 9 wide chars "},
        LoadCase{"undeclared_tag_surrogate", "<r>\xED\xA0\xBD</r>", "<r>\xC3\xAD\xC2\xA0\xC2\xBD</r>", FileAnsiDetected,
                 "ANSI length 10 (used UTF-8 detection) to 10 wide chars "},
        LoadCase{"undeclared_tag_lead_after_lead", "<r>\xC3\xC3</r>", "<r>\xC3\x83\xC3\x83</r>", FileAnsiDetected,
                 "ANSI length 9 (used UTF-8 detection) to 9 wide chars "},
        LoadCase{"detected_ansi_past_u10ffff", " <r>\xF4\xA2\xA2\xA2</r>", " <r>\xC3\xB4\xC2\xA2\xC2\xA2\xC2\xA2</r>",
                 FileAnsiDetected, "ANSI length 12 (used UTF-8 detection) to 12 wide chars "},
        LoadCase{"unknown_encoding_is_ansi", "<?xml version='1.0' encoding='x-bogus'?><r>\xE9</r>",
                 "<?xml version='1.0' encoding='x-bogus'?><r>\xC3\xA9</r>", 0, "x-bogus length 48 to 48 wide chars "}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.title); });

std::string repeated(const std::string& piece, size_t times) {
    std::string result;
    for (size_t k = 0; k < times; ++k) result += piece;
    return result;
}

// A comment of Chinese characters and then a declaration: 2 bytes a character in GBK, 3 in UTF-8.
std::string declaredAfterChinese(size_t characters, const std::string& encoding) {
    // With 300 characters the declaration starts at byte 607 in GBK, inside the first 1024 bytes.
    // With 520 it starts at unit 527 of the text but at byte 1047 in GBK (4 + 2 * 520 + 3), where
    // a read no longer finds it, so the save has to use an encoding the read will detect.
    return "<!--" + repeated("\xE4\xB8\xAD", characters) + "--><?xml version='1.0' encoding='" + encoding +
           "'?><r>\xE4\xB8\xAD</r>";
}

struct SaveCase {
    const char* title;
    std::string text;  // UTF-8 of the document text
    uint32_t flags;
    const char* encoding;  // what the save writes and the read takes
};

class SaveTable : public testing::TestWithParam<SaveCase> {};

// Whatever the save writes, a read of the file takes it the same way and gives the text back.
TEST_P(SaveTable, SavedFileLoadsBackAsTheSameText) {
    const SaveCase& c = GetParam();
    TempDirectory dir;
    const std::u16string text = widen(c.text);
    std::u16string report;
    uint32_t flags = c.flags;
    ASSERT_TRUE(XmlDocument::writeDocumentFile(dir.file(u"s.xml"), text, &report, &flags)) << narrow(report);
    // The 8 is the length of " length ". Just this beginning is compared, because a save goes on
    // with "from wide length" and a read with "to ... wide chars".
    EXPECT_EQ(narrow(report).substr(0, strlen(c.encoding) + 8), std::string(c.encoding) + " length ");
    std::u16string readBack;
    // The read gets no flags from the save and must find the encoding from the bytes alone, as a
    // later load would.
    ASSERT_TRUE(XmlDocument::readDocumentFile(dir.file(u"s.xml"), readBack, &report, nullptr)) << narrow(report);
    EXPECT_EQ(narrow(report).substr(0, strlen(c.encoding) + 8), std::string(c.encoding) + " length ");
    EXPECT_EQ(narrow(readBack), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, SaveTable,
    testing::Values(
        SaveCase{"declared_within_first_kilobyte", declaredAfterChinese(300, "gb2312"), 0, "gb2312"},
        // Inside the first 1024 units of the text, but past the first 1024 bytes in GBK.
        SaveCase{"declared_past_first_kilobyte", declaredAfterChinese(520, "gb2312"), 0, "UTF-8"},
        SaveCase{"declared_past_first_kilobyte_detected_utf8", " " + declaredAfterChinese(520, "gb2312"),
                 FileUtf8Detected, "UTF-8"},
        // Without byte-order mark a read drops the zero bytes and decodes the rest as UTF-8.
        SaveCase{"declared_utf32", "<?xml version='1.0' encoding='UTF-32'?><r>\xE4\xB8\xAD</r>", 0, "UTF-32"},
        SaveCase{"declared_utf32_after_blank", " <?xml version='1.0' encoding='UTF-32LE'?><r>\xE4\xB8\xAD</r>", 0,
                 "UTF-32LE"},
        SaveCase{"declared_utf16", "<?xml version='1.0' encoding='utf-16'?><r>\xE4\xB8\xAD</r>", 0, "utf-16"},
        SaveCase{"declared_unicode", "<?xml version='1.0' encoding='unicode'?><r>\xE4\xB8\xAD</r>", 0, "unicode"},
        SaveCase{"declared_unicode_big_endian", "<?xml version='1.0' encoding='unicodeFFFE'?><r>\xE4\xB8\xAD</r>", 0,
                 "unicodeFFFE"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.title); });

struct LargeFileCase {
    const char* title;
    size_t at;  // where `byte` replaces the byte there; npos: nowhere
    char byte;
};

// Code page 1252 and Latin-1 agree on ASCII and on the bytes A0 to FF, all that these files hold.
std::u16string latin1(const std::string& bytes) {
    std::u16string text;
    // The loop variable is unsigned so that byte E4 becomes U+00E4; a signed char would be
    // extended to FFE4.
    for (unsigned char b : bytes) text += static_cast<char16_t>(b);
    return text;
}

class LargeUndeclaredFile : public testing::TestWithParam<LargeFileCase> {};

// A file larger than one piece of reading, with a three-byte character across every 64 KiB
// boundary, which must wait for its other bytes: it is UTF-8 only when all its bytes are, and one
// byte that UTF-8 does not allow, wherever it stands, makes the whole file ANSI.
TEST_P(LargeUndeclaredFile, IsUtf8OnlyWhenAllItsBytesAre) {
    const LargeFileCase& c = GetParam();
    // The start tag and blanks take 6 bytes and each added piece 4, so an E4 stands at 7 + 4 * k;
    // k = 16382 puts it at 65535, the last byte before the boundary. Without the three blanks the
    // boundary would fall between characters. The loop stops at 200002 bytes, and the end tag
    // makes it 200006.
    std::string bytes = "<r>   ";
    while (bytes.size() < 200000) bytes += "a\xE4\xB8\xAD";
    bytes += "</r>";
    ASSERT_EQ(bytes.substr(65535, 2), "\xE4\xB8");
    const bool utf8 = c.at == std::string::npos;
    if (!utf8) bytes[c.at] = c.byte;
    TempDirectory dir;
    dir.write(u"big.xml", bytes);
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"big.xml"))) << narrow(doc.report);
    // As UTF-8 the 49999 three-byte characters shrink to one unit each, so 200006 bytes give
    // 100008 units; as ANSI each byte is one unit and the count stays.
    const std::u16string expected = utf8 ? widen(bytes) : latin1(bytes);
    EXPECT_EQ(doc.text.size(), expected.size());
    EXPECT_TRUE(doc.text == expected);
    const std::string length = std::to_string(bytes.size()), units = std::to_string(expected.size());
    EXPECT_EQ(narrow(doc.report),
              utf8 ? "UTF-8 length " + length + " to " + units + " wide chars "
                   : "ANSI length " + length + " (used UTF-8 detection) to " + units + " wide chars ");
    EXPECT_EQ(doc.docFlags, utf8 ? 0u : uint32_t{FileAnsiDetected});
    ASSERT_TRUE(doc.save(dir.file(u"big.xml"))) << narrow(doc.report);
    EXPECT_TRUE(dir.read(u"big.xml") == bytes) << "saved back byte for byte";
}

// Offset 6 holds the first 'a', 65535 the lead E4 of the character across the boundary and 65536
// its second byte B8, so 'b' there leaves a lead without its continuation. Offset 199998 is an 'a'
// past the last boundary at 196608, so the bad byte shows up after nearly the whole file has
// passed as UTF-8. F5 is not valid anywhere in UTF-8.
INSTANTIATE_TEST_SUITE_P(Positions, LargeUndeclaredFile,
                         testing::Values(LargeFileCase{"valid", std::string::npos, 0},
                                         LargeFileCase{"bad_in_first_piece", 6, '\xF5'},
                                         LargeFileCase{"lead_never_allowed_at_a_piece_end", 65535, '\xF5'},
                                         LargeFileCase{"character_cut_after_a_piece_end", 65536, 'b'},
                                         LargeFileCase{"bad_in_last_piece", 199998, '\xF5'}),
                         [](const testing::TestParamInfo<LargeFileCase>& info) {
                             return std::string(info.param.title);
                         });

TEST(ReadFile, ZeroUnitsAreDroppedAndCounted) {
    TempDirectory dir;
    // The length is given because a literal alone would end at its first zero byte. The report's
    // length of 4 is that of the file, before the two zeros are dropped.
    dir.write(u"ab.txt", std::string("a\0b\0", 4));
    std::u16string text, report;
    ASSERT_TRUE(XmlDocument::readDocumentFile(dir.file(u"ab.txt"), text, &report, nullptr));
    EXPECT_EQ(text, u"ab");
    EXPECT_EQ(report, u"UTF-8 length 4 (2 nulls removed) (used UTF-8 detection) to 2 wide chars ");
}

TEST(ReadFile, EmptyFileReadsAsEmptyText) {
    TempDirectory dir;
    dir.write(u"empty.xml", "");
    XmlDocument doc;
    // The read itself succeeds and gives no text; load is false because the parse finds nothing to
    // index, and its "Empty document" follows the file's part of the report.
    EXPECT_FALSE(doc.load(dir.file(u"empty.xml")));
    EXPECT_EQ(doc.text, u"");
    EXPECT_EQ(doc.report, u"ANSI 0 length  Empty document");
}

TEST(ReadFile, MissingFileFailsWithTheSystemMessageAndNoParse) {
    TempDirectory dir;
    XmlDocument doc;
    doc.text = u"<old><x/></old>";
    doc.parse();
    EXPECT_FALSE(doc.load(dir.file(u"missing.xml")));
    EXPECT_FALSE(doc.report.empty());
    EXPECT_EQ(doc.report.find(u'\n'), std::u16string::npos);
    EXPECT_EQ(doc.report.find(u"Empty document"), std::u16string::npos) << "a failed read is not parsed";
    EXPECT_EQ(doc.text, u"");
    EXPECT_EQ(doc.elementText(2), u"") << "no record of the old text survives";
    EXPECT_FALSE(doc.findNext(nullptr));
}

TEST(ReadFile, DeclaredUtf16WithoutMarkReadsAsUtf8) {
    TempDirectory dir;
    dir.write(u"u.xml", "<?xml version='1.0' encoding='utf-16'?><r>\xC3\xA9</r>");
    // In UTF-16 these ASCII characters have a zero high byte. The read drops the zeros, and what
    // is left is the plain ASCII document, whatever the declaration says.
    dir.write(u"z.xml", utf16Bytes(u"<?xml version='1.0' encoding='UTF-32'?><r>x</r>", false));
    XmlDocument doc;
    EXPECT_TRUE(doc.load(dir.file(u"u.xml")));
    // Record 1 is r, since the declaration gets no record. The name in it shows up in the report,
    // although the bytes are decoded as UTF-8: 48 bytes, 47 units.
    EXPECT_EQ(doc.elementText(1), u"\u00E9");
    EXPECT_EQ(doc.report, u"utf-16 length 48 to 47 wide chars ");
    EXPECT_TRUE(doc.load(dir.file(u"z.xml")));
    EXPECT_EQ(doc.elementText(1), u"x");
}

TEST(Load, ParsesAndPutsTheFileReportInFront) {
    TempDirectory dir;
    dir.write(u"m.xml", "<r><a/><b>1 &amp; 2</b></r>");
    XmlDocument doc;
    doc.docFlags = FileUtf16BE;  // left over from an earlier document: a load starts afresh
    ASSERT_TRUE(doc.load(dir.file(u"m.xml")));
    EXPECT_EQ(doc.report, u"UTF-8 length 27 to 27 wide chars ");
    EXPECT_EQ(doc.docFlags, 0u);
    EXPECT_EQ(doc.elementText(3), u"1 & 2");
}

TEST(Save, RewritesTheCounterInTheFilesOwnEncoding) {
    TempDirectory dir;
    dir.write(u"QuelmPair.xml", gb2312Declaration + "<r><RFID>41</RFID><n>\xD6\xD0</n></r>");
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"QuelmPair.xml")));
    ASSERT_TRUE(doc.setElementText(2, u"100"));
    ASSERT_TRUE(doc.save(dir.file(u"QuelmPair.xml"))) << narrow(doc.report);
    EXPECT_EQ(dir.read(u"QuelmPair.xml"), gb2312Declaration + "<r><RFID>100</RFID><n>\xD6\xD0</n></r>");
    EXPECT_EQ(narrow(doc.report), "gb2312 length 71 from wide length 70 ");
    // A save writes a new file and puts it in the place of the old one, so a second file would
    // mean that the new one was not moved.
    EXPECT_EQ(dir.fileCount(), 1u) << "no file is left beside it";
}

TEST(Save, Utf16LittleEndianKeepsItsMark) {
    TempDirectory dir;
    dir.write(u"w.xml", "\xFF\xFE" + utf16Bytes(u"<r>1</r>", false));
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"w.xml")));
    ASSERT_TRUE(doc.setElementText(1, u"22"));
    ASSERT_TRUE(doc.save(dir.file(u"w.xml")));
    EXPECT_EQ(dir.read(u"w.xml"), "\xFF\xFE" + utf16Bytes(u"<r>22</r>", false));
    EXPECT_EQ(doc.report, u"UTF-16LE BOM + length 9 ");
}

TEST(Save, NotesCharactersTheCodePageCannotHold) {
    TempDirectory dir;
    std::u16string report;
    uint32_t flags = 0;
    // A lost character is not a failure: the write returns true with '?' in its place, and the
    // note in the report has to tell of it, as both lengths are 54.
    ASSERT_TRUE(XmlDocument::writeDocumentFile(
        dir.file(u"l.xml"), u"<?xml version='1.0' encoding='windows-1252'?><r>\u4E2D\u00E9</r>", &report, &flags));
    EXPECT_EQ(dir.read(u"l.xml"), "<?xml version='1.0' encoding='windows-1252'?><r>?\xE9</r>");
    EXPECT_EQ(report, u"windows-1252 length 54 from wide length 54 (chars lost in conversion!) ");
}

// Declared UTF-16 without mark is read as UTF-8, so it is written so: a counter save must not fail.
TEST(Save, DeclaredUtf16WithoutMarkIsWrittenAsUtf8) {
    const std::string saved = "<r><n>\xE4\xB8\xAD</n><RFID>6</RFID></r>";  // one character of three bytes
    for (const char* name : {"utf-16", "UTF-16", "unicode", "unicodeFFFE"}) {
        TempDirectory dir;
        const std::string declaration = std::string("<?xml version='1.0' encoding='") + name + "'?>";
        dir.write(u"QuelmPair.xml", declaration + "<r><n>\xE4\xB8\xAD</n><RFID>5</RFID></r>");
        XmlDocument doc;
        ASSERT_TRUE(doc.load(dir.file(u"QuelmPair.xml"))) << name;
        ASSERT_TRUE(doc.setElementText(3, u"6"));
        ASSERT_TRUE(doc.save(dir.file(u"QuelmPair.xml"))) << name << ": " << narrow(doc.report);
        const size_t bytes = declaration.size() + saved.size();
        // The three-byte character is one unit, so the wide length is two less: for "utf-16" 70
        // bytes from 68 units. The name is reported as the file spells it.
        EXPECT_EQ(narrow(doc.report), std::string(name) + " length " + std::to_string(bytes) + " from wide length " +
                                          std::to_string(bytes - 2) + " ");
        EXPECT_EQ(dir.read(u"QuelmPair.xml"), declaration + saved) << name;
        EXPECT_EQ(dir.fileCount(), 1u);
    }
}

#ifndef _WIN32
// Natively a code page without a converter: the text converts to nothing.
TEST(Save, ConversionToNothingFailsAndKeepsTheOriginal) {
    TempDirectory dir;
    const std::string original = " <r>\xE9</r>";
    dir.write(u"QuelmPair.xml", original);
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"QuelmPair.xml")));
    ASSERT_EQ(doc.docFlags, uint32_t{FileAnsiDetected});
    ASSERT_TRUE(doc.setElementText(1, u"6"));
    // The code page is changed after the load, which still needs the real one to decode E9, and
    // put back right after the save because later tests share it. An ASSERT on the save would
    // return before that and leave page 1 set.
    const unsigned saved = CodePages::ansiCodePage();
    CodePages::setAnsiCodePage(1);
    EXPECT_FALSE(doc.save(dir.file(u"QuelmPair.xml")));
    CodePages::setAnsiCodePage(saved);
    EXPECT_EQ(dir.read(u"QuelmPair.xml"), original);
    // The report names the code page that has no converter.
    EXPECT_EQ(doc.report, u"code page 1 is not available on this system");
    EXPECT_EQ(dir.fileCount(), 1u);
}
#endif

// UTF-7 writes "<?xml" as "+ADw?xml": a read of its own bytes finds no declaration. Plain bytes
// read in UTF-7 give the text back only while it has no '+'; otherwise the save must fail.
TEST(Save, EncodingThatHidesItsOwnDeclaration) {
    struct Case {
        const char* original;
        const char* edit;
        bool saved;
    };
    for (const Case& c : {Case{"<?xml version='1.0' encoding='UTF-7'?><r>5</r>", "6", true},
                          Case{"<?xml version='1.0' encoding='UTF-7'?><r>5</r>", "6+1", false}}) {
        TempDirectory dir;
        dir.write(u"QuelmPair.xml", c.original);
        XmlDocument doc;
        ASSERT_TRUE(doc.load(dir.file(u"QuelmPair.xml")));
        ASSERT_TRUE(doc.setElementText(1, widen(c.edit)));
        EXPECT_EQ(doc.save(dir.file(u"QuelmPair.xml")), c.saved) << c.edit << ": " << narrow(doc.report);
        // A second document reads what is on disk, so the check does not lean on the text that doc
        // still holds in memory.
        XmlDocument again;
        ASSERT_TRUE(again.load(dir.file(u"QuelmPair.xml"))) << c.edit;
        EXPECT_EQ(narrow(again.elementText(1)), c.saved ? c.edit : "5") << c.edit;
        EXPECT_EQ(dir.fileCount(), 1u);
    }
}

// A file read in the ANSI code page is written in it again; where those bytes would be taken as
// UTF-8 by the next read (the edit took away the only ones that are not), the save refuses.
TEST(Save, AnsiBytesThatWouldReadBackAsUtf8AreRefused) {
    struct Case {
        const char* original;
        const char* saved;  // nullptr: refused, the file stays as it was
    };
    // Record 3 is c, and the edit turns its FF into '1'. In the first row C3 A9 is left, which is
    // valid UTF-8 for another text, so the save refuses. In the second just ASCII is left, which
    // reads the same both ways. In the third the FF in d still marks the file as not UTF-8, so C3
    // A9 may be written.
    for (const Case& c :
         {Case{" <x><r>\xC3\xA9</r><c>\xFF</c></x>", nullptr},
          Case{" <x><r>a</r><c>\xFF</c></x>", " <x><r>a</r><c>1</c></x>"},
          Case{" <x><r>\xC3\xA9</r><c>\xFF</c><d>\xFF</d></x>", " <x><r>\xC3\xA9</r><c>1</c><d>\xFF</d></x>"}}) {
        TempDirectory dir;
        dir.write(u"m.xml", c.original);
        XmlDocument doc;
        ASSERT_TRUE(doc.load(dir.file(u"m.xml"))) << narrow(doc.report);
        ASSERT_EQ(doc.docFlags, uint32_t{FileAnsiDetected}) << c.original;
        ASSERT_TRUE(doc.setElementText(3, u"1"));
        EXPECT_EQ(doc.save(dir.file(u"m.xml")), c.saved != nullptr) << c.original << ": " << narrow(doc.report);
        EXPECT_EQ(dir.read(u"m.xml"), c.saved ? c.saved : c.original);
        if (!c.saved) {
            EXPECT_EQ(doc.report, u"Cannot write the text in ANSI: it would read back as UTF-8");
        }
        EXPECT_EQ(dir.fileCount(), 1u);
    }
}

// ---- saves and reads that fail part-way ---------------------------------------------------------

std::string repeatedBytes(const std::string& piece, size_t times) {
    std::string result;
    for (size_t k = 0; k < times; ++k) result += piece;
    return result;
}

// A model table of some kilobytes, so that a write can stop well inside it.
const std::string gbkTable = gb2312Declaration + "<r><RFID>41</RFID><n>" + repeatedBytes("\xD6\xD0", 2000) + "</n></r>";
const std::string utf16Table =
    "\xFF\xFE" + utf16Bytes(u"<r><RFID>41</RFID><n>" + std::u16string(1000, u'\u4E2D') + u"</n></r>", false);

struct FailedSaveCase {
    const char* title;
    // Points to one of the tables above, which live until the program ends; the UTF-16 one holds
    // zero bytes, so its length has to come from the std::string.
    const std::string* original;
    FailingFiles::Step step;
    SystemError::Code error;
    // Counted from the start of the file, mark included: a count of 1 cuts the two-byte mark in
    // half. Rows for steps other than Write give 0.
    size_t bytesBeforeFailing;
    const char* reportBefore;  // the report's text before the system's message
};

class FailedSave : public testing::TestWithParam<FailedSaveCase> {};

// Whatever step fails, the file keeps its old bytes, no new file is left beside it, the report
// gives the system's reason, and the document keeps its edit for a later save.
TEST_P(FailedSave, LeavesTheOriginalWholeAndTellsWhy) {
    const FailedSaveCase& c = GetParam();
    TempDirectory dir;
    dir.write(u"QuelmPair.xml", *c.original);
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"QuelmPair.xml"))) << narrow(doc.report);
    ASSERT_TRUE(doc.setElementText(2, u"43"));

    // Made after the load and the edit, so that just the save below runs into the fault.
    FailingFiles files(c.step, c.error, c.bytesBeforeFailing);
    EXPECT_FALSE(doc.save(dir.file(u"QuelmPair.xml"), files));
    EXPECT_GE(files.failures, 1);
    EXPECT_TRUE(dir.read(u"QuelmPair.xml") == *c.original) << "the original changed";
    EXPECT_EQ(dir.fileCount(), 1u) << "a file is left beside the original";
    const std::u16string reason = SystemError::text(c.error);
    // An empty reason would make the comparison below pass with no message at all.
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(narrow(doc.report), c.reportBefore + narrow(reason));

    EXPECT_EQ(doc.elementText(2), u"43");
    // This save goes without the failing files; it succeeds only if the failed one left the
    // document's text and flags usable.
    ASSERT_TRUE(doc.save(dir.file(u"QuelmPair.xml"))) << narrow(doc.report);
    XmlDocument again;
    ASSERT_TRUE(again.load(dir.file(u"QuelmPair.xml")));
    EXPECT_EQ(again.elementText(2), u"43");
}

// What the report says before the reason shows how far the save came: nothing when the new file or
// the mark fails, the encoding's name once the text is being written. gbkTable has 4068 bytes, so
// 1500 and 3000 stop inside its run of characters; 101 is odd and cuts a UTF-16 unit in half.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedSave,
    testing::Values(
        FailedSaveCase{"write_stops_part_way", &gbkTable, FailingFiles::Step::Write, SystemError::deviceFault, 1500,
                       "gb2312 "},
        FailedSaveCase{"disk_full_part_way", &gbkTable, FailingFiles::Step::Write, SystemError::diskFull, 3000,
                       "gb2312 "},
        FailedSaveCase{"disk_full_at_once", &gbkTable, FailingFiles::Step::Write, SystemError::diskFull, 0, "gb2312 "},
        FailedSaveCase{"byte_order_mark_cut", &utf16Table, FailingFiles::Step::Write, SystemError::diskFull, 1, ""},
        FailedSaveCase{"utf16_text_cut", &utf16Table, FailingFiles::Step::Write, SystemError::deviceFault, 101,
                       "UTF-16LE BOM + "},
        FailedSaveCase{"flush_fails", &gbkTable, FailingFiles::Step::Flush, SystemError::deviceFault, 0, "gb2312 "},
        FailedSaveCase{"close_fails", &gbkTable, FailingFiles::Step::Close, SystemError::diskFull, 0, "gb2312 "},
        FailedSaveCase{"replace_fails", &gbkTable, FailingFiles::Step::Replace, SystemError::inUse, 0, "gb2312 "},
        FailedSaveCase{"utf16_replace_fails", &utf16Table, FailingFiles::Step::Replace, SystemError::accessDenied, 0,
                       "UTF-16LE BOM + "},
        FailedSaveCase{"new_file_not_created", &gbkTable, FailingFiles::Step::CreateNew, SystemError::accessDenied, 0,
                       ""}),
    [](const testing::TestParamInfo<FailedSaveCase>& info) { return std::string(info.param.title); });

struct FailedReadCase {
    const char* title;
    std::string bytes;
    size_t bytesBeforeFailing;
    const char* reportBefore;
};

class FailedRead : public testing::TestWithParam<FailedReadCase> {};

TEST_P(FailedRead, LoadsNothingAndTellsWhy) {
    const FailedReadCase& c = GetParam();
    TempDirectory dir;
    dir.write(u"m.xml", c.bytes);
    XmlDocument doc;
    FailingFiles files(FailingFiles::Step::Read, SystemError::readFault, c.bytesBeforeFailing);
    EXPECT_FALSE(doc.load(dir.file(u"m.xml"), files));
    EXPECT_GE(files.failures, 1);
    EXPECT_EQ(narrow(doc.report), c.reportBefore + narrow(SystemError::text(SystemError::readFault)));
    EXPECT_EQ(doc.text, u"");
    EXPECT_FALSE(doc.findNext(nullptr));
}

// 20000 elements of 10 bytes and 7 bytes around them make 200007, enough for a fault after 71024
// bytes to fall past the first 64 KiB piece.
const std::string largeUtf8 = "<r>" + repeatedBytes("<a>\xE4\xB8\xAD</a>", 20000) + "</r>";

// A fault within the first 1024 bytes comes before the encoding is chosen, so the report has no
// name. The undeclared file is reported as ANSI though its bytes so far are valid UTF-8, because
// that is settled only once the whole file has been seen.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedRead,
    testing::Values(FailedReadCase{"in_the_head", gbkTable, 10, ""},
                    FailedReadCase{"after_the_head", gbkTable, 1024 + 100, "gb2312 "},
                    FailedReadCase{"utf16_after_the_head", utf16Table, 1024 + 100, "UTF-16LE BOM + "},
                    FailedReadCase{"undeclared_in_a_later_piece", largeUtf8, 1024 + 70000, "ANSI "},
                    FailedReadCase{"declared_utf8_in_a_later_piece",
                                   "<?xml version='1.0' encoding='utf-8'?>" + largeUtf8, 1024 + 70000, "utf-8 "}),
    [](const testing::TestParamInfo<FailedReadCase>& info) { return std::string(info.param.title); });

// A read-only model table is not replaced behind its owner's back, not even by root: the save
// fails, the file keeps its bytes and its mode, and the report says why.
TEST(Save, ReadOnlyFileIsRefusedAndStaysWhole) {
    TempDirectory dir;
    dir.write(u"QuelmPair.xml", gbkTable);
    const std::filesystem::path path = dir.path(u"QuelmPair.xml");
    const auto writable = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                          std::filesystem::perms::others_write;
    std::filesystem::permissions(path, writable, std::filesystem::perm_options::remove);
    const std::filesystem::perms readOnly = std::filesystem::status(path).permissions();
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"QuelmPair.xml")));
    ASSERT_TRUE(doc.setElementText(2, u"43"));

    EXPECT_FALSE(doc.save(dir.file(u"QuelmPair.xml")));
    EXPECT_EQ(narrow(doc.report), "gb2312 " + narrow(SystemError::text(SystemError::accessDenied)));
    EXPECT_TRUE(dir.read(u"QuelmPair.xml") == gbkTable);
    EXPECT_EQ(std::filesystem::status(path).permissions(), readOnly);
    EXPECT_EQ(dir.fileCount(), 1u);
    // Put back because Windows does not readily delete a read-only file, and the temporary
    // directory has to go.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

#ifndef _WIN32
TEST(Save, KeepsTheFilesMode) {
    TempDirectory dir;
    dir.write(u"QuelmPair.xml", gbkTable);
    const std::filesystem::path path = dir.path(u"QuelmPair.xml");
    // The save puts a new file in place of the old one, and a new file commonly gets 0644; 0640
    // shows whether the old mode was carried over.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"QuelmPair.xml")));
    ASSERT_TRUE(doc.setElementText(2, u"43"));
    ASSERT_TRUE(doc.save(dir.file(u"QuelmPair.xml"))) << narrow(doc.report);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}
#endif

TEST(Save, UnwritableTargetFailsWithTheSystemMessage) {
    TempDirectory dir;
    XmlDocument doc;
    // The text is set without a parse, which a save does not need, so the missing folder is what
    // makes it fail.
    doc.text = u"<r/>";
    EXPECT_FALSE(doc.save(dir.file(u"no-such-folder/QuelmPair.xml")));
    EXPECT_FALSE(doc.report.empty());
    EXPECT_EQ(dir.fileCount(), 0u);
}

TEST(Save, Utf8MarkWinsOverADeclaredEncoding) {
    TempDirectory dir;
    const std::string bytes = utf8Mark + "<?xml version='1.0' encoding='gb2312'?><r>\xE4\xB8\xAD</r>";
    dir.write(u"m.xml", bytes);
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"m.xml")));
    // The save must heed the mark before the declaration: in gb2312 the character would be the two
    // bytes D6 D0, not the three read from the file.
    ASSERT_TRUE(doc.save(dir.file(u"m.xml")));
    EXPECT_EQ(dir.read(u"m.xml"), bytes);
}

TEST(DeclaredEncoding, FindsTheNameWhereItIsDeclared) {
    // The names of tags and attributes match in either case, and the encoding comes back as
    // spelled. An XML declaration counts at the start or after a comment; another instruction or
    // an element in front hides it. A meta counts inside html and before the head ends; a refresh
    // is passed over, but the first Content-Type decides even when it has no content.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"<?xml version='1.0' encoding='GB2312'?><r/>", u"GB2312"},
        {u"<?XML VERSION=\"1.0\" ENCODING=\"big5\"?><r/>", u"big5"},
        {u"<?xml encoding='utf-8'?><r/>", u""},  // only found in second or later place
        {u"<?xml version='1.0'?><r/>", u""},
        {u"<r/><?xml version='1.0' encoding='x'?>", u""},
        {u"<!-- c --><?xml version='1.0' encoding='x'?>", u"x"},
        {u"<?pi?><?xml version='1.0' encoding='x'?>", u""},
        {u"<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"></head></html>",
         u"UTF-8"},
        {u"<html><head></head><meta http-equiv='Content-Type' content='text/html; charset=x'></html>", u""},
        {u"<html><meta http-equiv='refresh' content='5'><meta http-equiv='Content-Type' content='a; charset=k'>", u"k"},
        {u"<html><meta http-equiv='Content-Type'><meta http-equiv='Content-Type' content='charset=k'>", u""},
        {u"<html><meta http-equiv='Content-Type' content='text/html'>", u""},
        {u"<div><meta http-equiv='Content-Type' content='charset=k'></div>", u""},
        {u"", u""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(findDeclaredEncoding(text), expected) << narrow(text);
}

}  // namespace
