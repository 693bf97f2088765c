// When the main window closes: once, and never under a running page operation.
#include <gtest/gtest.h>

#include "app/CloseSequence.h"

namespace {

using Step = CloseSequence::Step;

// Run marks the sequence as closing at once, which is why the next request is ignored. An
// operation that starts and ends afterwards must not ask for the close again.
TEST(CloseSequence, ARequestWithNoOperationRunsOnceAndLaterOnesAreIgnored) {
    CloseSequence close;
    EXPECT_EQ(close.Request(), Step::Run);
    EXPECT_TRUE(close.Closing());
    EXPECT_EQ(close.Request(), Step::Ignore);
    close.OperationStarted();
    EXPECT_FALSE(close.OperationEnded()) << "nothing waited";
}

TEST(CloseSequence, ARequestDuringAnOperationWaitsForItsEnd) {
    CloseSequence close;
    close.OperationStarted();
    EXPECT_EQ(close.Request(), Step::Wait);
    EXPECT_EQ(close.Request(), Step::Wait) << "a second request while waiting";
    EXPECT_FALSE(close.Closing());
    // The end only reports that a close was waiting; the caller has to call Request again to get
    // Run.
    EXPECT_TRUE(close.OperationEnded()) << "the waiting close is asked for again, once";
    EXPECT_EQ(close.Request(), Step::Run);
    close.OperationStarted();
    EXPECT_FALSE(close.OperationEnded());
}

// Starts and ends are counted: after two starts the first end leaves one running and returns
// false, the second returns true.
TEST(CloseSequence, NestedOperationsHoldTheCloseUntilTheOutermostEnds) {
    CloseSequence close;
    close.OperationStarted();
    close.OperationStarted();
    EXPECT_EQ(close.Request(), Step::Wait);
    EXPECT_FALSE(close.OperationEnded());
    EXPECT_TRUE(close.OperationEnded());
    EXPECT_FALSE(close.OperationEnded()) << "an unmatched end asks for nothing";
}

}  // namespace
