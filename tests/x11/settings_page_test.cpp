// The XScreenSaver settings page: every argument it can pass parses, at each
// number's ends and default, and together its controls reach all thirteen
// settings.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "x11/run_options.h"

namespace {

std::string read_page() {
    std::ifstream in(PELLIDRIFT_SETTINGS_PAGE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

std::string with_value(std::string arg, const std::string& value) {
    const std::size_t at = arg.find('%');
    if (at != std::string::npos) arg.replace(at, 1, value);
    return arg;
}

struct Control {
    std::string kind;
    std::map<std::string, std::string> attributes;
};

std::vector<Control> controls(const std::string& page) {
    std::vector<Control> found;
    const std::regex element(R"(<(command|number|boolean|string|select|option)\b([^>]*)>)");
    const std::regex attribute(R"(([\w-]+)\s*=\s*"([^"]*)\")");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), element); it != std::sregex_iterator(); ++it) {
        Control control{(*it)[1], {}};
        const std::string inside = (*it)[2];
        for (auto a = std::sregex_iterator(inside.begin(), inside.end(), attribute); a != std::sregex_iterator(); ++a)
            control.attributes[(*a)[1]] = (*a)[2];
        found.push_back(control);
    }
    return found;
}

TEST(SettingsPage, EveryArgumentItCanPassParses) {
    const std::string page = read_page();
    ASSERT_FALSE(page.empty()) << PELLIDRIFT_SETTINGS_PAGE;
    std::vector<std::string> arguments;  // every one, with its value
    int numbers = 0, flags = 0, texts = 0;
    for (const Control& control : controls(page)) {
        const auto& a = control.attributes;
        if (control.kind == "command") {
            EXPECT_EQ(a.at("arg"), "--root");
        } else if (control.kind == "number") {
            ++numbers;
            for (const char* end : {"low", "high", "default"}) {
                ASSERT_TRUE(a.count(end)) << a.at("id") << " has no " << end;
                arguments.push_back(with_value(a.at("arg"), a.at(end)));
            }
            EXPECT_LE(std::stod(a.at("low")), std::stod(a.at("default"))) << a.at("id");
            EXPECT_LE(std::stod(a.at("default")), std::stod(a.at("high"))) << a.at("id");
        } else if (control.kind == "boolean") {
            ++flags;
            for (const char* name : {"arg-set", "arg-unset"})
                if (a.count(name)) arguments.push_back(a.at(name));
        } else if (control.kind == "string") {
            ++texts;
            for (const char* value : {"#7d7d64", "#FFFFFF", "6585725"})
                arguments.push_back(with_value(a.at("arg"), value));
        } else {
            ADD_FAILURE() << "unexpected <" << control.kind << ">";
        }
    }
    EXPECT_EQ(numbers, 9);
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(texts, 2);

    std::set<std::string> reached;
    std::vector<std::string> all{"--root"};
    for (const std::string& argument : arguments) {
        // Alone, strictly checked as in a window of its own, and as the daemon passes it.
        const ParsedOptions alone = parse_run_options(words(argument), nullptr);
        EXPECT_EQ(alone.error, "") << argument;
        for (const auto& setting : alone.options.settings) reached.insert(setting.first);
        for (const std::string& word : words(argument)) all.push_back(word);
    }
    const ParsedOptions together = parse_run_options(all, "0x400007");
    EXPECT_EQ(together.error, "");
    EXPECT_EQ(together.options.target, TargetKind::existing_window);
    EXPECT_EQ(together.options.window_id, 0x400007u);
    EXPECT_EQ(reached, (std::set<std::string>{"targetfps", "showfps", "showcpu", "dot_num", "dot_size", "color1",
                                              "color2", "radius1", "radius2", "sott", "spri", "minstartspd",
                                              "maxstartspd"}));
}

}  // namespace
