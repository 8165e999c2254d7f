/*
 * Carries settings between their texts and the dialog's controls, guided by the setting table,
 * whose rows give the kind of control, the read position and whether the value is calculated.
 * Filling works as a visitor: a name and a text come in, with the SetupDialogView as context.
 * Reading goes the other way and hands each text to a set callback. Colours are held in the view's
 * SetupColours rather than in the controls, which are only redrawn.
 */
#include "windows/setup/setup_fields.h"

#include <array>
#include <cstdio>

#include "engine/saver_engine.h"
#include "engine/setting_values.h"
#include "settings/setting_table.h"

// The switch has no default, so a compiler can warn when a new SettingId is not handled; 0 is
// returned for a value outside the enumeration.
int setting_control_id(SettingId id) {
    switch (id) {
        case SettingId::targetfps: return IDC_TARGET_FPS;
        case SettingId::showfps: return IDC_SHOW_FPS;
        case SettingId::showcpu: return IDC_SHOW_CPU;
        case SettingId::dot_num: return IDC_SPOT_COUNT;
        case SettingId::dot_size: return IDC_SPOT_SIZE;
        case SettingId::color1: return IDC_SLOWEST_COLOR;
        case SettingId::color2: return IDC_FASTEST_COLOR;
        case SettingId::radius1: return IDC_GRAVITY_RADIUS;
        case SettingId::radius2: return IDC_REPULSION_RADIUS;
        case SettingId::sott: return IDC_REPULSION_K;
        case SettingId::spri: return IDC_GRAVITY_K;
        case SettingId::minstartspd: return IDC_MIN_START_SPEED;
        case SettingId::maxstartspd: return IDC_MAX_START_SPEED;
    }
    return 0;
}

namespace {

// The cast is unchecked: the context given along with the fill functions must be the address of a
// SetupDialogView.
SetupDialogView& view_of(void* context) { return *static_cast<SetupDialogView*>(context); }

// The colour being edited for a swatch.
uint32_t& swatch_colour(SetupColours& colours, int swatch) {
    // A reference is returned so that show_colour can write through it; any id but
    // IDC_SLOWEST_COLOR means the fastest colour.
    return swatch == IDC_SLOWEST_COLOR ? colours.slowest : colours.fastest;
}

void show_colour(SetupDialogView& view, int swatch, const char* text) {
    // The lenient integer of every setting: atoi's value for every text
    // atoi defines, and the stored "%u" of colours past 2^31 as well.
    swatch_colour(view.colours, swatch) = static_cast<uint32_t>(parse_setting_int(text));
    // Must follow the store, since the swatch is painted from the stored colour.
    view.controls.redraw(swatch);
}

// Shows the setting in its control.
void show_field(SetupDialogView& view, const SettingRow& row, const char* text) {
    const int id = setting_control_id(row.id);
    switch (row.dialog.control) {
        case DialogControl::edit: view.controls.set_text(id, text); return;
        case DialogControl::check_box: view.controls.set_checked(id, shows_checked(text)); return;
        case DialogControl::colour_swatch: show_colour(view, id, text); return;
    }
}

// The rows in the order the dialog reads its controls back.
std::array<const SettingRow*, kSettingTable.size()> rows_in_read_order() {
    std::array<const SettingRow*, kSettingTable.size()> rows{};
    // Positions count from 1, so position 1 lands in slot 0. They must run from 1 to the table's
    // size without repeats: a duplicate would leave another slot null, and read_dialog_fields
    // dereferences every slot.
    for (const SettingRow& row : kSettingTable) rows[static_cast<std::size_t>(row.dialog.read_position - 1)] = &row;
    return rows;
}

// The text lives in a local buffer, so set must copy what it wants to keep before returning.
void read_field(SetupDialogView& view, int id, const char* name,
                void (*set)(const char*, const char*, void*), void* target) {
    char buffer[kFieldBufferSize];
    buffer[0] = '\0';
    view.controls.read_text(id, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    set(name, buffer, target);
}

void set_engine_setting_from_dialog(const char* name, const char* text, void* target) {
    static_cast<SaverEngine*>(target)->set_setting(name, text);
}

}  // namespace

// Only the first character counts: "0" and "07" are unchecked, while "1", "-1" and an empty text
// are checked.
bool shows_checked(const char* text) { return text[0] != '0'; }

void fill_dialog_field(const char* name, const char* text, void* context) {
    const SettingRow* row = find_setting(name);
    // Calculated settings are shown by fill_interaction_field; an unknown name goes there too and
    // is ignored, as no row is found.
    if (row == nullptr || row->dialog.calculated)
        fill_interaction_field(name, text, context);
    else
        show_field(view_of(context), *row, text);
}

void fill_interaction_field(const char* name, const char* text, void* context) {
    const SettingRow* row = find_setting(name);
    // This filter is what lets calculate_interaction_fields pass in a full set of defaults and
    // still leave the other fields as the user edited them.
    if (row != nullptr && row->dialog.calculated) show_field(view_of(context), *row, text);
}

void read_dialog_fields(SetupDialogView& view, void (*set)(const char* name, const char* text, void* target),
                        void* target) {
    for (const SettingRow* row : rows_in_read_order()) {
        const int id = setting_control_id(row->id);
        switch (row->dialog.control) {
            case DialogControl::edit: read_field(view, id, row->name, set, target); break;
            case DialogControl::check_box: set(row->name, view.controls.is_checked(id) ? "1" : "0", target); break;
            // The value comes from the view, not the control, and is written unsigned so that a
            // colour with its top bit set does not turn negative.
            case DialogControl::colour_swatch:
                set(row->name, format_setting_unsigned(swatch_colour(view.colours, id)).text, target);
                break;
        }
    }
}

void read_dialog_fields(SetupDialogView& view, SaverEngine& engine) {
    read_dialog_fields(view, set_engine_setting_from_dialog, &engine);
}

void calculate_interaction_fields(SetupDialogView& view, const ScreenRect& screen) {
    // Only the dialog changes here; an engine gets these values when read_dialog_fields next runs.
    visit_setting_values(default_settings(screen), fill_interaction_field, &view);
}

CalculateCaption calculate_caption(int32_t screen_width, int32_t screen_height) {
    CalculateCaption caption;
    // A width of 1920 and a height of 1080 give "calculate for 1920x1080 resolution"; snprintf
    // cuts a longer text to the buffer and still ends it with a zero.
    std::snprintf(caption.text, sizeof caption.text, "calculate for %ix%i resolution", static_cast<int>(screen_width),
                  static_cast<int>(screen_height));
    return caption;
}
