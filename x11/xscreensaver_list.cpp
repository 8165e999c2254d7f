#include "x11/xscreensaver_list.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

struct Line {
    std::size_t begin;        // first byte
    std::size_t content_end;  // before its end (\n or \r\n)
    std::size_t end;          // after its end
};

std::vector<Line> lines_of(const std::string& file) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < file.size()) {
        const std::size_t newline = file.find('\n', begin);
        if (newline == std::string::npos) {
            lines.push_back({begin, file.size(), file.size()});
            break;
        }
        const std::size_t content_end = newline > begin && file[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({begin, content_end, newline + 1});
        begin = newline + 1;
    }
    return lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A line continued on the next: it ends in an odd number of backslashes
// (an even number is escaped backslashes).
bool continued(const std::string& file, const Line& line) {
    std::size_t backslashes = 0;
    for (std::size_t at = line.content_end; at > line.begin && file[at - 1] == '\\'; --at) ++backslashes;
    return backslashes % 2 == 1;
}

bool equal_ignoring_case(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

// Where the value of a `programs` resource starts on the line (after its
// ':'), or npos. The name may be bound to the program as X resources are
// ("*programs", "xscreensaver.programs").
std::size_t programs_value(const std::string& file, const Line& line) {
    std::size_t at = line.begin;
    while (at < line.content_end && is_blank(file[at])) ++at;
    const std::size_t colon = file.find(':', at);
    if (colon == std::string::npos || colon >= line.content_end) return std::string::npos;
    std::size_t name_end = colon;
    while (name_end > at && is_blank(file[name_end - 1])) --name_end;
    const std::string name = file.substr(at, name_end - at);
    const std::size_t last = name.find_last_of(".*");
    const std::string resource = last == std::string::npos ? name : name.substr(last + 1);
    const std::string binding = last == std::string::npos ? std::string() : name.substr(0, last);
    if (resource != "programs") return std::string::npos;
    if (!binding.empty() && !equal_ignoring_case(binding, "xscreensaver")) return std::string::npos;
    return colon + 1;
}

// The list's place in the file: the lines of its resource, the value's
// bytes from after the ':' to the end of its last line's content.
struct ProgramsResource {
    std::size_t first_line = 0;  // index in the lines
    std::size_t last_line = 0;
    std::size_t value_begin = 0;
    std::size_t value_end = 0;
};

// The last `programs` resource of the file, as the last one wins; false
// when there is none.
bool find_programs(const std::string& file, const std::vector<Line>& lines, ProgramsResource& found) {
    bool have = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t value = programs_value(file, lines[i]);
        std::size_t last = i;
        while (last + 1 < lines.size() && continued(file, lines[last])) ++last;
        if (value != std::string::npos) {
            found = {i, last, value, lines[last].content_end};
            have = true;
        }
        i = last;
    }
    return have;
}

// One entry of the list: its bytes in the file, from its first byte to
// before the \n that ends it; separator_end is after that \n, or equals
// end for a last entry without one.
struct Entry {
    std::size_t begin;
    std::size_t end;
    std::size_t separator_end;
    std::string text;  // the entry with its continuations taken out
};

std::vector<Entry> entries_of(const std::string& file, const std::vector<Line>& lines,
                              const ProgramsResource& programs) {
    // The value's characters without the line continuations, each with its place in the file.
    std::string text;
    std::vector<std::size_t> place;
    for (std::size_t i = programs.first_line; i <= programs.last_line; ++i) {
        const Line& line = lines[i];
        const std::size_t from = i == programs.first_line ? programs.value_begin : line.begin;
        const std::size_t to = i < programs.last_line ? line.content_end - 1 : line.content_end;
        for (std::size_t at = from; at < to; ++at) {
            text += file[at];
            place.push_back(at);
        }
    }
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t separator = text.find("\\n", start);
        const std::size_t stop = separator == std::string::npos ? text.size() : separator;
        const std::size_t after = separator == std::string::npos ? text.size() : separator + 2;
        // An entry starts at its first character that is not a blank.
        while (start < stop && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
        if (stop > start) {
            const std::size_t end = place[stop - 1] + 1;
            entries.push_back({place[start], end, after > stop ? place[after - 1] + 1 : end,
                               text.substr(start, stop - start)});
        }
        start = after;
    }
    return entries;
}

enum class EntryKind { other, ours_enabled, ours_disabled };

// Whether the entry runs a program named pellidrift: past its '-', its
// visual ("GL:") and its "name", the command's first word.
EntryKind kind_of(const std::string& entry) {
    std::size_t at = 0;
    auto skip_blanks = [&] {
        while (at < entry.size() && std::isspace(static_cast<unsigned char>(entry[at]))) ++at;
    };
    auto word_end = [&] {
        std::size_t end = at;
        while (end < entry.size() && !std::isspace(static_cast<unsigned char>(entry[end]))) ++end;
        return end;
    };
    skip_blanks();
    if (at == entry.size()) return EntryKind::other;
    const bool disabled = entry[at] == '-';
    if (disabled) ++at;
    skip_blanks();
    if (std::size_t end = word_end(); end > at && entry[end - 1] == ':' && entry.find('/', at) >= end) {
        at = end;
        skip_blanks();
    }
    if (at < entry.size() && entry[at] == '"') {
        const std::size_t close = entry.find('"', at + 1);
        at = close == std::string::npos ? entry.size() : close + 1;
        skip_blanks();
    }
    const std::string program = entry.substr(at, word_end() - at);
    const std::size_t slash = program.rfind('/');
    if (program.substr(slash == std::string::npos ? 0 : slash + 1) != "pellidrift") return EntryKind::other;
    return disabled ? EntryKind::ours_disabled : EntryKind::ours_enabled;
}

// Why the file is not one the daemon reads as its own; empty when it is.
// Its file is text: control characters other than line ends and tabs
// mean some other file.
std::string unreadable_reason(const std::string& file) {
    for (const char c : file) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != '\v') || byte == 0x7F)
            return "it holds binary data, not XScreenSaver's settings";
    }
    return {};
}

