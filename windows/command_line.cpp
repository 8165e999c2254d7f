#include "windows/command_line.h"

#include "settings/setting_text.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';

const char* skip_blanks(const char* p) {
    while (*p == kBlank) ++p;
    return p;
}

}  // namespace

RunModeChoice scan_command_line(const char* command_line) {
    constexpr RunModeChoice kSetupUnowned{RunMode::setup_unowned, 0};
    if (command_line == nullptr) return kSetupUnowned;

    // The copy stops at the caller's NUL (the rest stays NUL) or after the
    // whole buffer; the last element is then forced to NUL.
    char buffer[kCommandLineBuffer] = {};
    for (std::size_t i = 0; i < kCommandLineBuffer && command_line[i] != '\0'; ++i) buffer[i] = command_line[i];
    buffer[kCommandLineBuffer - 1] = '\0';

    // The program path ends at the first blank outside double quotes; a text
    // that ends first has no arguments.
    const char* p = buffer;
    bool quoted = false;
    for (; *p != '\0'; ++p) {
        if (*p == kQuote) quoted = !quoted;
        else if (*p == kBlank && !quoted) break;
    }
    if (*p == '\0') return kSetupUnowned;

    p = skip_blanks(p);
    if (*p != '/' && *p != '-') return kSetupUnowned;

    // The letter stands directly after the switch character; whatever
    // follows it is ignored except the window number of "/p".
    switch (p[1]) {
    case 's':
    case 'S':
        return {RunMode::full_screen, 0};
    case 'p':
    case 'P': {
        const char* number = p + 2;
        if (*number == kBlank) number = skip_blanks(number);
        return {RunMode::preview, parse_setting_int(number)};
    }
    case 'c':
    case 'C':
        return {RunMode::setup_owned, 0};
    default:
        return kSetupUnowned;
    }
}
