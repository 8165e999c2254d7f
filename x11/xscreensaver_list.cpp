#include "x11/xscreensaver_list.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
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

bool blank_between(const std::string& file, std::size_t from, std::size_t to) {
    return from <= to && std::all_of(file.begin() + static_cast<std::ptrdiff_t>(from), file.begin() + static_cast<std::ptrdiff_t>(to),
                       is_blank);
}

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

// Which names make a line the list's resource.
enum class ListName {
    plain,       // ~/.xscreensaver, as the daemon reads it: "programs", any letter case, right before the ':'
    x_resource,  // the app-defaults file: an X resource, "programs" bound to the program or to any ("*programs")
};

// Where the value of a `programs` resource starts on the line (after its
// ':'), or npos; `name` is the resource's name as written.
std::size_t programs_value(const std::string& file, const Line& line, ListName form, std::string& name) {
    std::size_t at = line.begin;
    while (at < line.content_end && is_blank(file[at])) ++at;
    const std::size_t colon = file.find(':', at);
    if (colon == std::string::npos || colon >= line.content_end) return std::string::npos;
    std::size_t name_end = colon;
    if (form == ListName::plain) {
        name = file.substr(at, name_end - at);
        return equal_ignoring_case(name, "programs") ? colon + 1 : std::string::npos;
    }
    name = file.substr(at, colon - at);
    while (name_end > at && is_blank(file[name_end - 1])) --name_end;
    const std::string bound = file.substr(at, name_end - at);
    const std::size_t last = bound.find_last_of(".*");
    const std::string resource = last == std::string::npos ? bound : bound.substr(last + 1);
    const std::string binding = last == std::string::npos ? std::string() : bound.substr(0, last);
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
    std::string name;  // as written before the ':'
};

// The last `programs` resource of the file, as the last one wins; false
// when there is none.
bool find_programs(const std::string& file, const std::vector<Line>& lines, ListName form, ProgramsResource& found) {
    bool have = false;
    std::string name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t value = programs_value(file, lines[i], form, name);
        std::size_t last = i;
        while (last + 1 < lines.size() && continued(file, lines[last])) ++last;
        if (value != std::string::npos) {
            found = {i, last, value, lines[last].content_end, name};
            have = true;
        }
        i = last;
    }
    return have;
}

// The list's value as the daemon reads it: its lines joined, without the
// continuations, and its escapes read; '\n' parts the entries. Each
// character keeps where it starts in the file (an escape is its two bytes).
struct ListText {
    std::string text;
    std::vector<std::size_t> place;
};

ListText list_text(const std::string& file, const std::vector<Line>& lines, const ProgramsResource& programs) {
    ListText list;
    for (std::size_t i = programs.first_line; i <= programs.last_line; ++i) {
        const Line& line = lines[i];
        const std::size_t from = i == programs.first_line ? programs.value_begin : line.begin;
        const std::size_t to = continued(file, line) ? line.content_end - 1 : line.content_end;
        for (std::size_t at = from; at < to; ++at) {
            char c = file[at];
            list.place.push_back(at);
            // A line's bytes end before its continuation, so an escape's two bytes are on one line.
            if (c == '\\' && at + 1 < to) {
                ++at;
                c = file[at] == 'n' ? '\n' : file[at] == 't' ? '\t' : file[at];
            }
            list.text += c;
        }
    }
    return list;
}

// Where a character of the list's text ends in the file.
std::size_t end_of(const std::string& file, const ListText& list, std::size_t index) {
    const std::size_t at = list.place[index];
    return file[at] == '\\' && at + 1 < file.size() ? at + 2 : at + 1;
}

// One entry of the list: its bytes in the file, from its first byte to
// before the \n that ends it; separator_end is after that \n, or equals
// end for a last entry without one.
struct Entry {
    std::size_t begin;
    std::size_t end;
    std::size_t separator_end;
    std::string text;  // the entry as the daemon reads it
};

