// What the pages work with. The application object owns all of it and the main window hands it down, so
// a page can be made in a test with its own.
#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include "model/CounterStore.h"
#include "model/MessageTexts.h"
#include "model/ModelTable.h"
#include "model/TextTable.h"
#include "pages/ProductionLog.h"
#include "platform/HidInterfaces.h"
#include "platform/Pacer.h"
#include "platform/UserPrompts.h"
#include "receiver/DriverChannel.h"
#include "skin/PictureCache.h"

// The main window's side of a page's operation: while one runs, a close request waits for it.
class PageHost {
public:
    virtual ~PageHost() = default;
    virtual void OperationStarted() = 0;
    // A close requested meanwhile is requested again now (posted, so it runs after the operation's
    // handler has returned).
    virtual void OperationEnded() = 0;
    // True while any page's operation runs: a second one would share its driver channel.
    virtual bool OperationRunning() const = 0;
};

struct PageServices {
    const TextTable& texts;
    ModelTable& models;
    HidInterfaces& hidInterfaces;
    // Opened and closed around each action: no device handle outlives one.
    DriverChannel& channel;
    Pacer& pacer;
    UserPrompts& prompts;
    // QuelmPair-log.csv beside the executable: a line for every write that reached the driver.
    ProductionLog& productionLog;
    // The skin's pictures, decoded once for the whole program.
    PictureCache& pictures;
    // The serial counter's place in QuelmPair.xml: saved after every write and at the close.
    CounterStore& counter;
    // The program's own messages, in the operator's language.
    const MessageTexts& messages;
};

// Marks a page operation for its whole length: a close request that arrives from inside it (a message box
// of the operation dispatches it) is held back until the operation has returned.
class PageOperation {
public:
    explicit PageOperation(PageHost* host) : host(host) {
        if (host) host->OperationStarted();
    }
    ~PageOperation() {
        if (host) host->OperationEnded();
    }
    PageOperation(const PageOperation&) = delete;
    PageOperation& operator=(const PageOperation&) = delete;

private:
    PageHost* host;
};
