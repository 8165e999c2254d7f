#include "engine/engine_settings_store.h"

#include "engine/saver_engine.h"
#include "settings/settings_store.h"

namespace {

// The store's view of an engine's settings.
class EngineSettingsOwner : public SettingsOwner {
public:
    explicit EngineSettingsOwner(SaverEngine& engine) : engine_(engine) {}
    void set_setting(const char* name, const char* text) override { engine_.set_setting(name, text); }
    void visit_settings(SettingVisitor visitor, void* context) const override {
        engine_.visit_settings(visitor, context);
    }
    void apply_area_defaults(const ScreenRect& area) override { engine_.apply_area_defaults(area); }

private:
    SaverEngine& engine_;
};

}  // namespace

void load_engine_settings(SaverEngine& engine, KeyValueStore& store, const ScreenRect& primary_screen) {
    EngineSettingsOwner owner(engine);
    load_settings(owner, store, primary_screen);
}

void save_engine_settings(SaverEngine& engine, KeyValueStore& store) {
    EngineSettingsOwner owner(engine);
    save_settings(owner, store);
}
