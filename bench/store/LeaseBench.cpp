// Leases per second from concurrent stations, each on a connection of its own, and the round trip of one
// lease; afterwards the leases are checked to tile the space without overlap or gap. Built natively and for
// Windows (run under Wine, where odbc32 hands each call to the host's unixODBC).
//
//   store_lease_bench CONNECTION CLIENTS SECONDS [COUNT]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "model/ModelTable.h"
#include "store/SerialStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// What one thread gathers. Each thread writes only to its own element and main reads the elements
// after joining the threads, so no lock is needed. An empty failure means the client got through
// the whole run.
struct Client {
    std::vector<StoreLease> leases;
    std::vector<double> roundTripsMs;
    double connectMs = 0;
    std::string failure;
};

// Takes the values by copy because it sorts them. The index is the fraction of the count, rounded
// down: of 10 values, 0.5 picks index 5, the sixth smallest, and 0.99 picks index 9. The min keeps
// a fraction of 1 inside the vector, and an empty vector gives 0.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The leases in the order the space handed them out (by turn, then by first serial) must follow each
// other by the rule: each begins at the serial after the one before ended.
bool tileTheSpace(std::vector<StoreLease> leases, std::string& why) {
    std::sort(leases.begin(), leases.end(), [](const StoreLease& a, const StoreLease& b) {
        return a.turn != b.turn ? a.turn < b.turn : a.first < b.first;
    });
    // Starts at the second lease, so none or one passes. Where the first lease begins is not
    // checked, since the run may start anywhere in the space.
    for (size_t k = 1; k < leases.size(); ++k) {
        // One comparison finds both faults: an overlap begins before the expected serial, a gap
        // after it.
        if (leases[k].first != ModelTable::nextRfid(leases[k - 1].last)) {
            why = "lease " + std::to_string(leases[k].first) + ".." + std::to_string(leases[k].last) + " (turn " +
                  std::to_string(leases[k].turn) + ") does not follow " + std::to_string(leases[k - 1].first) + ".." +
                  std::to_string(leases[k - 1].last);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        fputs("usage: store_lease_bench CONNECTION CLIENTS SECONDS [COUNT]\n", stderr);
        return 2;
    }
    const std::string connection = argv[1];
    const int clients = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const auto count = static_cast<uint16_t>(argc == 5 ? std::atoi(argv[4]) : 10);
    // atoi and atof return 0 for text that is no number, so such arguments for CLIENTS and SECONDS
    // end here too.
    if (clients < 1 || seconds <= 0 || count < 1) {
        fputs("store_lease_bench: CLIENTS and SECONDS must be positive\n", stderr);
        return 2;
    }

    // Sized once before any thread starts: growing it later would move the elements the threads
    // hold references to.
    std::vector<Client> results(static_cast<size_t>(clients));
    std::atomic<int> connected{0};
    std::atomic<bool> go{false};
    // Not atomic: main sets it before it sets go, and the threads read it only after seeing go.
    Clock::time_point end{};
    std::vector<std::thread> threads;
    for (Client& client : results) {
        threads.emplace_back([&, &client = client] {
            StoreError error;
            const Clock::time_point start = Clock::now();
            std::optional<SerialStore> store = SerialStore::Connect(connection, 30, error);
            client.connectMs = msSince(start);
            // Counted before the result is looked at, because main waits for every client and a
            // failed connection would otherwise keep it waiting forever.
            ++connected;
            if (!store) {
                client.failure = "connect: " + error.text;
                return;
            }
            while (!go) std::this_thread::yield();
            // Checked only between leases, so one begun just before the end still completes and
            // counts.
            while (Clock::now() < end) {
                const Clock::time_point sent = Clock::now();
                // The client's position in results makes the name: bench-0, bench-1 and so on.
                std::optional<StoreLease> lease =
                    store->TakeLease("bench-" + std::to_string(&client - &results[0]), count, error);
                if (!lease) {
                    client.failure = "lease: " + error.text;
                    return;
                }
                client.roundTripsMs.push_back(msSince(sent));
                client.leases.push_back(std::move(*lease));
            }
        });
    }
    while (connected < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The clock starts once all have connected, which keeps connecting out of the lease rate.
    const Clock::time_point start = Clock::now();
    end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go = true;
    for (std::thread& thread : threads) thread.join();
    // Measured after the joins rather than taken from SECONDS, so the time of leases that ran past
    // the end is in the rate.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<StoreLease> leases;
    std::vector<double> roundTrips, connects;
    for (const Client& client : results) {
        if (!client.failure.empty()) {
            fprintf(stderr, "store_lease_bench: %s\n", client.failure.c_str());
            return 1;
        }
        // Joined client by client, not in the order handed out; tileTheSpace sorts its own copy.
        leases.insert(leases.end(), client.leases.begin(), client.leases.end());
        roundTrips.insert(roundTrips.end(), client.roundTripsMs.begin(), client.roundTripsMs.end());
        connects.push_back(client.connectMs);
    }
    printf("clients %d, %.1f s, %zu leases of %u serials\n", clients, elapsed, leases.size(), count);
    printf("leases per second %.0f\n", static_cast<double>(leases.size()) / elapsed);
    printf("lease round trip median %.2f ms, 90%% %.2f ms, 99%% %.2f ms\n", percentile(roundTrips, 0.5),
           percentile(roundTrips, 0.9), percentile(roundTrips, 0.99));
    printf("connect median %.1f ms (%d connections at once)\n", percentile(connects, 0.5), clients);
    std::string why;
    if (!tileTheSpace(leases, why)) {
        fprintf(stderr, "store_lease_bench: the leases do not tile the space: %s\n", why.c_str());
        return 1;
    }
    printf("leases tile the space: no overlap, no gap\n");
    return 0;
}
