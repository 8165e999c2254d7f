#pragma once
#include <cstdint>

#include "settings/key_value_store.h"

// The current user's registry as a key-value store. The registry is
// reached through five advapi32 calls on keys under HKEY_CURRENT_USER
// (RegCreateKeyExA, RegOpenKeyExA, RegEnumValueA, RegSetValueExA,
// RegCloseKey), in RegistryCalls; Win32RegistryStore translates the store's
// operations and outcomes to and from them. RegistryCalls is advapi32 itself
// in the Windows program and a fake in tests, so that the translation is
// tested on any platform.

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

// The most value indices a reader looks at in a registry key, which cannot
// say how many values it holds: a registry that never says "no more items"
// (every index failing, or succeeding, without end) must not hang the
// saver; the settings key holds thirteen values of its own.
constexpr uint32_t kMaxEnumeratedValues = 65536;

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

// The store's words for a registry status.
StoreOutcome store_outcome(RegistryStatus status);

// The settings' store on the registry: reading opens with KEY_READ, writing
// creates with KEY_READ | KEY_WRITE, texts are REG_SZ values stored with
// their zero, and values of any other type are of another kind.
class Win32RegistryStore final : public KeyValueStore {
public:
    explicit Win32RegistryStore(RegistryCalls& calls) : calls_(calls) {}

    StoreOutcome open_for_reading(const char* key_path, StoreKey* key) override;
    StoreOutcome open_for_writing(const char* key_path, StoreKey* key) override;
    StoreOutcome read_value(StoreKey key, uint32_t index, ValueBuffer& name, ValueBuffer& text) override;
    StoreOutcome write_text(StoreKey key, const char* name, const char* text) override;
    void close(StoreKey key) override;
    // The registry gives no count of a key's values.
    uint32_t enumeration_limit() const override { return kMaxEnumeratedValues; }

private:
    RegistryCalls& calls_;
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
