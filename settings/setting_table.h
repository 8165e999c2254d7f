#pragma once
// The thirteen settings, one row each: everything about a setting that is
// not its behaviour. The engine and the simulation set and enumerate their
// settings from it, the X11 program takes its options and usage text from
// it, the Setup dialog its field logic, and the XScreenSaver settings page
// and the manual page's list of settings are generated from it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/setting_text.h"

// Which setting a row is; its owner binds it to the value it holds.
enum class SettingId {
    targetfps,
    showfps,
    showcpu,
    dot_num,
    dot_size,
    color1,
    color2,
    radius1,
    radius2,
    sott,
    spri,
    minstartspd,
    maxstartspd,
};

enum class SettingOwner { engine, simulation };

// How the value is held, written and read, and which values an option may
// give it:
//   signed_int  32-bit signed, "%i", any 32-bit value
//   count       32-bit signed, "%u" of its bits, 0 to 2^31 - 1
//   colour      red, green, blue in bits 0-23 (sim/colour.h), "%u", 0 to 0xFFFFFF
//   real        double, "%f", any finite value
// Reading is lenient for every kind (setting_text.h).
enum class SettingKind { signed_int, count, colour, real };

// Where the value of a new engine comes from.
enum class SettingDefault {
    construction_value,  // the row's construction_value, whatever the screen
    area_defaults        // the simulation's defaults scaled to an area
};

// The Setup dialog's control of the setting.
enum class DialogControl {
    edit,          // shows the setting's text, reads back the field's text
    check_box,     // checked unless the text starts with '0'; reads "1" or "0"
    colour_swatch  // the colour being edited; reads it back as "%u"
};

// The control itself (its id in the dialog's template) is the dialog's own:
// setting_control_id() in the Setup dialog's field logic.
struct DialogField {
    DialogControl control;
    // One of the "Interaction parameters", which "calculate" fills.
    bool calculated;
    // 1 to 13: the place of the setting in the dialog's read-back.
    int read_position;
    // The label beside the control (the dialog's template shows it; the
    // browser page's panel takes it from here).
    const char* label;
};

// The control of the setting on the XScreenSaver settings page.
enum class PageControl { slider, spin_button, colour_text, check_box };

struct PageField {
    const char* id;
    PageControl control;
    const char* label;
    // Numbers: the ends of the control, as the page writes them.
    const char* low;
    const char* high;
    // Sliders: the words at their ends.
    const char* low_label;
    const char* high_label;
};

struct SettingRange {
    int64_t low;
    int64_t high;
};

struct SettingRow {
    SettingId id;
    const char* name;  // stored name: the registry value, the settings file's line
    SettingOwner owner;
    SettingKind kind;
    SettingDefault default_rule;
    int32_t construction_value;  // construction_value rows only
    const char* option;          // X11 option, without its dashes
    const char* help;            // one line for --help and the manual page
    DialogField dialog;
    PageField page;
};

