// When the main window closes: once, and never under a running page operation.
#include <gtest/gtest.h>

#include "app/CloseSequence.h"

namespace {

using Step = CloseSequence::Step;

TEST(CloseSequence, ARequestWithNoOperationRunsOnceAndLaterOnesAreIgnored) {
    CloseSequence close;
    EXPECT_EQ(close.request(), Step::Run);
    EXPECT_TRUE(close.closing());
    EXPECT_EQ(close.request(), Step::Ignore);
    close.operationStarted();
    EXPECT_FALSE(close.operationEnded()) << "nothing waited";
}

TEST(CloseSequence, ARequestDuringAnOperationWaitsForItsEnd) {
    CloseSequence close;
    close.operationStarted();
    EXPECT_EQ(close.request(), Step::Wait);
    EXPECT_EQ(close.request(), Step::Wait) << "a second request while waiting";
    EXPECT_FALSE(close.closing());
    EXPECT_TRUE(close.operationEnded()) << "the waiting close is asked for again, once";
    EXPECT_EQ(close.request(), Step::Run);
    close.operationStarted();
    EXPECT_FALSE(close.operationEnded());
}

TEST(CloseSequence, NestedOperationsHoldTheCloseUntilTheOutermostEnds) {
    CloseSequence close;
    close.operationStarted();
    close.operationStarted();
    EXPECT_EQ(close.request(), Step::Wait);
    EXPECT_FALSE(close.operationEnded());
    EXPECT_TRUE(close.operationEnded());
    EXPECT_FALSE(close.operationEnded()) << "an unmatched end asks for nothing";
}

}  // namespace
