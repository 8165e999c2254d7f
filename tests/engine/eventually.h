#pragma once
// Waiting in the engine tests: for a condition, never for a fixed time.
#include <chrono>
#include <functional>
#include <thread>

namespace pd_test {

// Generous: the machines are shared and ThreadSanitizer is slow.
constexpr auto kPatience = std::chrono::seconds(30);

// Waits for a condition, polling every millisecond; true when it came
// before kPatience ran out.
inline bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace pd_test