// Rows in enumeration order: the engine's three, then the simulation's ten.
inline constexpr std::array<SettingRow, 13> kSettingTable = {{
    {SettingId::targetfps, "targetfps", SettingOwner::engine, SettingKind::signed_int,
     SettingDefault::construction_value, 60, "targetfps", "frame rate aimed at",
     {DialogControl::edit, false, 2, "Target FPS"},
     {"targetfps", PageControl::spin_button, "Target FPS", "1", "240", nullptr, nullptr}},
    {SettingId::showfps, "showfps", SettingOwner::engine, SettingKind::signed_int,
     SettingDefault::construction_value, 0, "showfps", "the frame rate in the overlay when nonzero",
     {DialogControl::check_box, false, 3, "Show FPS"},
     {"showfps", PageControl::check_box, "Show frame rate", nullptr, nullptr, nullptr, nullptr}},
    {SettingId::showcpu, "showcpu", SettingOwner::engine, SettingKind::signed_int,
     SettingDefault::construction_value, 0, "showcpu", "the load in the overlay when nonzero",
     {DialogControl::check_box, false, 4, "CPU usage"},
     {"showcpu", PageControl::check_box, "Show load", nullptr, nullptr, nullptr, nullptr}},
    {SettingId::dot_num, "dot_num", SettingOwner::simulation, SettingKind::count, SettingDefault::area_defaults, 0,
     "dot-num", "number of spots", {DialogControl::edit, true, 7, "Number of spots"},
     {"dotnum", PageControl::slider, "Number of spots", "1", "2000", "Few", "Many"}},
    {SettingId::dot_size, "dot_size", SettingOwner::simulation, SettingKind::count, SettingDefault::area_defaults,
     0, "dot-size", "diameter of the spots in pixels", {DialogControl::edit, false, 1, "Spot size"},
     {"dotsize", PageControl::spin_button, "Spot size", "1", "100", nullptr, nullptr}},
    {SettingId::color1, "color1", SettingOwner::simulation, SettingKind::colour, SettingDefault::area_defaults, 0,
     "color1", "colour of the slowest spots", {DialogControl::colour_swatch, false, 5, "Slowest color"},
     {"color1", PageControl::colour_text, "Slowest color (#RRGGBB)", nullptr, nullptr, nullptr, nullptr}},
    {SettingId::color2, "color2", SettingOwner::simulation, SettingKind::colour, SettingDefault::area_defaults, 0,
     "color2", "colour the ramp runs toward, of the fastest spots",
     {DialogControl::colour_swatch, false, 6, "Fastest color"},
     {"color2", PageControl::colour_text, "Fastest color (#RRGGBB)", nullptr, nullptr, nullptr, nullptr}},
    {SettingId::radius1, "radius1", SettingOwner::simulation, SettingKind::real, SettingDefault::area_defaults, 0,
     "radius1", "gravity (attraction) radius in pixels", {DialogControl::edit, true, 8, "Gravity radius"},
     {"gravityradius", PageControl::slider, "Gravity radius", "1.0", "500.0", "Short", "Long"}},
    {SettingId::radius2, "radius2", SettingOwner::simulation, SettingKind::real, SettingDefault::area_defaults, 0,
     "radius2", "repulsion radius in pixels", {DialogControl::edit, true, 9, "Repulsion radius"},
     {"repulsionradius", PageControl::slider, "Repulsion radius", "0.5", "250.0", "Short", "Long"}},
    {SettingId::sott, "sott", SettingOwner::simulation, SettingKind::real, SettingDefault::area_defaults, 0, "sott",
     "repulsion strength", {DialogControl::edit, true, 11, "Repulsion k"},
     {"repulsionk", PageControl::slider, "Repulsion k", "0.0", "50000.0", "Weak", "Strong"}},
    {SettingId::spri, "spri", SettingOwner::simulation, SettingKind::real, SettingDefault::area_defaults, 0, "spri",
     "gravity (attraction) strength", {DialogControl::edit, true, 10, "Gravity k"},
     {"gravityk", PageControl::slider, "Gravity k", "0.0", "5000.0", "Weak", "Strong"}},
    {SettingId::minstartspd, "minstartspd", SettingOwner::simulation, SettingKind::real,
     SettingDefault::area_defaults, 0, "minstartspd", "least start speed, pixels per 1/60 s",
     {DialogControl::edit, true, 12, "Min start speed"},
     {"minstartspeed", PageControl::slider, "Min start speed", "0.0", "20.0", "Slow", "Fast"}},
    {SettingId::maxstartspd, "maxstartspd", SettingOwner::simulation, SettingKind::real,
     SettingDefault::area_defaults, 0, "maxstartspd", "greatest start speed, pixels per 1/60 s",
     {DialogControl::edit, true, 13, "Max start speed"},
     {"maxstartspeed", PageControl::slider, "Max start speed", "0.0", "40.0", "Slow", "Fast"}},
}};

constexpr const SettingRow& setting_row(SettingId id) {
    for (const SettingRow& row : kSettingTable)
        if (row.id == id) return row;
    return kSettingTable[0];
}

// The row of that exact stored name (case matters), or null.
const SettingRow* find_setting(const char* name);
// The same among one owner's rows.
const SettingRow* find_setting(const char* name, SettingOwner owner);

// The row of the setting a person names (an option's --set, a link, the
// page's panel): its stored name in any ASCII letter case, as the stores
// compare names; null for none.
const SettingRow* setting_named(std::string_view name);

// The values an option may give an integer kind's setting.
SettingRange option_range(SettingKind kind);

// What a value of the kind that a person may give is, as a message names
// it: "a whole number from 0 to 2147483647".
const char* setting_kind_description(SettingKind kind);

// Where an owner holds one setting's value: exactly one pointer is set, the
// one of the row's kind (integer for signed_int and count, colour, real).
struct SettingSlot {
    int32_t* integer = nullptr;
    uint32_t* colour = nullptr;
    double* real = nullptr;
};

// One setting's value of its kind, read once from a text: what an option,
// a link, the settings file, the registry or the dialog hands on, and the
// engine and the field store without reading a text again.
struct SettingValue {
    SettingId id = SettingId::targetfps;
    int32_t integer = 0;  // signed_int and count
    uint32_t colour = 0;
    double real = 0.0;
    bool operator==(const SettingValue&) const = default;
};

// The lenient reading of a stored text (the registry, the settings file,
// the page's storage), every text giving a value.
SettingValue stored_setting_value(const SettingRow& row, const char* text);

// A value a person gives a setting (an option, a link, the page's panel),
// read strictly and the same way everywhere: the whole text is a number of
// the kind within option_range (integers: parse_whole_integer; reals:
// parse_whole_decimal; colours: "#RRGGBB" or a whole number). Nothing when
// the text is no such value, which the caller refuses and says
// (setting_kind_description names what would do).
std::optional<SettingValue> given_setting_value(const SettingRow& row, std::string_view text);

// Stores the value in the slot of its kind.
inline void put_setting_value(const SettingValue& value, const SettingSlot& slot) {
    if (slot.integer != nullptr) *slot.integer = value.integer;
    if (slot.colour != nullptr) *slot.colour = value.colour;
    if (slot.real != nullptr) *slot.real = value.real;
}
// The value's text in its row's form: "%i", "%u" or "%f".
SettingText setting_value_text(const SettingValue& value);

// Stores the lenient reading of the text in the slot.
void read_setting_text(const SettingRow& row, const SettingSlot& slot, const char* text);
// The value's text in the row's form: "%i", "%u" or "%f".
SettingText write_setting_text(const SettingRow& row, const SettingSlot& slot);
