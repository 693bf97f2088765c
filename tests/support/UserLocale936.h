// A fixture base for tests where the user's locale differs from the system's: the system's ANSI code
// page 1252, the thread's 936. On Windows the test runner starts such a suite (its name ends in
// UserLocale936) with the system locale C.UTF-8 and the user locale zh_CN.UTF-8, which Wine takes from
// LC_CTYPE and LC_MESSAGES; natively the fixture sets both code pages and puts them back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "text/CodePages.h"

template <class Base>
class InUserLocale936 : public Base {
protected:
    void SetUp() override {
        savedAnsi = CodePages::ansiCodePage();
        CodePages::setAnsiCodePage(1252);
        CodePages::setThreadAnsiCodePage(936);
        ASSERT_EQ(CodePages::ansiCodePage(), 1252u) << "run with LC_CTYPE=C.UTF-8";
        ASSERT_EQ(CodePages::threadAnsiCodePage(), 936u) << "run with LC_MESSAGES=zh_CN.UTF-8";
    }
    void TearDown() override {
        CodePages::setAnsiCodePage(savedAnsi);
        CodePages::setThreadAnsiCodePage(0);
    }

private:
    unsigned savedAnsi = 0;
};
