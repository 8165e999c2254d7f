// advapi32 behind RegistryCalls. Windows only.
#include <windows.h>

#include "windows/registry_store.h"

namespace {

HKEY to_hkey(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

RegistryKey from_hkey(HKEY key) { return reinterpret_cast<RegistryKey>(key); }

}  // namespace

// Opens the key under the current user's hive, creating it if absent, and non-volatile so that it
// outlasts a restart. The key is null unless the status is success; an opened one must go to
// close_key.
RegistryStatus Advapi32Registry::create_key(const char* subkey, uint32_t access, RegistryKey* key) {
    HKEY opened = nullptr;
    const LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        static_cast<REGSAM>(access), nullptr, &opened, nullptr);
    *key = status == ERROR_SUCCESS ? from_hkey(opened) : nullptr;
    return static_cast<RegistryStatus>(status);
}

// Unlike create_key, this makes nothing: a missing key comes back as an error status with a null
// key.
RegistryStatus Advapi32Registry::open_key(const char* subkey, uint32_t access, RegistryKey* key) {
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, static_cast<REGSAM>(access), &opened);
    *key = status == ERROR_SUCCESS ? from_hkey(opened) : nullptr;
    return static_cast<RegistryStatus>(status);
}

RegistryStatus Advapi32Registry::enum_value(RegistryKey key, uint32_t index, char* name, uint32_t* name_length,
                                         uint32_t* type, unsigned char* data, uint32_t* data_length) {
    // Both lengths go in as buffer sizes and come out as lengths used. The name's size counts its
    // NUL going in but not coming out: "Speed" needs 6 and returns 5. DWORD copies are needed
    // because uint32_t is a different type to the compiler.
    DWORD name_chars = *name_length;
    DWORD data_bytes = *data_length;
    DWORD value_type = REG_NONE;
    const LONG status =
        RegEnumValueA(to_hkey(key), index, name, &name_chars, nullptr, &value_type, data, &data_bytes);
    *name_length = name_chars;
    *data_length = data_bytes;
    *type = value_type;
    return static_cast<RegistryStatus>(status);
}

RegistryStatus Advapi32Registry::set_string_value(RegistryKey key, const char* name, const char* bytes,
                                               uint32_t length) {
    // For REG_SZ the length must count the closing NUL, so "abc" is passed as 4.
    return static_cast<RegistryStatus>(
        RegSetValueExA(to_hkey(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes), length));
}

void Advapi32Registry::close_key(RegistryKey key) { RegCloseKey(to_hkey(key)); }