ListEdit refusal(std::string reason) {
    ListEdit edit;
    edit.outcome = ListOutcome::refused;
    edit.reason = std::move(reason);
    return edit;
}

// The file's own line end: the first line's, else \n.
std::string line_end_of(const std::string& file, const std::vector<Line>& lines, std::size_t line_index) {
    const Line& line = lines[line_index];
    if (line.end > line.content_end) return file.substr(line.content_end, line.end - line.content_end);
    if (!lines.empty() && lines[0].end > lines[0].content_end)
        return file.substr(lines[0].content_end, lines[0].end - lines[0].content_end);
    return "\n";
}

bool blank_between(const std::string& file, std::size_t from, std::size_t to) {
    return std::all_of(file.begin() + static_cast<std::ptrdiff_t>(from), file.begin() + static_cast<std::ptrdiff_t>(to),
                       is_blank);
}

}  // namespace

std::string format_entry(const std::string& command) {
    // As the daemon writes them: the command from column 32, then tabs and
    // spaces to column 76 (at least one blank) before the \n and the
    // continuation.
    constexpr std::size_t kCommandColumn = 32;
    constexpr std::size_t kEndColumn = 76;
    std::string line(kCommandColumn / 8, '\t');
    line += command;
    std::size_t column = kCommandColumn + command.size();
    if (column >= kEndColumn) {
        line += ' ';
    } else {
        for (; (column / 8 + 1) * 8 <= kEndColumn; column = (column / 8 + 1) * 8) line += '\t';
        line.append(kEndColumn - column, ' ');
    }
    return line + "\\n\\";
}

