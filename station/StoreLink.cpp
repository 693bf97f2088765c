/*
 * Runs the one worker thread that talks to the store, so callers on other threads just leave news
 * and go on. Each round first takes a lease if the book needs one, then sends the waiting records
 * in batches. Calls to the store run under a deadline, and a failed or stalled one drops the
 * connection and ends the round; the next news or the retry time starts another. The guard
 * protects the counter, the flags and the failure text.
 */
#include "station/StoreLink.h"

#include "station/DeadlineCall.h"
#include "store/ConnectionString.h"
#include "store/SerialStore.h"

namespace {

constexpr size_t RecordsPerCall = 200;

// Rounds up to whole seconds and gives at least 1: 1500 ms becomes 2, and 0 becomes 1.
int seconds(std::chrono::milliseconds time) {
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, (time.count() + 999) / 1000));
}

}  // namespace

StoreLink::StoreLink(Setting setting, LeaseBook& book, RecordOutbox& outbox)
    : setting(std::move(setting)), book(book), outbox(outbox) {
    // The worker starts at once, so book and outbox must be usable now and outlive this object.
    worker = std::thread([this] { run(); });
}

StoreLink::~StoreLink() {
    {
        const std::lock_guard lock(guard);
        stopping = true;
    }
    wake.notify_all();
    // The worker waits on a call at most one deadline, then sees the stop.
    worker.join();
}

void StoreLink::CounterAt(uint16_t at) {
    {
        const std::lock_guard lock(guard);
        // Only the latest counter is kept; the worker needs to know where the counter is, not how
        // it got there.
        counter = at;
        news = true;
    }
    wake.notify_all();
}

void StoreLink::RecordQueued() {
    {
        const std::lock_guard lock(guard);
        news = true;
    }
    wake.notify_all();
}

std::string StoreLink::store() const { return ConnectionString::where(setting.connection); }

std::string StoreLink::lastFailure() const {
    const std::lock_guard lock(guard);
    return failure;
}

// An empty text clears the failure, which is how run marks a good round.
void StoreLink::failed(const std::string& why) {
    // The server's words may echo the connection string: the operator never sees the password in them.
    const std::string shown =
        ConnectionString::withoutSecret(why, ConnectionString::splitPassword(setting.connection).password);
    const std::lock_guard lock(guard);
    failure = shown;
}

void StoreLink::run() {
    for (;;) {
        {
            std::unique_lock lock(guard);
            // Wakes on a stop, on news, or when the retry time has passed, so a failed round is
            // repeated without anyone calling.
            wake.wait_for(lock, setting.retry, [&] { return stopping || news; });
            if (stopping) return;
            // Cleared before the work starts: news that comes during a round stays set and brings
            // on another one.
            news = false;
        }
        // The lease goes first because the store id the records need comes with it. The last
        // failure is cleared only when both steps succeed.
        if (takeLeaseIfDue() && sendRecords()) failed({});
    }
}

bool StoreLink::stopped() const {
    const std::lock_guard lock(guard);
    return stopping;
}

// Gives the open connection or makes one; null means stopping or a failure already noted. The
// connection has no lock because the worker alone uses it.
std::shared_ptr<SerialStore> StoreLink::session() {
    if (connected) return connected;
    if (stopped()) return nullptr;
    const std::string connection = setting.connection;
    const int timeout = seconds(setting.deadline);
    struct Opened {
        std::shared_ptr<SerialStore> store;
        StoreError error;
    };
    // The call gets copies, not this object, so one that outlasts its deadline touches nothing
    // here.
    const auto opened = CallWithDeadline<Opened>(
        [connection, timeout] {
            Opened result;
            if (auto store = SerialStore::Connect(connection, timeout, result.error))
                result.store = std::make_shared<SerialStore>(std::move(*store));
            return result;
        },
        setting.deadline);
    if (!opened) {
        failed("no answer within " + std::to_string(timeout) + " s");
    } else if (!opened->store) {
        failed(opened->error.text);
    }
    if (opened) connected = opened->store;
    return connected;
}

bool StoreLink::takeLeaseIfDue() {
    uint16_t at;
    {
        const std::lock_guard lock(guard);
        at = counter;
    }
    // No lease due counts as success, so the records are still sent.
    if (!book.NeedsLease(at, setting.leaseSize)) return true;
    const auto store = session();
    if (!store || stopped()) return false;
    struct Taken {
        std::optional<StoreLease> lease;
        StoreError error;
    };
    const std::string station = setting.station;
    const uint16_t count = setting.leaseSize;
    const auto taken = CallWithDeadline<Taken>(
        [store, station, count] {
            Taken result;
            result.lease = store->TakeLease(station, count, result.error);
            return result;
        },
        setting.deadline);
    if (!taken || !taken->lease) {
        // A connection that stalled or failed is not used again: the next try opens a new one.
        connected.reset();
        failed(taken ? taken->error.text : "no answer within " + std::to_string(seconds(setting.deadline)) + " s");
        return false;
    }
    std::u16string why;
    if (!book.Add(taken->lease->storeId, {taken->lease->first, taken->lease->last}, why)) {
        failed("the lease could not be kept on this station's disk");
        return false;
    }
    return true;
}

bool StoreLink::sendRecords() {
    const std::string storeId = book.state().storeId;
    if (storeId.empty()) return true;  // no lease yet: the store is not known
    for (;;) {
        std::vector<StoreRecord> records = outbox.Oldest(RecordsPerCall);
        if (records.empty()) return true;
        // The records wait without a store id; it is filled in here from the state that came with
        // the lease.
        for (StoreRecord& record : records) record.storeId = storeId;
        const auto store = session();
        if (!store || stopped()) return false;
        // Three outcomes: no value means no answer in time, a value holding an error means the
        // store refused, and a value holding none means the records are stored.
        const auto sent = CallWithDeadline<std::optional<StoreError>>(
            [store, records] {
                StoreError error;
                return store->AddRecords(records, error) ? std::nullopt : std::optional<StoreError>(error);
            },
            setting.deadline);
        if (!sent || *sent) {
            connected.reset();
            failed(sent ? (*sent)->text : "no answer within " + std::to_string(seconds(setting.deadline)) + " s");
            return false;
        }
        // The outbox keeps its order, so the last record has the highest number of the batch. The
        // sent mark moves before the records are dropped, so none leaves the outbox while the mark
        // is still behind it.
        const uint64_t upTo = records.back().sequence;
        book.MarkSent(upTo);
        outbox.DropUpTo(upTo);
        // Checked between batches, so a long backlog does not hold up the stop. 450 records go as
        // 200, 200 and 50, and the next, empty read ends the loop.
        if (stopped()) return true;
    }
}
