// The production record's lines as a spreadsheet reads them: fields in order, quoted only where they must be,
// UTF-8, CRLF line ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "receiver/ProductionRecord.h"

namespace {

// One model written and verified on the single write page.
WriteAttempt plainAttempt() {
    // The cases below start from this attempt and their expected lines spell its values out, so
    // changing a value here changes nearly every expected string. No failed register is set, which
    // leaves the last field empty.
    WriteAttempt attempt;
    // Month, day, hour, minute and second are all single digits here, so the zero padding is seen
    // in every line: 2024-03-05T08:09:07.
    attempt.time = {2024, 3, 5, 8, 9, 7};
    attempt.computer = u"LINE-3";
    attempt.page = u"2.4G";
    attempt.models = {{u"M310", 0x0310}};
    attempt.serial = 4464;
    attempt.dateWritten = {2024, 3, 5};
    attempt.pair = IdentifierPair::New;
    attempt.receiver = u"1BCF:05C2";
    attempt.outcome = WriteOutcome::Done;
    return attempt;
}

// One line to format. The change is applied to a fresh plain attempt, so a case states only what
// differs from it; expected is a std::string so that a case can append a shared tail.
struct LineCase {
    const char* what;
    std::function<void(WriteAttempt&)> change;
    std::string expected;
};

// The header has eleven names and ten commas, and every unnumbered line must have as many unquoted
// commas, even when its last field is empty.
TEST(ProductionRecord, HeaderNamesTheFieldsInTheirOrder) {
    EXPECT_EQ(ProductionHeaderLine(),
              "time,computer,page,models,model ids,serial,date written,pair,receiver,result,failed register\r\n");
}

// A station of a line's store numbers its records in a last column; the store gets the raw fields, without the
// spreadsheet's guard.
TEST(ProductionRecord, ANumberedLineAndTheFieldsTheStoreKeeps) {
    // The flag adds a twelfth name at the end, so the first eleven columns keep their places in
    // both forms.
    EXPECT_EQ(ProductionHeaderLine(true),
              "time,computer,page,models,model ids,serial,date written,pair,receiver,result,"
              "failed register,sequence\r\n");
    WriteAttempt attempt = plainAttempt();
    // This name needs both treatments: the leading equals sign takes the apostrophe and the comma
    // takes the quotes, giving "'=Q,1" in the line.
    attempt.models = {{u"=Q,1", 0x0310}};
    attempt.outcome = WriteOutcome::Failed;
    attempt.failedRegister = 0x20;
    EXPECT_EQ(FormatProductionLine(attempt, 42),
              "2024-03-05T08:09:07,LINE-3,2.4G,\"'=Q,1\",0x0310,4464,2024-03-05,new,1BCF:05C2,failed,0x20,42\r\n");
    // The same attempt gives =Q,1 here, without apostrophe or quotes: both belong to the line and
    // not to the field's value. The register is already text in its 0x form.
    const ProductionFields fields = FieldsOf(attempt);
    EXPECT_EQ(fields.models, "=Q,1");
    EXPECT_EQ(fields.failedRegister, "0x20");
}

TEST(ProductionRecord, FormatsOneAttemptAsOneLine) {
    const LineCase cases[] = {
        {"done", [](WriteAttempt&) {},
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"single digits padded, old pair, lower id",
         [](WriteAttempt& a) {
             // The attempt's time and the date written are separate values: 2025-12-31 goes first
             // in the line and 2025-01-02 into its own column. Zero seconds still print as 00.
             a.time = {2025, 12, 31, 23, 59, 0};
             a.dateWritten = {2025, 1, 2};
             a.pair = IdentifierPair::Old;
             a.models = {{u"K", 0x00AB}};
             // Serial 0 is a value like any other and prints as 0, not as an empty field.
             a.serial = 0;
         },
         "2025-12-31T23:59:00,LINE-3,2.4G,K,0x00AB,0,2025-01-02,old,1BCF:05C2,done,\r\n"},
        {"ids a spreadsheet would read as numbers stay hex text",
         [](WriteAttempt& a) {
             // Without the 0x, a spreadsheet would take 1E05 for 100000 and 0026 for 26. Id 0x0000
             // is printed too, since only an absent id counts as not found.
             a.page = u"T6";
             a.models = {{u"A", 0x1E05}, {u"B", 0x0026}, {u"C", 0x0000}};
         },
         "2024-03-05T08:09:07,LINE-3,T6,A + B + C,0x1E05 + 0x0026 + 0x0000,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"largest serial and id",
         [](WriteAttempt& a) {
             // The top of the 16-bit range; passed through a signed 16-bit value, it would print
             // as -1.
             a.serial = 65535;
             a.models = {{u"Z", 0xFFFF}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,Z,0xFFFF,65535,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"declined keeps no register",
         [](WriteAttempt& a) {
             // The register is set on purpose, to show that the outcome decides whether it is
             // printed, not its presence.
             a.outcome = WriteOutcome::Declined;
             a.failedRegister = 31;
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,declined,\r\n"},
        {"failed at a register",
         [](WriteAttempt& a) {
             // Registers print as two upper-case hex digits: 31 is 0x1F.
             a.outcome = WriteOutcome::Failed;
             a.failedRegister = 31;
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,failed,0x1F\r\n"},
        {"failed at register 0",
         [](WriteAttempt& a) {
             a.outcome = WriteOutcome::Failed;
             // Register 0 must stay distinct from no register at all: it prints 0x00, while the
             // unknown register further down leaves the field empty.
             a.failedRegister = 0;
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,failed,0x00\r\n"},
        {"failed at the last register",
         [](WriteAttempt& a) {
             a.outcome = WriteOutcome::Failed;
             a.failedRegister = 255;
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,failed,0xFF\r\n"},
        {"refused after the operator's Yes keeps no register",
         [](WriteAttempt& a) {
             a.outcome = WriteOutcome::Refused;
             a.failedRegister = 31;
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,refused,\r\n"},
        {"failed, register unknown", [](WriteAttempt& a) { a.outcome = WriteOutcome::Failed; },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,failed,\r\n"},
        {"a group, one name in no slot",
         [](WriteAttempt& a) {
             a.page = u"T6";
             // The missing id keeps its place as "not found", so the second id still belongs to
             // the second name.
             a.models = {{u"M310", 0x0310}, {u"X9", std::nullopt}, {u"K20", 0x0020}};
         },
         "2024-03-05T08:09:07,LINE-3,T6,M310 + X9 + K20,0x0310 + not found + 0x0020,4464,2024-03-05,new,1BCF:05C2,"
         "done,\r\n"},
        {"no models", [](WriteAttempt& a) { a.models.clear(); },
         "2024-03-05T08:09:07,LINE-3,2.4G,,,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"no receiver found", [](WriteAttempt& a) { a.receiver.clear(); },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0x0310,4464,2024-03-05,new,,done,\r\n"},
        {"comma quoted",
         [](WriteAttempt& a) {
             // Unquoted, this comma would split the name in two and push every later field one
             // column to the right.
             a.models = {{u"M310, black", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,\"M310, black\",0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"quote doubled",
         [](WriteAttempt& a) {
             a.models = {{u"12\" pad", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,\"12\"\" pad\",0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"line breaks kept inside quotes", [](WriteAttempt& a) { a.computer = u"A\r\nB\nC\rD"; },
         "2024-03-05T08:09:07,\"A\r\nB\nC\rD\",2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"a quote alone is quoted", [](WriteAttempt& a) { a.computer = u"\""; },
         "2024-03-05T08:09:07,\"\"\"\",2.4G,M310,0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"other punctuation left alone",
         [](WriteAttempt& a) {
             // Semicolon, apostrophe and a tab inside the field need no quotes; a tab matters only
             // as the first character.
             a.models = {{u"a;b\tc 'd'", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,a;b\tc 'd',0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"Chinese as UTF-8",
         [](WriteAttempt& a) {
             a.models = {{u"无线鼠标", 0x0310}};
             // The last character lies above U+FFFF, so it is two UTF-16 units that must become
             // one four-byte UTF-8 sequence, not two separate characters.
             a.computer = u"车间-𠀀";
         },
         "2024-03-05T08:09:07,车间-𠀀,2.4G,无线鼠标,0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"a lone surrogate becomes the replacement character",
         [](WriteAttempt& a) {
             // A string literal cannot name a lone surrogate, so it is added as a char16_t. In the
             // expected text the literal is split before B, which would otherwise be read as
             // another hex digit of the escape.
             a.models = {{std::u16string(u"A") + char16_t(0xD800) + u"B", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,A\xEF\xBF\xBD"
         "B,0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
    };
    for (const LineCase& c : cases) {
        // Built anew for each case, so that no change carries over into the next.
        WriteAttempt attempt = plainAttempt();
        c.change(attempt);
        EXPECT_EQ(FormatProductionLine(attempt), c.expected) << c.what;
    }
}

// A field that a spreadsheet would take for a formula gets an apostrophe in front, whichever field it is.
TEST(ProductionRecord, GuardsFieldsThatASpreadsheetWouldRunAsFormulas) {
    // Everything after the models field, for the cases that leave the id and all later fields as
    // they were.
    const std::string tail = ",0x0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n";
    const LineCase cases[] = {
        {"equals",
         [](WriteAttempt& a) {
             a.models = {{u"=1+2", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,'=1+2" + tail},
        {"plus",
         [](WriteAttempt& a) {
             a.models = {{u"+A1", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,'+A1" + tail},
        {"minus",
         [](WriteAttempt& a) {
             a.models = {{u"-2+3", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,'-2+3" + tail},
        {"at",
         [](WriteAttempt& a) {
             a.models = {{u"@SUM(A1)", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,'@SUM(A1)" + tail},
        {"tab",
         [](WriteAttempt& a) {
             // A leading tab is guarded but not quoted, unlike the carriage return below, which
             // needs both.
             a.models = {{u"\tM", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,'\tM" + tail},
        {"carriage return, then quoted for it",
         [](WriteAttempt& a) {
             a.models = {{u"\rM", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,\"'\rM\"" + tail},
        {"guarded, then quoted for its comma and quotes",
         [](WriteAttempt& a) {
             // The guard comes first and the quotes go around it. An apostrophe before the opening
             // quote would leave the field unquoted, and its comma would split it.
             a.models = {{u"=HYPERLINK(\"x\",\"y\")", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"" + tail},
        {"the computer's name", [](WriteAttempt& a) { a.computer = u"=cmd"; },
         "2024-03-05T08:09:07,'=cmd,2.4G,M310" + tail},
        {"the page and the receiver",
         [](WriteAttempt& a) {
             a.page = u"+P";
             a.receiver = u"@R";
         },
         "2024-03-05T08:09:07,LINE-3,'+P,M310,0x0310,4464,2024-03-05,new,'@R,done,\r\n"},
        {"only the field's first character counts",
         [](WriteAttempt& a) {
             a.page = u"T6";
             // The guard looks at the joined field, M310 + =X, which begins with M, so the second
             // name's equals sign is left alone.
             a.models = {{u"M310", 0x0310}, {u"=X", 0x0020}};
             a.computer = u"A=B";
         },
         "2024-03-05T08:09:07,A=B,T6,M310 + =X,0x0310 + 0x0020,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"other first characters left alone",
         [](WriteAttempt& a) {
             // A name that already begins with an apostrophe gets no second one.
             a.models = {{u"'q #1 *x", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,'q #1 *x" + tail},
    };
    for (const LineCase& c : cases) {
        WriteAttempt attempt = plainAttempt();
        c.change(attempt);
        EXPECT_EQ(FormatProductionLine(attempt), c.expected) << c.what;
    }
}

}  // namespace
