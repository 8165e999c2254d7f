#include "engine/engine_settings_store.h"

#include "engine/saver_engine.h"
#include "settings/settings_store.h"

namespace {

// The store's view of an engine's settings; a first run takes the
// defaults for the primary screen.
class EngineSettingsOwner : public SettingsOwner {
public:
    EngineSettingsOwner(SaverEngine& engine, const ScreenRect& primary_screen)
        : engine_(engine), primary_screen_(primary_screen) {}
    void set_setting(const char* name, const char* text) override { engine_.set_setting(name, text); }
    void visit_settings(SettingVisitor visitor, void* context) const override {
        engine_.visit_settings(visitor, context);
    }
    void apply_first_run_defaults() override { engine_.apply_area_defaults(primary_screen_); }

private:
    SaverEngine& engine_;
    ScreenRect primary_screen_;
};

}  // namespace

void load_engine_settings(SaverEngine& engine, SettingsPlace& place, const ScreenRect& primary_screen) {
    EngineSettingsOwner owner(engine, primary_screen);
    load_settings(owner, place);
}

void save_engine_settings(SaverEngine& engine, SettingsPlace& place) {
    // A save has no first run: the primary screen is never asked for.
    EngineSettingsOwner owner(engine, ScreenRect{});
    save_settings(owner, place);
}
