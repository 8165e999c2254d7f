/*
 * Makes two texts from kSettingTable: the XML page that xscreensaver-settings shows, and the
 * settings list inside the manual page. For the XML page the defaults are computed for the page's
 * screen, page_group picks and orders the rows of each side, and page_control writes one row as a
 * control. For the manual page manual_list writes the rows in table order, and only the text
 * between two marker lines is replaced.
 */
#include "x11/setting_pages.h"

#include <map>
#include <string>
#include <vector>

#include "engine/engine_settings.h"
#include "settings/setting_table.h"
#include "sim/spot_field.h"
#include "x11/run_options.h"

// A roff comment, so it does not show in the formatted page. manual_page_with_settings searches
// for this exact text, newline included, so the page has to hold both markers letter for letter.
const char* const kManualListBegin = ".\\\" The list below is made from the settings table by pellidrift-setting-pages.\n";
const char* const kManualListEnd = ".\\\" End of the list made from the settings table.\n";

namespace {

// The thirteen texts of a new engine given the defaults for a screen.
std::map<std::string, std::string> page_defaults(int32_t width = kPageScreenWidth, int32_t height = kPageScreenHeight) {
    EngineSettings engine;
    SpotField field;
    field.apply_area_defaults(ScreenRect{0, 0, width, height});
    std::map<std::string, std::string> texts;
    visit_engine_settings(
        engine, field,
        [](const char* name, const char* text, void* context) {
            (*static_cast<std::map<std::string, std::string>*>(context))[name] = text;
        },
        &texts);
    return texts;
}

// "%f" without the zeros at its end, keeping one decimal: 6250.0, 72.168784.
std::string shortened(std::string text) {
    // Without this a whole number would lose its own zeros: 400 would become 4. With a point in
    // the text the loop below stops at a digit other than 0 or at the first zero after the point.
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    return text;
}

std::string page_control(const SettingRow& row, const std::map<std::string, std::string>& defaults) {
    const PageField& page = row.page;
    const std::string option = std::string("--") + row.option;
    const std::string indent = "      ";
    switch (page.control) {
        case PageControl::slider:
        case PageControl::spin_button: {
            const bool slider = page.control == PageControl::slider;
            // xscreensaver-settings puts the control's value in place of the % sign, so a control
            // for --dot-num set to 400 passes --dot-num 400.
            std::string text = indent + "<number id=\"" + page.id + "\" type=\"" +
                               (slider ? "slider" : "spinbutton") + "\" arg=\"" + option + " %\" _label=\"" +
                               page.label + "\"\n" + indent + "        ";
            if (slider)
                text += std::string("_low-label=\"") + page.low_label + "\" _high-label=\"" + page.high_label + "\" ";
            // at throws for a row whose name page_defaults did not collect, so the table and
            // visit_engine_settings have to use the same names.
            return text + "low=\"" + page.low + "\" high=\"" + page.high + "\" default=\"" +
                   shortened(defaults.at(row.name)) + "\"/>\n";
        }
        case PageControl::colour_text:
            return indent + "<string id=\"" + page.id + "\" _label=\"" + page.label + "\" arg=\"" + option +
                   " %\"/>\n";
        case PageControl::check_box:
            // Only the ticked state has an argument; a cleared box passes nothing.
            return indent + "<boolean id=\"" + page.id + "\" _label=\"" + page.label + "\" arg-set=\"" + option +
                   " 1\"/>\n";
    }
    return "";
}

// The rows of one of the dialog's two sides, in the order it reads them back.
std::string page_group(bool calculated, const std::map<std::string, std::string>& defaults) {
    // Positions are tried from 1 to the size of the table; a row with a read_position outside that
    // range would be missing from the page.
    std::string text = "    <vgroup>\n";
    for (int position = 1; position <= static_cast<int>(kSettingTable.size()); ++position)
        for (const SettingRow& row : kSettingTable)
            if (row.dialog.read_position == position && row.dialog.calculated == calculated)
                text += page_control(row, defaults);
    return text + "    </vgroup>\n";
}

// Text for roff: a minus is \-.
std::string roff(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // roff may print a bare minus as a typographic hyphen, which does not work when copied as
        // an option; dot-num becomes dot\-num.
        if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string manual_list() {
    std::string text;
    for (const SettingRow& row : kSettingTable) {
        // .BI sets its arguments in bold and italic by turns and joins them without a space, so
        // the space before the value word is inside the quotes.
        text += ".TP\n.BI \\-\\-" + roff(row.option) + " \" " + setting_value_word(row.kind) + "\"\n";
        text += std::string("\\fB") + row.name + "\\fP: " + row.help + ";\n" +
                roff(setting_kind_description(row.kind)) + "\n";
        if (row.default_rule == SettingDefault::construction_value)
            text += "(default " + roff(std::to_string(row.construction_value)) + ")\n";
        else
            text += "(default: for the screen's size)\n";
    }
    return text;
}

// The page's description says which controls start at the page's screen's
// values, though each screen takes defaults of its own: those whose
// default differs on another screen.
std::string screen_defaults_note(const std::map<std::string, std::string>& defaults) {
    // A second size finds the screen-dependent settings without a list of them; it must differ
    // from the page's own size, or no label would be found.
    const std::map<std::string, std::string> elsewhere = page_defaults(1024, 768);
    std::vector<std::string> labels;
    for (const SettingRow& row : kSettingTable)
        if (defaults.at(row.name) != elsewhere.at(row.name)) labels.push_back(row.page.label);
    std::string list;
    for (std::size_t i = 0; i < labels.size(); ++i)
        list += (i == 0 ? "" : i + 1 == labels.size() ? " and " : ", ") + labels[i];
    std::string text = list + " fit the size of a screen. Their controls here start at the values for a " +
                       std::to_string(kPageScreenWidth) + " x " + std::to_string(kPageScreenHeight) +
                       " screen, whatever yours is; left there, the saver uses the values in " +
                       "~/.config/pellidrift/settings, which its first run fills with the values for its screen.";
    // Lines of at most 76 characters, as the rest of the description.
    std::string wrapped;
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 counts the space before the word: with 70 characters on the line a word of 5 fits
        // exactly and one of 6 moves down. A word longer than 76 is not split, as it is written
        // whole on an empty line.
        if (line > 0 && line + 1 + word.size() > 76) {
            wrapped += '\n';
            line = 0;
        } else if (line > 0) {
            wrapped += ' ';
            ++line;
        }
        wrapped += word;
        line += word.size();
        at = end + 1;
    }
    return wrapped + "\n";
}

}  // namespace