bool says_nothing(const std::string& file) {
    return std::all_of(file.begin(), file.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

ListEdit add_to_list(const std::string& file, const std::string& command) {
    if (std::string reason = unreadable_reason(file); !reason.empty()) return refusal(reason);
    const std::vector<Line> lines = lines_of(file);
    ProgramsResource programs;
    if (!find_programs(file, lines, programs)) return refusal("it has no programs: list");
    const std::vector<Entry> entries = entries_of(file, lines, programs);
    ListEdit edit;
    for (const Entry& entry : entries) {
        const EntryKind kind = kind_of(entry.text);
        if (kind == EntryKind::ours_enabled) {
            edit.outcome = ListOutcome::already_enabled;
            return edit;
        }
        if (kind == EntryKind::ours_disabled) edit.outcome = ListOutcome::already_disabled;
    }
    if (edit.outcome == ListOutcome::already_disabled) return edit;

    const std::string eol = line_end_of(file, lines, programs.first_line);
    const Line& last = lines[programs.last_line];
    const std::string entry = format_entry(command);
    std::string inserted;
    std::size_t at = 0;
    if (programs.last_line > programs.first_line && blank_between(file, last.begin, last.content_end)) {
        // The daemon's form: the blank line after the last entry ends the list.
        at = last.begin;
        inserted = entry + eol;
    } else {
        // The list's last line goes on to the new entry's; a blank line ends it.
        at = last.content_end;
        std::size_t end = programs.value_end;
        while (end > programs.value_begin && is_blank(file[end - 1])) --end;
        const bool ends_entry = end - programs.value_begin >= 2 && file.compare(end - 2, 2, "\\n") == 0;
        const bool empty = entries.empty();
        inserted = (empty || ends_entry ? "" : " \\n") + std::string("\\") + eol + entry + eol;
        if (last.end == last.content_end) inserted += eol;  // the file ended there
    }
    edit.outcome = ListOutcome::added;
    edit.crlf = eol == "\r\n";
    edit.contents = file.substr(0, at) + inserted + file.substr(at);
    return edit;
}

ListEdit remove_from_list(const std::string& file) {
    if (std::string reason = unreadable_reason(file); !reason.empty()) return refusal(reason);
    const std::vector<Line> lines = lines_of(file);
    ProgramsResource programs;
    if (!find_programs(file, lines, programs)) return refusal("it has no programs: list");
    // The bytes that go, last first.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    for (const Entry& entry : entries_of(file, lines, programs)) {
        if (kind_of(entry.text) == EntryKind::other) continue;
        std::size_t begin = entry.begin;
        std::size_t end = entry.separator_end;
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.end > begin; });
        const std::size_t line_index = static_cast<std::size_t>(line - lines.begin());
        // An entry alone on its line takes the line with it; one that ends
        // the list leaves its line, empty, to end it.
        if (line_index > programs.first_line && blank_between(file, line->begin, begin)) begin = line->begin;
        for (std::size_t i = line_index; i < programs.last_line; ++i) {
            if (end == lines[i].content_end - 1 && begin == line->begin) {
                end = lines[i].end;
                break;
            }
        }
        // Sharing its line, it takes the blanks after its \n.
        if (begin == entry.begin)
            while (end < programs.value_end && is_blank(file[end])) ++end;
        cuts.emplace_back(begin, end);
    }
    ListEdit edit;
    if (cuts.empty()) {
        edit.outcome = ListOutcome::not_listed;
        return edit;
    }
    edit.outcome = ListOutcome::removed;
    edit.contents = file;
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut)
        edit.contents.erase(cut->first, cut->second - cut->first);
    return edit;
}

ListEdit file_from_defaults(const std::string& app_defaults, const std::string& command) {
    const std::vector<Line> lines = lines_of(app_defaults);
    ProgramsResource programs;
    if (!unreadable_reason(app_defaults).empty() || !find_programs(app_defaults, lines, programs))
        return refusal("the daemon's defaults hold no programs: list");
    std::string file = "# XScreenSaver Preferences File\n# Written by pellidrift --add-to-xscreensaver\n\nprograms:";
    for (std::size_t i = programs.first_line; i <= programs.last_line; ++i) {
        const std::size_t from = i == programs.first_line ? programs.value_begin : lines[i].begin;
        file += app_defaults.substr(from, lines[i].content_end - from) + "\n";
    }
    return add_to_list(file, command);
}
