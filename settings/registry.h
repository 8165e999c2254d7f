#pragma once
#include <cstdint>

// The registry as the settings store uses it: five calls on keys under
// HKEY_CURRENT_USER, in the words of advapi32 (RegCreateKeyExA,
// RegOpenKeyExA, RegEnumValueA, RegSetValueExA, RegCloseKey). Statuses are
// the platform's error codes.

using RegistryStatus = int32_t;
constexpr RegistryStatus kRegistrySuccess = 0;        // ERROR_SUCCESS
constexpr RegistryStatus kRegistryMoreData = 234;     // ERROR_MORE_DATA: name or data too long for the buffer
constexpr RegistryStatus kRegistryNoMoreItems = 259;  // ERROR_NO_MORE_ITEMS: index past the last value

// Value types.
constexpr uint32_t kRegistryString = 1;  // REG_SZ
constexpr uint32_t kRegistryDword = 4;   // REG_DWORD

// Access rights.
constexpr uint32_t kRegistryRead = 0x20019;       // KEY_READ
constexpr uint32_t kRegistryReadWrite = 0x2001F;  // KEY_READ | KEY_WRITE

// The most value indices the settings load looks at in a key that cannot
// say how many values it holds: a registry that never says "no more items"
// (every index failing, or succeeding, without end) must not hang the
// saver; the key holds thirteen values of its own.
constexpr uint32_t kMaxEnumeratedValues = 65536;

// An open key; null is "no key".
struct RegistryKeyTag;
using RegistryKey = RegistryKeyTag*;

class RegistryApi {
public:
    virtual ~RegistryApi() = default;

    // Opens HKEY_CURRENT_USER\subkey, creating it and any missing keys on
    // the way (non-volatile, no class, default security). On success *key is
    // the open key; otherwise it is null.
    virtual RegistryStatus create_key(const char* subkey, uint32_t access, RegistryKey* key) = 0;

    // Opens the existing HKEY_CURRENT_USER\subkey. On success *key is the
    // open key; otherwise it is null.
    virtual RegistryStatus open_key(const char* subkey, uint32_t access, RegistryKey* key) = 0;

    // The value at `index` of the key's values. In: *name_length and
    // *data_length are the capacities of `name` (characters, including the
    // terminating zero) and `data` (bytes). Out, on success: the name with
    // its zero and *name_length its length without the zero; *type; the
    // data bytes and *data_length their count. kRegistryNoMoreItems past the
    // last value; any other failure (kRegistryMoreData among them) leaves
    // the buffers' contents undefined.
    virtual RegistryStatus enum_value(RegistryKey key, uint32_t index, char* name, uint32_t* name_length,
                                      uint32_t* type, unsigned char* data, uint32_t* data_length) = 0;

    // Writes a REG_SZ value: `length` bytes of `bytes`, its terminating
    // zero included.
    virtual RegistryStatus set_string_value(RegistryKey key, const char* name, const char* bytes,
                                            uint32_t length) = 0;

    virtual void close_key(RegistryKey key) = 0;

    // How many value indices of an open key the load looks at, at most. The
    // registry gives no count, so the bound is kMaxEnumeratedValues; a
    // source that knows how many values it holds states that count.
    virtual uint32_t enumeration_limit() const { return kMaxEnumeratedValues; }
};

#if defined(_WIN32)
// advapi32's registry (win32_registry.cpp).
class Win32Registry final : public RegistryApi {
public:
    RegistryStatus create_key(const char* subkey, uint32_t access, RegistryKey* key) override;
    RegistryStatus open_key(const char* subkey, uint32_t access, RegistryKey* key) override;
    RegistryStatus enum_value(RegistryKey key, uint32_t index, char* name, uint32_t* name_length, uint32_t* type,
                              unsigned char* data, uint32_t* data_length) override;
    RegistryStatus set_string_value(RegistryKey key, const char* name, const char* bytes, uint32_t length) override;
    void close_key(RegistryKey key) override;
};
#endif