std::string settings_page() {
    const std::map<std::string, std::string> defaults = page_defaults();
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!-- The settings page of pellidrift for xscreensaver-settings, made from the\n"
               "     settings table by pellidrift-setting-pages. A value left at its default\n"
               "     is not passed, so the settings file decides it (a first run stores the\n"
               "     defaults for the screen); the defaults shown here are those for\n"
               "     ") +
           std::to_string(kPageScreenWidth) + " x " + std::to_string(kPageScreenHeight) +
           ". -->\n"
           "<screensaver name=\"pellidrift\" _label=\"Pellidrift\">\n"
           "\n"
           "  <command arg=\"--root\"/>\n"
           "\n"
           "  <hgroup>\n" +
           page_group(true, defaults) + page_group(false, defaults) +
           "  </hgroup>\n"
           "\n"
           "  <_description>\n"
           "Round spots attract one another within one radius and repel within a\n"
           "smaller one, bounce off the screen edges, and are coloured by their speed\n"
           "along a 50-colour ramp, while the total speed is held near its spawn value.\n"
           "\n" +
           screen_defaults_note(defaults) +
           "  </_description>\n"
           "</screensaver>\n";
}

std::string manual_page_with_settings(const std::string& page) {
    const std::size_t begin = page.find(kManualListBegin);
    if (begin == std::string::npos) return "";
    const std::size_t list = begin + std::string(kManualListBegin).size();
    // The search starts behind the first marker, so an end marker before it does not count.
    const std::size_t end = page.find(kManualListEnd, list);
    if (end == std::string::npos) return "";
    // Both markers stay in the result, so a page made here can be filled again.
    return page.substr(0, list) + manual_list() + page.substr(end);
}
