/*
 * Loads and saves settings as string values of one registry key, through the RegistryCalls given
 * at construction. A visit opens, walks and closes the key within one call. Writing spans several:
 * begin_writing keeps the open key in writing_, write stores values in it, and end_writing closes
 * it.
 */
#include "windows/registry_store.h"

#include <algorithm>
#include <cstring>

StoreOutcome store_outcome(RegistryStatus status) {
    switch (status) {
    case kRegistrySuccess: return StoreOutcome::done;
    case kRegistryFileNotFound:
    case kRegistryPathNotFound: return StoreOutcome::absent;
    case kRegistryAccessDenied: return StoreOutcome::denied;
    default: return StoreOutcome::unreadable;
    }
}

EnumeratedValue enumerated_value(RegistryStatus status, uint32_t type) {
    // The end is tested before the type, which means something only after a successful read.
    if (status == kRegistryNoMoreItems) return EnumeratedValue::end;
    return status == kRegistrySuccess && type == kRegistryString ? EnumeratedValue::text : EnumeratedValue::skipped;
}

StoreOutcome Win32RegistryStore::visit(SettingVisitor visitor, void* context) {
    RegistryKey key = nullptr;
    const RegistryStatus status = calls_.open_key(kSettingsRegistryKey, kRegistryRead, &key);
    if (status != kRegistrySuccess) return store_outcome(status);
    if (key == nullptr) return StoreOutcome::unreadable;
    char name[kEnumeratedBufferSize] = {};
    char data[kEnumeratedBufferSize] = {};
    for (uint32_t index = 0; index < kMaxEnumeratedValues; ++index) {
        // Both lengths are set again on each pass because enum_value overwrites them: after a name
        // of 5 characters, the next one would be offered room for only 5.
        uint32_t name_length = kEnumeratedCapacity;
        uint32_t data_length = kEnumeratedCapacity;
        uint32_t type = 0;
        const RegistryStatus read = calls_.enum_value(key, index, name, &name_length, &type,
                                                      reinterpret_cast<unsigned char*>(data), &data_length);
        const EnumeratedValue value = enumerated_value(read, type);
        if (value == EnumeratedValue::end) break;
        if (value == EnumeratedValue::skipped) continue;
        // The name and the text end at their first zero or at the returned
        // lengths, and never past the offered capacity: the byte after it
        // is in the buffer.
        name[std::min(name_length, kEnumeratedCapacity)] = '\0';
        // The count includes a stored zero: "42" saved with its zero arrives as 3 bytes and is
        // ended again at data[3], while without one it is ended at data[2].
        data[std::min(data_length, kEnumeratedCapacity)] = '\0';
        visitor(name, data, context);
    }
    // Reached from the end of the values and from the index limit alike; both count as done.
    calls_.close_key(key);
    return StoreOutcome::done;
}

StoreOutcome Win32RegistryStore::begin_writing() {
    writing_ = nullptr;
    const RegistryStatus status = calls_.create_key(kSettingsRegistryKey, kRegistryReadWrite, &writing_);
    if (status != kRegistrySuccess) {
        writing_ = nullptr;
        return store_outcome(status);
    }
    return writing_ != nullptr ? StoreOutcome::done : StoreOutcome::unreadable;
}

StoreOutcome Win32RegistryStore::write(const char* name, const char* text) {
    // The terminating zero is counted, so "60" is written as 3 bytes.
    const uint32_t length = static_cast<uint32_t>(std::strlen(text) + 1);
    return store_outcome(calls_.set_string_value(writing_, name, text, length));
}

void Win32RegistryStore::end_writing() {
    calls_.close_key(writing_);
    writing_ = nullptr;
}
