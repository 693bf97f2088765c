// The production record's lines as a spreadsheet reads them: fields in order, quoted only where they must be,
// UTF-8, CRLF line ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "receiver/ProductionRecord.h"

namespace {

// One model written and verified on the single write page.
WriteAttempt plainAttempt() {
    WriteAttempt attempt;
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

struct LineCase {
    const char* what;
    std::function<void(WriteAttempt&)> change;
    std::string expected;
};

TEST(ProductionRecord, HeaderNamesTheFieldsInTheirOrder) {
    EXPECT_EQ(ProductionHeaderLine(),
              "time,computer,page,models,model ids,serial,date written,pair,receiver,result,failed register\r\n");
}

TEST(ProductionRecord, FormatsOneAttemptAsOneLine) {
    const LineCase cases[] = {
        {"done", [](WriteAttempt&) {},
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"single digits padded, old pair, lower id",
         [](WriteAttempt& a) {
             a.time = {2025, 12, 31, 23, 59, 0};
             a.dateWritten = {2025, 1, 2};
             a.pair = IdentifierPair::Old;
             a.models = {{u"K", 0x00AB}};
             a.serial = 0;
         },
         "2025-12-31T23:59:00,LINE-3,2.4G,K,00AB,0,2025-01-02,old,1BCF:05C2,done,\r\n"},
        {"largest serial and id",
         [](WriteAttempt& a) {
             a.serial = 65535;
             a.models = {{u"Z", 0xFFFF}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,Z,FFFF,65535,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"declined keeps no register",
         [](WriteAttempt& a) {
             a.outcome = WriteOutcome::Declined;
             a.failedRegister = 31;
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0310,4464,2024-03-05,new,1BCF:05C2,declined,\r\n"},
        {"failed at a register",
         [](WriteAttempt& a) {
             a.outcome = WriteOutcome::Failed;
             a.failedRegister = 31;
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0310,4464,2024-03-05,new,1BCF:05C2,failed,31\r\n"},
        {"failed at register 0",
         [](WriteAttempt& a) {
             a.outcome = WriteOutcome::Failed;
             a.failedRegister = 0;
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0310,4464,2024-03-05,new,1BCF:05C2,failed,0\r\n"},
        {"failed, register unknown", [](WriteAttempt& a) { a.outcome = WriteOutcome::Failed; },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0310,4464,2024-03-05,new,1BCF:05C2,failed,\r\n"},
        {"a group, one name in no slot",
         [](WriteAttempt& a) {
             a.page = u"T6";
             a.models = {{u"M310", 0x0310}, {u"X9", std::nullopt}, {u"K20", 0x0020}};
         },
         "2024-03-05T08:09:07,LINE-3,T6,M310 + X9 + K20,0310 + not found + 0020,4464,2024-03-05,new,1BCF:05C2,"
         "done,\r\n"},
        {"no models", [](WriteAttempt& a) { a.models.clear(); },
         "2024-03-05T08:09:07,LINE-3,2.4G,,,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"no receiver found", [](WriteAttempt& a) { a.receiver.clear(); },
         "2024-03-05T08:09:07,LINE-3,2.4G,M310,0310,4464,2024-03-05,new,,done,\r\n"},
        {"comma quoted",
         [](WriteAttempt& a) {
             a.models = {{u"M310, black", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,\"M310, black\",0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"quote doubled",
         [](WriteAttempt& a) {
             a.models = {{u"12\" pad", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,\"12\"\" pad\",0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"line breaks kept inside quotes", [](WriteAttempt& a) { a.computer = u"A\r\nB\nC\rD"; },
         "2024-03-05T08:09:07,\"A\r\nB\nC\rD\",2.4G,M310,0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"a quote alone is quoted", [](WriteAttempt& a) { a.computer = u"\""; },
         "2024-03-05T08:09:07,\"\"\"\",2.4G,M310,0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"other punctuation left alone",
         [](WriteAttempt& a) {
             a.models = {{u"a;b\tc 'd'", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,a;b\tc 'd',0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"Chinese as UTF-8",
         [](WriteAttempt& a) {
             a.models = {{u"无线鼠标", 0x0310}};
             a.computer = u"车间-𠀀";
         },
         "2024-03-05T08:09:07,车间-𠀀,2.4G,无线鼠标,0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
        {"a lone surrogate becomes the replacement character",
         [](WriteAttempt& a) {
             a.models = {{std::u16string(u"A") + char16_t(0xD800) + u"B", 0x0310}};
         },
         "2024-03-05T08:09:07,LINE-3,2.4G,A\xEF\xBF\xBD"
         "B,0310,4464,2024-03-05,new,1BCF:05C2,done,\r\n"},
    };
    for (const LineCase& c : cases) {
        WriteAttempt attempt = plainAttempt();
        c.change(attempt);
        EXPECT_EQ(FormatProductionLine(attempt), c.expected) << c.what;
    }
}

}  // namespace
