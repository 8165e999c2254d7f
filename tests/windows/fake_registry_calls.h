#pragma once
// An in-memory registry behind RegistryCalls, in advapi32's terms, that
// records every call and can refuse keys, fail chosen writes and stand in
// for a hostile enumeration.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/common/recorded_calls.h"
#include "windows/registry_store.h"

namespace pd_test {

struct RegistryValue {
    std::string name;
    uint32_t type;
    std::string bytes;  // raw data, any zero bytes included
    bool operator==(const RegistryValue&) const = default;
};

// A REG_SZ value as RegSetValueExA stores it: the text and its zero.
inline RegistryValue registry_string(const std::string& name, const std::string& text) {
    return {name, kRegistryString, text + '\0'};
}

constexpr RegistryStatus kRegistryInvalidHandle = 6;  // ERROR_INVALID_HANDLE

// Names of keys and values are compared without regard to ASCII letter case,
// as the registry does; a write to an existing value keeps its name as
// first written.
class FakeRegistryCalls : public RegistryCalls {
public:
    enum class Op { create, open, enumerate, set, close };

    struct Call {
        Op op;
        std::string text;          // create/open: subkey; set: value name
        uint32_t number = 0;       // create/open: access; enumerate: index
        uint32_t name_offered = 0; // enumerate: capacities offered
        uint32_t data_offered = 0;
        std::string bytes;         // set: the bytes written
        RegistryStatus status = kRegistrySuccess;
    };

    // Answers an enumeration in place of the stored values (arguments as
    // for enum_value, after the handle check).
    using EnumHook = std::function<RegistryStatus(uint32_t index, char* name, uint32_t* name_length,
                                                  uint32_t* type, unsigned char* data, uint32_t* data_length)>;

    bool refuse_create = false;
    bool refuse_open = false;
    std::set<std::size_t> failing_sets;  // ordinals (0-based, over the fake's life) of set calls that fail
    EnumHook enum_hook;

    std::vector<Call> calls;
    std::map<uintptr_t, std::pair<std::string, uint32_t>> open_handles;  // handle -> (subkey, access)
    int bad_handle_uses = 0;

    const std::vector<RegistryValue>* find_key(const std::string& subkey) const {
        for (const auto& [path, values] : keys_)
            if (same_name_any_case(path, subkey)) return &values;
        return nullptr;
    }

    // The key's values, the key made empty if it is missing.
    const std::vector<RegistryValue>& key(const std::string& subkey) { return values_of(subkey); }

    // Gives the key these values, as a registry can hold them: one value per
    // name in any letter case, the first spelling and data kept.
    void store(const std::string& subkey, const std::vector<RegistryValue>& values) {
        std::vector<RegistryValue>& held = values_of(subkey);
        held.clear();
        for (const RegistryValue& v : values)
            if (find_value(held, v.name) == nullptr) held.push_back(v);
    }

    static const RegistryValue* find_value(const std::vector<RegistryValue>& values, const std::string& name) {
        return find_named(values, name);
    }

    std::vector<Op> ops() const { return ops_of(calls); }
    std::vector<Call> calls_of(Op op) const { return calls_with(calls, op); }

    RegistryStatus create_key(const char* subkey, uint32_t access, RegistryKey* out) override {
        *out = nullptr;
        RegistryStatus status = kRegistryAccessDenied;
        if (!refuse_create) {
            values_of(subkey);
            *out = new_handle(subkey, access);
            status = kRegistrySuccess;
        }
        calls.push_back({Op::create, subkey, access, 0, 0, {}, status});
        return status;
    }

    RegistryStatus open_key(const char* subkey, uint32_t access, RegistryKey* out) override {
        *out = nullptr;
        RegistryStatus status = refuse_open ? kRegistryAccessDenied : kRegistryFileNotFound;
        if (!refuse_open && find_key(subkey) != nullptr) {
            *out = new_handle(subkey, access);
            status = kRegistrySuccess;
        }
        calls.push_back({Op::open, subkey, access, 0, 0, {}, status});
        return status;
    }

    RegistryStatus enum_value(RegistryKey handle, uint32_t index, char* name, uint32_t* name_length,
                              uint32_t* type, unsigned char* data, uint32_t* data_length) override {
        Call call{Op::enumerate, {}, index, *name_length, *data_length, {}, kRegistrySuccess};
        call.status = enumerate(handle, index, name, name_length, type, data, data_length);
        calls.push_back(call);
        return call.status;
    }

    RegistryStatus set_string_value(RegistryKey handle, const char* name, const char* bytes,
                                    uint32_t length) override {
        const std::size_t ordinal = calls_of(Op::set).size();
        Call call{Op::set, name, 0, 0, 0, std::string(bytes, length), kRegistrySuccess};
        const auto it = open_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it == open_handles.end()) {
            ++bad_handle_uses;
            call.status = kRegistryInvalidHandle;
        } else if (it->second.second != kRegistryReadWrite || failing_sets.count(ordinal) != 0) {
            call.status = kRegistryAccessDenied;
        } else {
            std::vector<RegistryValue>& values = values_of(it->second.first);
            RegistryValue* found = find_named(values, name);
            if (found == nullptr)
                values.push_back({name, kRegistryString, call.bytes});
            else
                *found = {found->name, kRegistryString, call.bytes};
        }
        calls.push_back(call);
        return call.status;
    }

    void close_key(RegistryKey handle) override {
        if (open_handles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) ++bad_handle_uses;
        calls.push_back({Op::close, {}, 0, 0, 0, {}, kRegistrySuccess});
    }

private:
    std::vector<RegistryValue>& values_of(const std::string& subkey) {
        for (auto& [path, values] : keys_)
            if (same_name_any_case(path, subkey)) return values;
        keys_.emplace_back(subkey, std::vector<RegistryValue>{});
        return keys_.back().second;
    }

    RegistryKey new_handle(const std::string& subkey, uint32_t access) {
        const uintptr_t handle = next_handle_++;
        open_handles[handle] = {subkey, access};
        return reinterpret_cast<RegistryKey>(handle);
    }

    RegistryStatus enumerate(RegistryKey handle, uint32_t index, char* name, uint32_t* name_length,
                             uint32_t* type, unsigned char* data, uint32_t* data_length) {
        const auto it = open_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it == open_handles.end()) {
            ++bad_handle_uses;
            return kRegistryInvalidHandle;
        }
        if (enum_hook) return enum_hook(index, name, name_length, type, data, data_length);
        const std::vector<RegistryValue>& values = values_of(it->second.first);
        if (index >= values.size()) return kRegistryNoMoreItems;
        const RegistryValue& v = values[index];
        if (v.name.size() + 1 > *name_length || v.bytes.size() > *data_length) {
            // The buffers' contents are undefined after a failure: leave
            // something in them that must not be taken for a value.
            std::memset(name, 'N', *name_length);
            std::memset(data, '9', *data_length);
            if (v.bytes.size() > *data_length) *data_length = static_cast<uint32_t>(v.bytes.size());
            return kRegistryMoreData;
        }
        std::memcpy(name, v.name.c_str(), v.name.size() + 1);
        *name_length = static_cast<uint32_t>(v.name.size());
        std::memcpy(data, v.bytes.data(), v.bytes.size());
        *data_length = static_cast<uint32_t>(v.bytes.size());
        *type = v.type;
        return kRegistrySuccess;
    }

    // Subkey path -> its values in enumeration order.
    std::vector<std::pair<std::string, std::vector<RegistryValue>>> keys_;
    uintptr_t next_handle_ = 0x1000;
};

}  // namespace pd_test
