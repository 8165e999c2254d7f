#include "windows/registry_store.h"

#include <cstring>

namespace {

RegistryKey to_registry(StoreKey key) { return reinterpret_cast<RegistryKey>(key); }

StoreKey to_store(RegistryKey key) { return reinterpret_cast<StoreKey>(key); }

StoreOutcome opened(RegistryStatus status, RegistryKey registry_key, StoreKey* key) {
    *key = status == kRegistrySuccess ? to_store(registry_key) : nullptr;
    return store_outcome(status);
}

}  // namespace

StoreOutcome store_outcome(RegistryStatus status) {
    switch (status) {
    case kRegistrySuccess: return StoreOutcome::done;
    case kRegistryFileNotFound:
    case kRegistryPathNotFound: return StoreOutcome::absent;
    case kRegistryAccessDenied: return StoreOutcome::denied;
    case kRegistryMoreData: return StoreOutcome::too_long;
    case kRegistryNoMoreItems: return StoreOutcome::no_more_values;
    default: return StoreOutcome::unreadable;
    }
}

StoreOutcome Win32RegistryStore::open_for_reading(const char* key_path, StoreKey* key) {
    RegistryKey registry_key = nullptr;
    const RegistryStatus status = calls_.open_key(key_path, kRegistryRead, &registry_key);
    return opened(status, registry_key, key);
}

StoreOutcome Win32RegistryStore::open_for_writing(const char* key_path, StoreKey* key) {
    RegistryKey registry_key = nullptr;
    const RegistryStatus status = calls_.create_key(key_path, kRegistryReadWrite, &registry_key);
    return opened(status, registry_key, key);
}

StoreOutcome Win32RegistryStore::read_value(StoreKey key, uint32_t index, ValueBuffer& name, ValueBuffer& text) {
    uint32_t name_length = name.capacity;
    uint32_t data_length = text.capacity;
    uint32_t type = 0;
    const RegistryStatus status = calls_.enum_value(to_registry(key), index, name.bytes, &name_length, &type,
                                                    reinterpret_cast<unsigned char*>(text.bytes), &data_length);
    if (status != kRegistrySuccess) return store_outcome(status);
    name.length = name_length;
    text.length = data_length;
    return type == kRegistryString ? StoreOutcome::done : StoreOutcome::other_kind;
}

StoreOutcome Win32RegistryStore::write_text(StoreKey key, const char* name, const char* text) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(text) + 1);
    return store_outcome(calls_.set_string_value(to_registry(key), name, text, length));
}

void Win32RegistryStore::close(StoreKey key) { calls_.close_key(to_registry(key)); }