std::vector<Entry> entries_of(const std::string& file, const ListText& list) {
    const std::string& text = list.text;
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t separator = text.find('\n', start);
        const std::size_t stop = separator == std::string::npos ? text.size() : separator;
        // An entry starts at its first character that is not a blank.
        while (start < stop && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
        if (stop > start) {
            const std::size_t end = end_of(file, list, stop - 1);
            entries.push_back({list.place[start], end, stop < text.size() ? end_of(file, list, stop) : end,
                               text.substr(start, stop - start)});
        }
        start = stop + 1;
    }
    return entries;
}

// The command's first word as /bin/sh reads it, when it is a plain word:
// its quotes and backslashes taken out, nothing in it expanded, no
// operator after it. False for any other word.
bool first_shell_word(const std::string& command, std::size_t at, std::string& word) {
    word.clear();
    if (at < command.size() && (command[at] == '~' || command[at] == '#')) return false;
    while (at < command.size() && !is_blank(command[at])) {
        const char c = command[at];
        if (c == '\'') {
            const std::size_t close = command.find('\'', at + 1);
            if (close == std::string::npos) return false;
            word.append(command, at + 1, close - at - 1);
            at = close + 1;
        } else if (c == '"') {
            for (++at;; ++at) {
                if (at >= command.size() || command[at] == '$' || command[at] == '`') return false;
                if (command[at] == '"') break;
                if (command[at] == '\\' && at + 1 < command.size() && std::strchr("$`\"\\", command[at + 1]) != nullptr)
                    ++at;
                word += command[at];
            }
            ++at;
        } else if (c == '\\') {
            if (at + 1 >= command.size()) return false;
            word += command[at + 1];
            at += 2;
        } else if (std::strchr("$`*?[;&|<>()", c) != nullptr) {
            return false;
        } else {
            word += c;
            ++at;
        }
    }
    return !word.empty();
}

enum class EntryKind { other, ours_enabled, ours_disabled };

// Whether the entry runs a program named pellidrift, or `program`: past
// its '-', its "name" and its visual (a first word with a ':' in it, up to
// that ':'), the command's first word.
EntryKind kind_of(const std::string& entry, const std::string& program) {
    std::size_t at = 0;
    auto skip_blanks = [&] {
        while (at < entry.size() && std::isspace(static_cast<unsigned char>(entry[at]))) ++at;
    };
    skip_blanks();
    if (at == entry.size()) return EntryKind::other;
    const bool disabled = entry[at] == '-';
    if (disabled) ++at;
    bool named = false;
    bool visual = false;
    for (;;) {
        skip_blanks();
        if (!named && at < entry.size() && entry[at] == '"') {
            const std::size_t close = entry.find('"', at + 1);
            at = close == std::string::npos ? entry.size() : close + 1;
            named = true;
            continue;
        }
        std::size_t word_end = at;
        while (word_end < entry.size() && !std::isspace(static_cast<unsigned char>(entry[word_end]))) ++word_end;
        const std::size_t colon = entry.find(':', at);
        if (!visual && colon < word_end) {
            at = colon + 1;
            visual = true;
            continue;
        }
        break;
    }
    std::string word;
    if (!first_shell_word(entry, at, word)) return EntryKind::other;
    const std::size_t slash = word.rfind('/');
    if (word != program && word.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "pellidrift") != 0)
        return EntryKind::other;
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

// The user's list, as the daemon reads it; false, with the reason, when the file has none it reads.
bool find_user_list(const std::string& file, const std::vector<Line>& lines, ProgramsResource& programs,
                    ListEdit& refused) {
    if (find_programs(file, lines, ListName::plain, programs)) return true;
    if (find_programs(file, lines, ListName::x_resource, programs))
        refused = refusal("its list is written '" + programs.name +
                          ":', and XScreenSaver reads only a plain 'programs:' from this file");
    else
        refused = refusal("it has no programs: list");
    return false;
}

