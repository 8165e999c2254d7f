// Arbitrary texts in the Setup dialog's controls, read back into an engine:
// no read goes past its buffer, each setting gets the first 1023 characters
// of its control, what is saved and loaded again is what the engine holds,
// and the dialog filled from that engine reads back the same settings.
//
// Input lines: "ID=text" puts a text in the control of that id (a check box
// is checked when its text starts with '1'), "c1=N" and "c2=N" set the two
// colours being edited.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/engine_settings_store.h"
#include "engine/saver_engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/engine/fake_platform.h"
#include "settings/setting_text.h"
#include "windows/setup/setup_fields.h"
#include "tests/settings/fake_store.h"

namespace {

using pd_fuzz::SettingPairs;

class FakeControls : public SetupControls {
public:
    void set_text(int id, const char* text) override { texts[id] = text; }
    void read_text(int id, char* buffer, std::size_t size) override {
        pd_fuzz::require(size > 0, "a read has room for its zero");
        const std::string& text = texts[id];
        const std::size_t length = std::min(std::strlen(text.c_str()), size - 1);
        std::memcpy(buffer, text.c_str(), length);
        buffer[length] = '\0';
    }
    void set_checked(int id, bool checked) override { texts[id].assign(1, checked ? '1' : '0'); }
    bool is_checked(int id) override { return texts[id].rfind('1', 0) == 0; }
    void redraw(int) override {}

    std::map<int, std::string> texts;
};

struct FieldControl {
    const char* name;
    int id;
};

constexpr FieldControl kTextFields[] = {
    {"dot_size", IDC_SPOT_SIZE},         {"targetfps", IDC_TARGET_FPS},          {"dot_num", IDC_SPOT_COUNT},
    {"radius1", IDC_GRAVITY_RADIUS},     {"radius2", IDC_REPULSION_RADIUS},      {"spri", IDC_GRAVITY_K},
    {"sott", IDC_REPULSION_K},           {"minstartspd", IDC_MIN_START_SPEED},   {"maxstartspd", IDC_MAX_START_SPEED},
};

std::string first_characters(const std::string& text) {
    return std::string(text.c_str(), std::min(std::strlen(text.c_str()), kFieldBufferSize - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FakeControls controls;
    SetupColours colours;
    for (const std::string& line : pd_fuzz::input_lines(data, size)) {
        const auto [key, text] = pd_fuzz::name_and_text(line);
        if (key == "c1")
            colours.slowest = static_cast<uint32_t>(parse_setting_int(text.c_str()));
        else if (key == "c2")
            colours.fastest = static_cast<uint32_t>(parse_setting_int(text.c_str()));
        else
            controls.texts[parse_setting_int(key.c_str())] = text;
    }

    pd_test::FakePlatform platform;
    SetupDialogView view{controls, colours};
    SaverEngine engine(platform.services);
    read_dialog_fields(view, engine);
    const SettingPairs read = pd_fuzz::setting_texts(engine);

    SaverEngine expected(platform.services);
    for (const FieldControl& field : kTextFields)
        expected.set_setting(field.name, first_characters(controls.texts[field.id]).c_str());
    expected.set_setting("showfps", controls.is_checked(IDC_SHOW_FPS) ? "1" : "0");
    expected.set_setting("showcpu", controls.is_checked(IDC_SHOW_CPU) ? "1" : "0");
    expected.set_setting("color1", format_setting_unsigned(colours.slowest).text);
    expected.set_setting("color2", format_setting_unsigned(colours.fastest).text);
    pd_fuzz::require(read == pd_fuzz::setting_texts(expected), "each setting gets the first 1023 characters of its control",
                     pd_fuzz::describe(read));

    pd_test::FakeStore store;
    save_engine_settings(engine, store);
    SaverEngine loaded(platform.services);
    load_engine_settings(loaded, store, ScreenRect{0, 0, 1152, 864});
    pd_fuzz::require(pd_fuzz::setting_texts(loaded) == read, "what is saved loads as it was",
                     pd_fuzz::describe(pd_fuzz::setting_texts(loaded)) + " instead of " + pd_fuzz::describe(read));

    FakeControls shown;
    SetupColours shown_colours;
    SetupDialogView shown_view{shown, shown_colours};
    engine.visit_settings(fill_dialog_field, &shown_view);
    SaverEngine reread(platform.services);
    read_dialog_fields(shown_view, reread);
    pd_fuzz::require(pd_fuzz::setting_texts(reread) == read, "the dialog shows what it reads back",
                     pd_fuzz::describe(pd_fuzz::setting_texts(reread)));
    return 0;
}
