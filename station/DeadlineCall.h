// One call to the store, given up when its deadline passes. A stalled network is ended neither by the
// driver's login timeout nor by its query timeout, so the call runs on a thread of its own and the caller
// waits for it only until the deadline: then the call counts as failed, its connection is dropped, and
// whatever it may still return is thrown away by the thread that ran it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

template <typename Result>
std::optional<Result> CallWithDeadline(std::function<Result()> call, std::chrono::milliseconds deadline) {
    struct Shared {
        std::mutex guard;
        std::condition_variable done;
        std::optional<Result> result;
    };
    const auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call)] {
        Result result = call();
        const std::lock_guard lock(shared->guard);
        shared->result = std::move(result);
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->guard);
    if (!shared->done.wait_for(lock, deadline, [&] { return shared->result.has_value(); })) return std::nullopt;
    return std::move(shared->result);
}
