// A station of a line that shares one serial space and one production record through a store: the serials
// for its writes come from the leases it holds, and its records go to the store as well as to its own file.
// A station whose settings cannot be used refuses every write and says why: it never counts on its own.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "model/MessageTexts.h"
#include "model/SerialLeases.h"
#include "receiver/RecordSink.h"
#include "station/LeaseBook.h"
#include "station/RecordOutbox.h"
#include "station/StoreLink.h"

class Station final : public SerialLeases, public RecordSink {
public:
    struct Setting {
        std::string connection;  // may hold the password: never shown
        std::string name;        // the station's name in the store
        uint16_t leaseSize = 100;
        std::chrono::milliseconds deadline{10000};
    };
    struct Files {
        std::u16string state;   // the leases and the records' numbering
        std::u16string outbox;  // records not yet in the store
    };

    // The texts must outlive the station. A state or outbox that cannot be read makes a refusing station.
    static std::unique_ptr<Station> Open(const Setting& setting, const Files& files, const MessageTexts& texts);
    // Refuses every write: file is what cannot be used, why what is wrong with it.
    static std::unique_ptr<Station> Refusing(std::u16string file, std::u16string why, const MessageTexts& texts);
    ~Station();

    std::optional<uint16_t> SerialFor(uint16_t counter, std::u16string& refusal) override;
    void CounterAt(uint16_t counter) override;
    std::optional<uint64_t> Number() override;
    void Send(const WriteAttempt& attempt, uint64_t number) override;

    // The record a write attempt gives the store (its store id filled in when sent).
    static StoreRecord RecordOf(const WriteAttempt& attempt, const std::string& station, uint64_t number);

private:
    explicit Station(const MessageTexts& texts) : texts(texts) {}

    const MessageTexts& texts;
    std::u16string unusableFile, unusableWhy;  // a refusing station's
    std::string stationName;
    std::unique_ptr<LeaseBook> book;
    std::unique_ptr<RecordOutbox> outbox;
    std::unique_ptr<StoreLink> link;  // last: stopped before what it works on goes
};
