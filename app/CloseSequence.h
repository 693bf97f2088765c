// When the main window may close. Close requests come from the close button and from the removal of a
// receiver, and either can be dispatched from inside a page's operation (a message box of the operation
// delivers it): the window must not release a page under a running operation, and closes only once.
#pragma once

class CloseSequence {
public:
    enum class Step {
        Run,     // close now
        Wait,    // an operation is running: close when it has returned
        Ignore,  // the close has begun already
    };

    Step Request() {
        if (begun) return Step::Ignore;
        if (operations > 0) {
            pending = true;
            return Step::Wait;
        }
        begun = true;
        return Step::Run;
    }

    void OperationStarted() { ++operations; }
    // True when a close waited for the operations and must be requested again now.
    bool OperationEnded() {
        if (operations > 0) --operations;
        if (operations > 0 || !pending) return false;
        pending = false;
        return true;
    }

    bool Closing() const { return begun; }
    bool OperationRunning() const { return operations > 0; }

private:
    int operations = 0;
    bool pending = false;
    bool begun = false;
};
