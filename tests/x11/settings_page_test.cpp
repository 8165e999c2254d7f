// The XScreenSaver settings page: every argument it can pass parses, at each
// number's ends and default, and together its controls reach all thirteen
// settings.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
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

// The attributes of `inside` (the text of a start tag after its name):
// name="value" pairs, the name of letters, digits, '_' and '-'.
std::map<std::string, std::string> attributes_of(const std::string& inside) {
    std::map<std::string, std::string> attributes;
    const auto is_name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    };
    std::size_t at = 0;
    while (at < inside.size()) {
        if (!is_name_char(inside[at])) {
            ++at;
            continue;
        }
        const std::size_t name_start = at;
        while (at < inside.size() && is_name_char(inside[at])) ++at;
        const std::string name = inside.substr(name_start, at - name_start);
        while (at < inside.size() && std::isspace(static_cast<unsigned char>(inside[at]))) ++at;
        if (at >= inside.size() || inside[at] != '=') continue;
        ++at;
        while (at < inside.size() && std::isspace(static_cast<unsigned char>(inside[at]))) ++at;
        if (at >= inside.size() || inside[at] != '"') continue;
        const std::size_t close = inside.find('"', at + 1);
        if (close == std::string::npos) break;
        attributes[name] = inside.substr(at + 1, close - at - 1);
        at = close + 1;
    }
    return attributes;
}

// The page's controls: every start tag of the kinds below, in order.
std::vector<Control> controls(const std::string& page) {
    static const std::set<std::string> kinds = {"command", "number", "boolean", "string", "select", "option"};
    std::vector<Control> found;
    for (std::size_t open = page.find('<'); open != std::string::npos; open = page.find('<', open + 1)) {
        std::size_t name_end = open + 1;
        while (name_end < page.size() && std::isalpha(static_cast<unsigned char>(page[name_end]))) ++name_end;
        const std::string kind = page.substr(open + 1, name_end - open - 1);
        if (kinds.count(kind) == 0) continue;
        const std::size_t close = page.find('>', name_end);
        if (close == std::string::npos) break;
        found.push_back(Control{kind, attributes_of(page.substr(name_end, close - name_end))});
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
        for (const SettingValue& setting : alone.options.settings) reached.insert(setting_row(setting.id).name);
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