// The line end of the line, else the file's own: the first line's, else \n.
std::string line_end_of(const std::string& file, const std::vector<Line>& lines, std::size_t line_index) {
    const Line& line = lines[line_index];
    if (line.end > line.content_end) return file.substr(line.content_end, line.end - line.content_end);
    if (!lines.empty() && lines[0].end > lines[0].content_end)
        return file.substr(lines[0].content_end, lines[0].end - lines[0].content_end);
    return "\n";
}

// Characters that stand for themselves in a shell word, wherever they are.
bool shell_literal(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("/._+,@%-", c) != nullptr;
}

}  // namespace

std::string entry_command(const std::string& program, std::string& reason) {
    reason.clear();
    if (program.empty()) {
        reason = "it has no path";
        return {};
    }
    for (const char c : program) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n') reason = "its path holds a newline, which would end the entry in XScreenSaver's list";
        else if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            reason = "its path holds a control character, which XScreenSaver's list cannot carry";
        if (!reason.empty()) return {};
    }
    const std::size_t first_blank = program.find_first_of(" \t");
    if (program.find(':') < first_blank) {
        reason = "XScreenSaver would take its path up to the ':' for the name of a visual";
        return {};
    }
    if (program[0] != '-' && std::all_of(program.begin(), program.end(), shell_literal)) return program + " --root";
    std::string quoted = "'";
    for (const char c : program) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "' --root";
}

