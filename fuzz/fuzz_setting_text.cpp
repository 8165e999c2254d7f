// Arbitrary name=text lines set on an engine and on a bare spot field:
// nothing overruns, the engine hands the field every pair it does not take
// itself, and the texts the owners enumerate, set again on a new owner,
// enumerate the same (a setting's text is stable after one rewrite).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/saver_engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/engine/fake_platform.h"
#include "settings/setting_text.h"
#include "sim/spot_field.h"

namespace {

using pd_fuzz::SettingPairs;

const char* const kEngineOrder[] = {"targetfps", "showfps", "showcpu", "dot_num",     "dot_size",
                                    "color1",    "color2",  "radius1", "radius2",     "sott",
                                    "spri",      "minstartspd", "maxstartspd"};

template <typename Owner>
void set_all(Owner& owner, const SettingPairs& pairs) {
    for (const auto& [name, text] : pairs) owner.set_setting(name.c_str(), text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    SettingPairs input;
    for (const std::string& line : pd_fuzz::input_lines(data, size)) input.push_back(pd_fuzz::name_and_text(line));

    pd_test::FakePlatform platform;
    SaverEngine engine(platform.services);
    set_all(engine, input);
    SpotField field;
    set_all(field, input);

    const SettingPairs engine_texts = pd_fuzz::setting_texts(engine);
    pd_fuzz::require(engine_texts.size() == 13, "an engine enumerates thirteen settings");
    for (std::size_t i = 0; i < engine_texts.size(); ++i) {
        pd_fuzz::require(engine_texts[i].first == kEngineOrder[i], "the settings come in their fixed order");
        pd_fuzz::require(!engine_texts[i].second.empty() && engine_texts[i].second.size() < kSettingTextCapacity,
                         "every text fits its buffer", engine_texts[i].first);
    }

    const SettingPairs field_texts = pd_fuzz::setting_texts(field);
    pd_fuzz::require(SettingPairs(engine_texts.begin() + 3, engine_texts.end()) == field_texts,
                     "the engine's simulation settings are those of a field given the same pairs",
                     pd_fuzz::describe(field_texts));

    SaverEngine rewritten(platform.services);
    set_all(rewritten, engine_texts);
    const SettingPairs again = pd_fuzz::setting_texts(rewritten);
    pd_fuzz::require(again == engine_texts, "the texts read back as they were written",
                     pd_fuzz::describe(engine_texts) + " became " + pd_fuzz::describe(again));

    SpotField rewritten_field;
    set_all(rewritten_field, field_texts);
    pd_fuzz::require(pd_fuzz::setting_texts(rewritten_field) == field_texts,
                     "the field's texts read back as they were written");
    return 0;
}
