#include "setup/setup_fields.h"

#include <cstdio>
#include <cstring>

#include "engine/saver_engine.h"
#include "settings/setting_text.h"

namespace {

struct NamedControl {
    const char* name;
    int id;
};

// The edit fields of the "Interaction parameters" group.
constexpr NamedControl kInteractionFields[] = {
    {"dot_num", IDC_SPOT_COUNT},      {"radius1", IDC_GRAVITY_RADIUS}, {"radius2", IDC_REPULSION_RADIUS},
    {"spri", IDC_GRAVITY_K},          {"sott", IDC_REPULSION_K},       {"minstartspd", IDC_MIN_START_SPEED},
    {"maxstartspd", IDC_MAX_START_SPEED},
};

SetupDialogView& view_of(void* context) { return *static_cast<SetupDialogView*>(context); }

void show_colour(SetupDialogView& view, uint32_t& colour, int swatch, const char* text) {
    // The lenient integer of every setting: atoi's value for every text
    // atoi defines, and the stored "%u" of colours past 2^31 as well.
    colour = static_cast<uint32_t>(parse_setting_int(text));
    view.controls.redraw(swatch);
}

void read_field(SetupDialogView& view, int id, const char* name,
                void (*set)(const char*, const char*, void*), void* target) {
    char buffer[kFieldBufferSize];
    buffer[0] = '\0';
    view.controls.read_text(id, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    set(name, buffer, target);
}

void read_check(SetupDialogView& view, int id, const char* name,
                void (*set)(const char*, const char*, void*), void* target) {
    set(name, view.controls.is_checked(id) ? "1" : "0", target);
}

void set_engine_setting_from_dialog(const char* name, const char* text, void* target) {
    static_cast<SaverEngine*>(target)->set_setting(name, text);
}

}  // namespace

bool shows_checked(const char* text) { return text[0] != '0'; }

void fill_dialog_field(const char* name, const char* text, void* context) {
    SetupDialogView& view = view_of(context);
    if (std::strcmp(name, "dot_size") == 0) {
        view.controls.set_text(IDC_SPOT_SIZE, text);
    } else if (std::strcmp(name, "targetfps") == 0) {
        view.controls.set_text(IDC_TARGET_FPS, text);
    } else if (std::strcmp(name, "showfps") == 0) {
        view.controls.set_checked(IDC_SHOW_FPS, shows_checked(text));
    } else if (std::strcmp(name, "showcpu") == 0) {
        view.controls.set_checked(IDC_SHOW_CPU, shows_checked(text));
    } else if (std::strcmp(name, "color1") == 0) {
        show_colour(view, view.colours.slowest, IDC_SLOWEST_COLOR, text);
    } else if (std::strcmp(name, "color2") == 0) {
        show_colour(view, view.colours.fastest, IDC_FASTEST_COLOR, text);
    } else {
        fill_interaction_field(name, text, context);
    }
}

void fill_interaction_field(const char* name, const char* text, void* context) {
    SetupDialogView& view = view_of(context);
    for (const NamedControl& field : kInteractionFields) {
        if (std::strcmp(name, field.name) == 0) {
            view.controls.set_text(field.id, text);
            return;
        }
    }
}

void read_dialog_fields(SetupDialogView& view, void (*set)(const char* name, const char* text, void* target),
                        void* target) {
    read_field(view, IDC_SPOT_SIZE, "dot_size", set, target);
    read_field(view, IDC_TARGET_FPS, "targetfps", set, target);
    read_check(view, IDC_SHOW_FPS, "showfps", set, target);
    read_check(view, IDC_SHOW_CPU, "showcpu", set, target);
    set("color1", format_setting_unsigned(view.colours.slowest).text, target);
    set("color2", format_setting_unsigned(view.colours.fastest).text, target);
    for (const NamedControl& field : kInteractionFields) read_field(view, field.id, field.name, set, target);
}

void read_dialog_fields(SetupDialogView& view, SaverEngine& engine) {
    read_dialog_fields(view, set_engine_setting_from_dialog, &engine);
}

void calculate_interaction_fields(SetupDialogView& view, EnginePlatform& platform, const ScreenRect& screen) {
    SaverEngine defaults(platform);
    defaults.apply_area_defaults(screen);
    defaults.visit_settings(fill_interaction_field, &view);
}

CalculateCaption calculate_caption(int32_t screen_width, int32_t screen_height) {
    CalculateCaption caption;
    std::snprintf(caption.text, sizeof caption.text, "calculate for %ix%i resolution", static_cast<int>(screen_width),
                  static_cast<int>(screen_height));
    return caption;
}
