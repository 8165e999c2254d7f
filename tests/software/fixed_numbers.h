#pragma once
// A fixed sequence of numbers, so that every run of a test paints or marks
// the same fields.
#include <cstdint>

namespace pd_test {

class FixedNumbers {
public:
    explicit FixedNumbers(uint64_t seed) : state_(seed) {}
    uint32_t next() {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state_ >> 33);
    }
    int32_t between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(next() % static_cast<uint32_t>(high - low + 1));
    }

private:
    uint64_t state_;
};

}  // namespace pd_test
