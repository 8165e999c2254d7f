#pragma once
// What the recording fakes of a settings place and of the registry share:
// names compared without regard to ASCII letter case, as both places compare
// them, and a fake's record of calls read back by operation.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace pd_test {

inline bool same_name_any_case(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The first of the values (a vector of things with a name, const or not)
// whose name is this one in any letter case, or null.
template <typename Values>
auto find_named(Values& values, const std::string& name) -> decltype(&*values.begin()) {
    for (auto& v : values)
        if (same_name_any_case(v.name, name)) return &v;
    return nullptr;
}

// The operations of the recorded calls, in order.
template <typename Call>
auto ops_of(const std::vector<Call>& calls) {
    std::vector<decltype(Call::op)> out;
    for (const Call& c : calls) out.push_back(c.op);
    return out;
}

// The recorded calls of one operation, in order.
template <typename Call, typename Op>
std::vector<Call> calls_with(const std::vector<Call>& calls, Op op) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

// An expected run of operations: n of one, and runs one after another.
template <typename Op>
std::vector<Op> repeated(Op op, std::size_t n) {
    return std::vector<Op>(n, op);
}

template <typename Op>
std::vector<Op> concat(std::initializer_list<std::vector<Op>> parts) {
    std::vector<Op> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace pd_test
