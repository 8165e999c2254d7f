#pragma once
#include <cstdint>

#include "settings/settings_place.h"

// The current user's settings in the registry: the values of the key
// kSettingsRegistryKey under HKEY_CURRENT_USER, one REG_SZ text per
// setting. The registry is reached through five advapi32 calls
// (RegCreateKeyExA, RegOpenKeyExA, RegEnumValueA, RegSetValueExA,
// RegCloseKey), in RegistryCalls; Win32RegistryStore is the settings' place
// over them: it enumerates the key's values by index into buffers of its
// own, tells texts from values of other types, and translates statuses.
// RegistryCalls is advapi32 itself in the Windows program and a fake in
// tests, so that the translation is tested on any platform.

// The saver's key under HKEY_CURRENT_USER.
constexpr const char* kSettingsRegistryKey = "Software\\Quelmir\\Pellidrift";

using RegistryStatus = int32_t;
constexpr RegistryStatus kRegistrySuccess = 0;        // ERROR_SUCCESS
constexpr RegistryStatus kRegistryFileNotFound = 2;   // ERROR_FILE_NOT_FOUND: no such key
constexpr RegistryStatus kRegistryPathNotFound = 3;   // ERROR_PATH_NOT_FOUND
constexpr RegistryStatus kRegistryAccessDenied = 5;   // ERROR_ACCESS_DENIED
constexpr RegistryStatus kRegistryMoreData = 234;     // ERROR_MORE_DATA: name or data too long for the buffer
constexpr RegistryStatus kRegistryNoMoreItems = 259;  // ERROR_NO_MORE_ITEMS: index past the last value

// Value types.
constexpr uint32_t kRegistryString = 1;  // REG_SZ
constexpr uint32_t kRegistryDword = 4;   // REG_DWORD

// Access rights.
constexpr uint32_t kRegistryRead = 0x20019;       // KEY_READ
constexpr uint32_t kRegistryReadWrite = 0x2001F;  // KEY_READ | KEY_WRITE

// The most value indices a load looks at: the registry cannot say how many
// values a key holds, and one that never says "no more items" (every index
// failing, or succeeding, without end) must not hang the saver; the
// settings key holds thirteen values of its own.
constexpr uint32_t kMaxEnumeratedValues = 65536;

// The enumeration's name and data buffers: 1024 bytes each, offered with
// one byte less, so that a zero can always be put after what arrives. A
// name or data that does not fit is too long, and its value is skipped.
constexpr uint32_t kEnumeratedBufferSize = 1024;
constexpr uint32_t kEnumeratedCapacity = 1023;

// An open registry key; null is "no key".
struct RegistryKeyTag;
using RegistryKey = RegistryKeyTag*;

class RegistryCalls {
public:
    virtual ~RegistryCalls() = default;

    // RegCreateKeyExA: opens HKEY_CURRENT_USER\subkey, creating it and any
    // missing keys on the way (non-volatile, no class, default security).
    // On success *key is the open key; otherwise it is null.
    virtual RegistryStatus create_key(const char* subkey, uint32_t access, RegistryKey* key) = 0;

    // RegOpenKeyExA: opens the existing HKEY_CURRENT_USER\subkey. On
    // success *key is the open key; otherwise it is null.
    virtual RegistryStatus open_key(const char* subkey, uint32_t access, RegistryKey* key) = 0;

    // RegEnumValueA: the value at `index` of the key's values. In:
    // *name_length and *data_length are the capacities of `name`
    // (characters, including the terminating zero) and `data` (bytes). Out,
    // on success: the name with its zero and *name_length its length
    // without the zero; *type; the data bytes and *data_length their count.
    // kRegistryNoMoreItems past the last value; any other failure
    // (kRegistryMoreData among them) leaves the buffers' contents undefined.
    virtual RegistryStatus enum_value(RegistryKey key, uint32_t index, char* name, uint32_t* name_length,
                                      uint32_t* type, unsigned char* data, uint32_t* data_length) = 0;

    // RegSetValueExA of a REG_SZ value: `length` bytes of `bytes`, its
    // terminating zero included.
    virtual RegistryStatus set_string_value(RegistryKey key, const char* name, const char* bytes,
                                            uint32_t length) = 0;

    // RegCloseKey.
    virtual void close_key(RegistryKey key) = 0;
};

// The settings place's words for the status of an open, a create or a
// write.
StoreOutcome store_outcome(RegistryStatus status);

// What a load makes of one enumerated value: a text to hand on (REG_SZ),
// one it skips (too long for the buffers, of another type, or failing),
// or the end of the key's values.
enum class EnumeratedValue { text, skipped, end };
EnumeratedValue enumerated_value(RegistryStatus status, uint32_t type);

// The settings' place in the registry: a visit opens the key with KEY_READ
// and enumerates at most kMaxEnumeratedValues values, handing on the REG_SZ
// ones, each ending at its first zero or at its length; writing creates
// the key with KEY_READ | KEY_WRITE and writes texts as REG_SZ values with
// their zero.
class Win32RegistryStore final : public SettingsPlace {
public:
    explicit Win32RegistryStore(RegistryCalls& calls) : calls_(calls) {}

    StoreOutcome visit(SettingVisitor visitor, void* context) override;
    StoreOutcome begin_writing() override;
    StoreOutcome write(const char* name, const char* text) override;
    void end_writing() override;

private:
    RegistryCalls& calls_;
    RegistryKey writing_ = nullptr;  // the key being written, between begin_writing and end_writing
};

#if defined(_WIN32)
// advapi32's registry (win32_advapi32_registry.cpp).
class Advapi32Registry final : public RegistryCalls {
public:
    RegistryStatus create_key(const char* subkey, uint32_t access, RegistryKey* key) override;
    RegistryStatus open_key(const char* subkey, uint32_t access, RegistryKey* key) override;
    RegistryStatus enum_value(RegistryKey key, uint32_t index, char* name, uint32_t* name_length, uint32_t* type,
                              unsigned char* data, uint32_t* data_length) override;
    RegistryStatus set_string_value(RegistryKey key, const char* name, const char* bytes, uint32_t length) override;
    void close_key(RegistryKey key) override;
};
#endif
