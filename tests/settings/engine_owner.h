#pragma once
// The real settings of an engine (its three display settings in front of a
// SpotField's ten) as a SettingsOwner, recording what the store hands it,
// and the texts such an owner enumerates. A first run gives it the defaults
// of the primary screen it was made with.
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_settings.h"
#include "settings/settings_store.h"
#include "sim/screen_rect.h"
#include "sim/spot_field.h"

namespace pd_test {

using SettingPairs = std::vector<std::pair<std::string, std::string>>;

// The primary screen of the tests.
constexpr ScreenRect kPrimaryScreen{0, 0, 1024, 768};

class EngineOwner : public SettingsOwner {
public:
    explicit EngineOwner(const ScreenRect& primary_screen = kPrimaryScreen) : primary_screen(primary_screen) {}

    void set_setting(const char* name, const char* text) override {
        applied.emplace_back(name, text);
        set_engine_setting(settings, field, name, text);
    }

    void visit_settings(SettingVisitor visitor, void* context) const override {
        visit_engine_settings(settings, field, visitor, context);
    }

    void apply_first_run_defaults() override {
        areas.push_back(primary_screen);
        field.apply_area_defaults(primary_screen);
    }

    SettingPairs texts() const {
        SettingPairs out;
        visit_settings(
            [](const char* name, const char* text, void* context) {
                static_cast<SettingPairs*>(context)->emplace_back(name, text);
            },
            &out);
        return out;
    }

    std::string text_of(const std::string& name) const {
        for (const auto& [n, t] : texts())
            if (n == name) return t;
        return "(no such setting)";
    }

    SpotField field;  // holds the defaults of a 1152 x 864 area until told otherwise
    EngineSettings settings;
    ScreenRect primary_screen;
    SettingPairs applied;          // every set_setting call, in order
    std::vector<ScreenRect> areas; // the area of every apply_first_run_defaults call
};

// A new engine: 60, 0, 0 and the simulation's defaults for 1152 x 864.
inline const SettingPairs kNewEngineTexts = {
    {"targetfps", "60"},     {"showfps", "0"},          {"showcpu", "0"},         {"dot_num", "50"},
    {"dot_size", "10"},      {"color1", "6585725"},     {"color2", "2031615"},    {"radius1", "50.000000"},
    {"radius2", "25.000000"}, {"sott", "3000.000000"},  {"spri", "300.000000"},   {"minstartspd", "0.100000"},
    {"maxstartspd", "3.000000"},
};

// A new engine given the defaults of the tests' primary screen.
inline const SettingPairs kPrimaryScreenTexts = {
    {"targetfps", "60"},      {"showfps", "0"},          {"showcpu", "0"},         {"dot_num", "50"},
    {"dot_size", "8"},        {"color1", "6585725"},     {"color2", "2031615"},    {"radius1", "44.444444"},
    {"radius2", "22.222222"}, {"sott", "2370.370370"},   {"spri", "237.037037"},   {"minstartspd", "0.088889"},
    {"maxstartspd", "2.666667"},
};

inline SettingPairs with_texts(SettingPairs base, const SettingPairs& changes) {
    for (const auto& [name, text] : changes)
        for (auto& pair : base)
            if (pair.first == name) pair.second = text;
    return base;
}

}  // namespace pd_test
