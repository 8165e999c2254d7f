// An arbitrary key of stored values (names, types, data and lengths up to
// and past the 1023-byte buffers), sometimes missing, refused, failing
// writes or enumerating without end, loaded into an engine: the load ends,
// every handle is closed, the engine holds exactly what the usable values
// say, foreign values stay as they were, and the thirteen settings are
// left in their canonical text, which a second load keeps as it is. The
// key is an in-memory registry, loaded through the registry's translation
// as the Windows program loads it.
//
// Input: a first line of flags (m: no key, o: opening refused, c: creating
// refused, e: an enumeration that never ends, x: one that fails at every
// index, a digit: that write fails; a line with other characters counts as
// none), then one value per line, either
// "name=text" (REG_SZ with its zero) or "!type!name!data" (raw bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_settings_store.h"
#include "engine/saver_engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/engine/fake_platform.h"
#include "windows/registry_store.h"
#include "tests/windows/fake_registry_calls.h"

namespace {

using pd_fuzz::SettingPairs;
using pd_test::FakeRegistryCalls;
using pd_test::RegistryValue;

// Not the fake platform's 1152 x 864, from which a new engine takes its
// values: a first run's defaults then differ from those.
constexpr ScreenRect kPrimaryScreen{0, 0, 1280, 1024};

struct Flags {
    bool missing = false, refuse_open = false, refuse_create = false, endless = false, failing = false;
    std::set<std::size_t> failing_sets;
};

Flags read_flags(const std::string& line) {
    Flags flags;
    // A line with anything else is no flags line; this keeps the slow
    // endless enumerations to inputs that ask for them.
    if (line.find_first_not_of("mocex0123456789") != std::string::npos) return flags;
    for (char c : line) {
        if (c == 'm') flags.missing = true;
        if (c == 'o') flags.refuse_open = true;
        if (c == 'c') flags.refuse_create = true;
        if (c == 'e') flags.endless = true;
        if (c == 'x') flags.failing = true;
        if (c >= '0' && c <= '9') flags.failing_sets.insert(static_cast<std::size_t>(c - '0'));
    }
    return flags;
}

RegistryValue read_value(const std::string& line) {
    if (line.size() > 1 && line[0] == '!') {
        const std::size_t name_start = line.find('!', 1);
        const std::size_t data_start = name_start == std::string::npos ? std::string::npos : line.find('!', name_start + 1);
        if (data_start != std::string::npos) {
            const uint32_t type = static_cast<uint32_t>(std::strtoul(line.substr(1, name_start - 1).c_str(), nullptr, 10));
            return {line.substr(name_start + 1, data_start - name_start - 1), type, line.substr(data_start + 1)};
        }
    }
    const auto [name, text] = pd_fuzz::name_and_text(line);
    return pd_test::registry_string(name, text);
}

const char* const kOwnNames[] = {"targetfps", "showfps", "showcpu", "dot_num", "dot_size", "color1", "color2",
                                 "radius1", "radius2", "sott", "spri", "minstartspd", "maxstartspd"};

// The setting a stored name means, in any letter case, as the registry
// matches names; null for a foreign name.
const char* setting_named(const std::string& name) {
    for (const char* own : kOwnNames)
        if (pd_test::same_name_any_case(name, own)) return own;
    return nullptr;
}

bool names_a_setting(const std::string& name) { return setting_named(name) != nullptr; }

// Whether the load can hand this value to the engine: a text value whose
// name and data fit the buffers.
bool usable(const RegistryValue& v) {
    return v.type == kRegistryString && v.name.size() + 1 <= kEnumeratedCapacity && v.bytes.size() <= kEnumeratedCapacity;
}

// What the engine must hold after a load of these values.
SettingPairs expected_texts(const std::vector<RegistryValue>* stored, bool first_run_written, EnginePlatform& platform) {
    SaverEngine expected(platform);
    if (stored == nullptr) {
        expected.apply_area_defaults(kPrimaryScreen);
        if (first_run_written)
            for (const auto& [name, text] : pd_fuzz::setting_texts(expected)) expected.set_setting(name.c_str(), text.c_str());
        return pd_fuzz::setting_texts(expected);
    }
    for (const RegistryValue& v : *stored)
        if (usable(v) && names_a_setting(v.name)) expected.set_setting(setting_named(v.name), v.bytes.c_str());
    return pd_fuzz::setting_texts(expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = pd_fuzz::input_lines(data, size);
    const Flags flags = read_flags(lines[0]);

    FakeRegistryCalls registry;
    std::vector<RegistryValue> stored;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        RegistryValue v = read_value(lines[i]);
        // Value names are zero-terminated texts; only data may hold zeros.
        v.name = v.name.c_str();
        if (FakeRegistryCalls::find_value(stored, v.name) == nullptr) stored.push_back(std::move(v));
    }
    if (flags.missing)
        stored.clear();
    else
        registry.store(kSettingsRegistryKey, stored);
    registry.refuse_open = flags.refuse_open;
    registry.refuse_create = flags.refuse_create;
    registry.failing_sets = flags.failing_sets;
    if (flags.endless || flags.failing) {
        const bool endless = flags.endless;
        registry.enum_hook = [endless](uint32_t, char* name, uint32_t* name_length, uint32_t* type,
                                       unsigned char* bytes, uint32_t* data_length) -> RegistryStatus {
            if (!endless) return kRegistryAccessDenied;
            std::memcpy(name, "dot_num", 8);
            *name_length = 7;
            *type = kRegistryString;
            std::memcpy(bytes, "7", 2);
            *data_length = 2;
            return kRegistrySuccess;
        };
    }

    pd_test::FakePlatform platform;
    SaverEngine engine(platform.services);
    Win32RegistryStore store(registry);
    load_engine_settings(engine, store, kPrimaryScreen);
    const SettingPairs loaded = pd_fuzz::setting_texts(engine);

    pd_fuzz::require(registry.open_handles.empty() && registry.bad_handle_uses == 0,
                     "every key opened is closed, and only open keys are used");
    pd_fuzz::require(registry.calls.size() <= kMaxEnumeratedValues + 64, "the enumeration is bounded");

    const bool key_was_there = !flags.missing;
    const bool readable = !flags.refuse_open && (key_was_there || !flags.refuse_create);
    const bool written_before_read = !key_was_there && !flags.refuse_create && flags.failing_sets.empty();
    if (!flags.endless && !flags.failing && (readable ? (key_was_there || written_before_read) : true)) {
        const SettingPairs expected =
            expected_texts(readable && key_was_there ? &stored : nullptr, readable && written_before_read, platform.services);
        pd_fuzz::require(loaded == expected, "the engine holds what the usable values say",
                         pd_fuzz::describe(loaded) + " instead of " + pd_fuzz::describe(expected));
    }

    const std::vector<RegistryValue>* after = registry.find_key(kSettingsRegistryKey);
    if (flags.refuse_create) {
        pd_fuzz::require(registry.calls_of(FakeRegistryCalls::Op::set).empty(), "nothing is written without a key");
        pd_fuzz::require(key_was_there ? *after == stored : after == nullptr, "a key that cannot be written stays");
        return 0;
    }
    pd_fuzz::require(after != nullptr, "the key exists after a load");
    for (const RegistryValue& v : stored) {
        if (names_a_setting(v.name)) continue;
        const RegistryValue* kept = FakeRegistryCalls::find_value(*after, v.name);
        pd_fuzz::require(kept != nullptr && *kept == v, "a foreign value stays as it was", v.name.substr(0, 200));
    }
    std::map<std::string, RegistryStatus> last_write;
    for (const FakeRegistryCalls::Call& c : registry.calls)
        if (c.op == FakeRegistryCalls::Op::set) last_write[c.text] = c.status;
    bool all_written = true;
    for (const auto& [name, text] : loaded) {
        const auto write = last_write.find(name);
        pd_fuzz::require(write != last_write.end(), "every setting is written", name);
        if (write->second != kRegistrySuccess) {
            all_written = false;
            continue;
        }
        const RegistryValue* now = FakeRegistryCalls::find_value(*after, name);
        pd_fuzz::require(now != nullptr && now->type == kRegistryString && now->bytes == text + '\0',
                         "a setting is stored in its canonical text", name);
    }
    std::size_t foreign = 0;
    for (const RegistryValue& v : stored) foreign += names_a_setting(v.name) ? 0 : 1;
    pd_fuzz::require(after->size() <= foreign + 13, "the load adds only the thirteen settings");

    // Canonical: a second, untroubled load applies the same and changes nothing.
    if (all_written) {
        const std::vector<RegistryValue> canonical = *after;
        FakeRegistryCalls again;
        again.store(kSettingsRegistryKey, canonical);
        Win32RegistryStore again_store(again);
        SaverEngine second(platform.services);
        load_engine_settings(second, again_store, kPrimaryScreen);
        pd_fuzz::require(pd_fuzz::setting_texts(second) == loaded, "the stored texts load as they were");
        pd_fuzz::require(*again.find_key(kSettingsRegistryKey) == canonical, "a canonical key stays as it is");
    }
    return 0;
}
