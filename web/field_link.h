#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "settings/setting_table.h"

// What an address's fragment says of a field, e.g.
// "seed=7&size=1280x720&dt=1.2&steps=300&dot_num=300&radius1=120": the
// seed, the field's size, the time step and the frame to hold, and any
// setting by its stored name. A link never fails to open: what cannot be
// used is said in `problem`, and the page shows its defaults instead.

// The largest field the page draws: each side, and the whole area.
constexpr int32_t kMaxLinkSide = 16384;
constexpr int64_t kMaxLinkPixels = int64_t{1} << 26;
// The longest time step a link may give, in 1/60 s: pellidrift-sim's bound.
constexpr double kMaxLinkDt = 1000.0;
// The longest fragment the page reads, in bytes (128 KiB). A link the page
// writes is under 2.5 KB (thirteen settings in their canonical texts, none
// longer than 317 characters), so this is fifty times any link it gave, and
// room for hand-made links of thousands of names; and it is far below what
// a browser keeps of an address (2 MB in Chromium).
constexpr std::size_t kMaxLinkBytes = 131072;

struct FieldLink {
    bool has_seed = false;
    uint32_t seed = 0;
    bool has_size = false;
    int32_t width = 0;
    int32_t height = 0;
    double dt = 1.0;         // the held frames' time step
    bool has_steps = false;  // hold frame `steps` instead of running
    int32_t steps = 0;
    // The settings as the link writes them: stored name as the table spells
    // it, and the text.
    std::vector<std::pair<std::string, std::string>> settings;
    // The same settings read, each once, as values of their kinds: what a
    // link read gives its field (read_field_link fills both; write_field_link
    // writes the texts).
    std::vector<SettingValue> values;
    // Empty when the whole link is used. Otherwise one line: why nothing of
    // the link is used (unusable), or what of it was left out.
    std::string problem;
    bool unusable = false;

    // Whether the link says anything of a field (a plain address does not).
    bool describes_a_field() const;
};

// Reads a fragment (with or without its '#'): names and values
// percent-decoded, '+' as a space; names in any letter case. seed is read
// as a stored integer is (modulo 2^32); steps is clamped to 0 to 2147483647
// and dt to 0 to kMaxLinkDt; a seed, steps or dt clamped, or not read whole
// ("1e9" is the frame 1), is taken as read and problem says so. A seed,
// size, dt or steps that is not a number, a size with a side of 0 or beyond
// the page's bounds, or a fragment longer than kMaxLinkBytes makes the link
// unusable: the result then holds no field (only problem). A setting's value
// is read whole, as a person's value is everywhere (given_setting_value:
// "#RRGGBB" colours too), and kept as its value and as the text to write
// (a colour's number for "#RRGGBB", else the text as given); one that is no value
// of the setting is left out and named in problem, as is a name that is
// neither of the four nor a setting. problem is one
// line of printable text, however long or strange the link: quoted texts
// are cut short and quoted as every message quotes a person's text
// (quoted_for_message: control characters, bytes that are not UTF-8, and
// the characters that are invisible or turn the text's direction, by their
// code), and only the first names left out are listed.
FieldLink read_field_link(const std::string& fragment);

// The fragment (without '#') that reads back as `link`: seed, size, dt and
// steps where given, then the settings in their order; values
// percent-encoded where needed.
std::string write_field_link(const FieldLink& link);
