// A fixture base for tests that need the ANSI code page 936. On Windows the test runner starts such a
// suite (its name ends in Cp936) with the locale that gives it; natively the fixture sets it and puts
// the previous one back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "text/CodePages.h"

template <class Base>
class InCodePage936 : public Base {
protected:
    void SetUp() override {
        saved = CodePages::ansiCodePage();
        CodePages::setAnsiCodePage(936);
        ASSERT_EQ(CodePages::ansiCodePage(), 936u) << "run with LC_ALL=zh_CN.UTF-8";
    }
    void TearDown() override { CodePages::setAnsiCodePage(saved); }

private:
    unsigned saved = 0;
};
