// The station's one worker thread for the store: it takes the next lease in the background when a quarter
// of the held serials is left, and sends the production records in order. Nothing of it is on the path
// of a press: the window thread takes serials from the saved leases and queues records. Every call to the
// server has a deadline of its own; a call past it counts as failed and what it may still return is never
// used (a lease whose commit was not seen may have gone to another station).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "station/LeaseBook.h"
#include "station/RecordOutbox.h"

class SerialStore;

class StoreLink {
public:
    struct Setting {
        std::string connection;  // may hold the password: never shown
        std::string station;
        uint16_t leaseSize = 100;
        std::chrono::milliseconds deadline{10000};
        std::chrono::milliseconds retry{5000};  // after a failure, the next try
    };

    StoreLink(Setting setting, LeaseBook& book, RecordOutbox& outbox);
    // Waits for the worker at most one deadline.
    ~StoreLink();
    StoreLink(const StoreLink&) = delete;
    StoreLink& operator=(const StoreLink&) = delete;

    // The window thread's news: the counter stands here now (a lease may be due), or a record is queued.
    void CounterAt(uint16_t counter);
    void RecordQueued();

    // The store as it may be shown (no password), and why the last talk with it failed: empty after a
    // success.
    std::string store() const;
    std::string lastFailure() const;

private:
    void run();
    bool takeLeaseIfDue();
    bool sendRecords();
    std::shared_ptr<SerialStore> session();
    void failed(const std::string& why);
    bool stopped() const;

    const Setting setting;
    LeaseBook& book;
    RecordOutbox& outbox;

    mutable std::mutex guard;
    std::condition_variable wake;
    bool stopping = false;
    bool news = true;
    uint16_t counter = 0;
    std::string failure;
    std::shared_ptr<SerialStore> connected;  // the worker's alone
    std::thread worker;
};