std::string format_entry(const std::string& command) {
    // As the daemon writes them: the command from column 32, then tabs and
    // spaces to column 76 (at least one blank) before the \n and the
    // continuation. The command's backslashes are escaped.
    constexpr std::size_t kCommandColumn = 32;
    constexpr std::size_t kEndColumn = 76;
    std::string line(kCommandColumn / 8, '\t');
    for (const char c : command) line += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::size_t column = kCommandColumn + line.size() - kCommandColumn / 8;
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

ListEdit add_to_list(const std::string& file, const std::string& program) {
    if (std::string reason = unreadable_reason(file); !reason.empty()) return refusal(reason);
    const std::vector<Line> lines = lines_of(file);
    ProgramsResource programs;
    ListEdit edit;
    if (!find_user_list(file, lines, programs, edit)) return edit;
    const std::vector<Entry> entries = entries_of(file, list_text(file, lines, programs));
    for (const Entry& entry : entries) {
        const EntryKind kind = kind_of(entry.text, program);
        if (kind == EntryKind::ours_enabled) {
            edit.outcome = ListOutcome::already_enabled;
            return edit;
        }
        if (kind == EntryKind::ours_disabled) edit.outcome = ListOutcome::already_disabled;
    }
    if (edit.outcome == ListOutcome::already_disabled) return edit;
    std::string reason;
    const std::string command = entry_command(program, reason);
    if (command.empty()) {
        edit.outcome = ListOutcome::unlistable;
        edit.reason = reason;
        return edit;
    }

    // Every form of list gains one run of bytes, in a shape of its own that
    // remove_from_list knows again, so that taking the entry out gives back
    // the file as it was.
    const std::string eol = line_end_of(file, lines, programs.first_line);
    const Line& last = lines[programs.last_line];
    // The list's last entry may lack its \n, which then starts the new line.
    const bool separated = entries.empty() || entries.back().separator_end > entries.back().end;
    const std::string entry = (separated ? "" : "\\n") + format_entry(command);
    std::string inserted;
    std::size_t at = 0;
    if (continued(file, last)) {
        // The file ends inside the list: a continued line after it, and the file still ends so.
        at = last.end;
        inserted = last.end > last.content_end ? entry + eol : eol + entry;
    } else if (programs.last_line > programs.first_line && blank_between(file, last.begin, last.content_end)) {
        // The daemon's form: a continued line before the blank line that ends the list.
        at = last.begin;
        inserted = entry + eol;
    } else {
        // The list's last line goes on to a last line of the new entry's, without a continuation.
        at = last.content_end;
        inserted = "\\" + eol + entry.substr(0, entry.size() - 1);
    }
    edit.outcome = ListOutcome::added;
    edit.crlf = eol == "\r\n";
    edit.contents.reserve(file.size() + inserted.size());
    edit.contents.append(file, 0, at).append(inserted).append(file, at, std::string::npos);
    return edit;
}

ListEdit remove_from_list(const std::string& file, const std::string& program) {
    if (std::string reason = unreadable_reason(file); !reason.empty()) return refusal(reason);
    const std::vector<Line> lines = lines_of(file);
    ProgramsResource programs;
    ListEdit edit;
    if (!find_user_list(file, lines, programs, edit)) return edit;
    const std::vector<Entry> entries = entries_of(file, list_text(file, lines, programs));
    // The bytes that go, in the order of the file.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    std::size_t line_index = programs.first_line;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const Entry& entry = entries[e];
        if (kind_of(entry.text, program) == EntryKind::other) continue;
        while (lines[line_index].end <= entry.begin) ++line_index;
        const Line& line = lines[line_index];
        // Alone on its line: only blanks before it (or the \n that ends the
        // entry before it, at the end of the list), only blanks after its \n.
        const bool last_entry = e + 1 == entries.size();
        std::size_t prefix = line.begin;
        if (last_entry && file.compare(prefix, 2, "\\n") == 0) prefix += 2;
        const bool own_line = line_index > programs.first_line && entry.separator_end <= line.content_end &&
                              blank_between(file, prefix, entry.begin) &&
                              blank_between(file, entry.separator_end,
                                            continued(file, line) ? line.content_end - 1 : line.content_end);
        std::size_t begin = entry.begin;
        std::size_t end = entry.separator_end;
        if (own_line && continued(file, line)) {
            // The line goes; at the very end of a file without a last line end, with the line end before it.
            begin = line.begin;
            end = line.end;
            if (line.end == line.content_end && line_index == programs.last_line) begin = lines[line_index - 1].content_end;
        } else if (own_line && last_entry) {
            // The list's last line: the line before it ends the list again.
            begin = lines[line_index - 1].content_end - 1;
            end = line.content_end;
        } else {
            // Sharing its line, it takes the blanks after its \n.
            while (end < programs.value_end && is_blank(file[end])) ++end;
        }
        if (!cuts.empty() && begin < cuts.back().second) {
            cuts.back().second = std::max(cuts.back().second, end);
        } else {
            cuts.emplace_back(begin, end);
        }
    }
    if (cuts.empty()) {
        edit.outcome = ListOutcome::not_listed;
        return edit;
    }
    edit.outcome = ListOutcome::removed;
    edit.contents.reserve(file.size());
    std::size_t kept = 0;
    for (const auto& [begin, end] : cuts) {
        edit.contents.append(file, kept, begin - kept);
        kept = end;
    }
    edit.contents.append(file, kept, std::string::npos);
    return edit;
}

ListEdit file_from_defaults(const std::string& app_defaults, const std::string& program) {
    const std::vector<Line> lines = lines_of(app_defaults);
    ProgramsResource programs;
    if (!unreadable_reason(app_defaults).empty() || !find_programs(app_defaults, lines, ListName::x_resource, programs))
        return refusal("the daemon's defaults hold no programs: list");
    std::string file = "# XScreenSaver Preferences File\n# Written by pellidrift --add-to-xscreensaver\n\nprograms:";
    for (std::size_t i = programs.first_line; i <= programs.last_line; ++i) {
        const std::size_t from = i == programs.first_line ? programs.value_begin : lines[i].begin;
        file += app_defaults.substr(from, lines[i].content_end - from);
        // In the daemon's own form, the list's last line is a blank one.
        if (i == programs.last_line && !continued(app_defaults, lines[i]) &&
            !(i > programs.first_line && blank_between(app_defaults, lines[i].begin, lines[i].content_end)))
            file += "\\\n";
        file += "\n";
    }
    return add_to_list(file, program);
}
