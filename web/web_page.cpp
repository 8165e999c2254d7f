/*
 * Runs the web page's field in one of two ways: as a live field driven frame by frame through the
 * engine, or as a held field stepped to a given frame and then shown as a still picture. open()
 * parses the link, settles seed and size, and picks the way. After that, frame() or hold_for()
 * does the work, and whichever does not apply returns at once. Changes of size or settings stop
 * the live field, edit link_ or the engine's settings, and start again from the same seed.
 */
#include "web/web_page.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/engine_settings_store.h"
#include "engine/setting_values.h"
#include "settings/setting_table.h"
#include "settings/setting_text.h"
#include "sim/random.h"

namespace {

// How much of a refused text the panel's note quotes.
constexpr std::size_t kQuotedPanelBytes = 40;

// A window's size as a field's: each side at least 1, within the page's bounds.
void bound_window(int32_t& width, int32_t& height) {
    width = std::clamp(width, 1, kMaxLinkSide);
    height = std::clamp(height, 1, kMaxLinkSide);
    // The product is taken in 64 bits so that two large sides cannot overflow. Halving both sides
    // roughly keeps the window's proportions, and max keeps a very thin window from reaching 0.
    while (int64_t{width} * height > kMaxLinkPixels) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}

// The visitor is a plain function with a void pointer, so context must be exactly the vector type
// that texts_of passes. The strings are copied into the pair, so the visitor's pointers need not
// outlive the call.
void collect(const char* name, const char* text, void* context) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, text);
}

std::vector<std::pair<std::string, std::string>> texts_of(const SettingValues& values) {
    std::vector<std::pair<std::string, std::string>> settings;
    visit_setting_values(values, collect, &settings);
    return settings;
}

void set_from_stored_text(const char* name, const char* text, void* values) {
    set_stored_text(*static_cast<SettingValues*>(values), name, text);
}

// The thirteen settings of a new live field of that size: the defaults as
// their stored texts give them back, as the page's storage keeps them.
SettingValues live_defaults(int32_t width, int32_t height) {
    // Going through text gives the values the same rounding as stored ones.
    SettingValues values;
    visit_setting_values(default_settings(ScreenRect{0, 0, width, height}), set_from_stored_text, &values);
    return values;
}

}  // namespace

class WebPage::Clock final : public TickClock {
public:
    explicit Clock(PageTime& time) : time_(time) {}
    int64_t ticks_per_second() override { return 1000000; }
    int64_t ticks() override {
        // While hidden, the time read is the moment of hiding, and past hidden spans are
        // subtracted in both cases. Hidden at 5000 ms and shown at 8000, it gives 5,000,000 ticks
        // throughout that span and again at 8000, since 8000 - 3000 = 5000.
        return std::llround(((hidden_ ? hidden_at_ : time_.now_ms()) - hidden_total_) * 1000.0);
    }
    void set_hidden(bool hidden) {
        // A repeated call must change nothing: a second hide would move hidden_at_ forward, and a
        // second show would add the same span twice.
        if (hidden == hidden_) return;
        const double now = time_.now_ms();
        if (hidden) hidden_at_ = now;
        else hidden_total_ += now - hidden_at_;
        hidden_ = hidden;
    }

private:
    PageTime& time_;
    bool hidden_ = false;
    double hidden_at_ = 0.0;
    double hidden_total_ = 0.0;
};

// The page has one window: its canvas.
class WebPage::Windows final : public RunWindows {
public:
    WindowHandle open_run_window(SaverEngine&, WindowHandle, const ScreenRect& placement) override {
        // The placement given to the engine's run becomes the primary screen it is told of
        // afterwards.
        screen_ = placement;
        return 1;
    }
    void close_run_window(WindowHandle) override {}
    ScreenRect primary_screen() override { return screen_; }

private:
    ScreenRect screen_;
};

// The platform holds references to the presenters, windows and clock, and the engine is built on
// the platform. These members must therefore stay declared in this order, which also destroys the
// engine first.
WebPage::WebPage(PageCanvas& canvas, PageStorage& storage, PageTime& time, unsigned hardware_threads)
    : canvas_(canvas),
      time_(time),
      store_(storage),
      clock_(std::make_unique<Clock>(time)),
      windows_(std::make_unique<Windows>()),
      presenters_(canvas),
      platform_{presenters_, *windows_, *clock_, std::max(1u, hardware_threads)},
      engine_(platform_) {}

WebPage::~WebPage() { stop_live(); }

void WebPage::open(const std::string& fragment, int32_t window_width, int32_t window_height, uint32_t fresh_seed) {
    stop_live();
    held_.reset();
    link_ = read_field_link(fragment);
    note_ = link_.problem;
    // Taken while link_ still holds just what the fragment gave, before a seed or size is filled
    // in below.
    from_link_ = link_.describes_a_field();
    if (!link_.has_seed) {
        link_.has_seed = true;
        link_.seed = fresh_seed;
    }
    if (!link_.has_size) {
        // has_size stays false although width and height are filled in; resize() relies on that to
        // let the field follow the window.
        bound_window(window_width, window_height);
        link_.width = window_width;
        link_.height = window_height;
    }
    width_ = link_.width;
    height_ = link_.height;
    if (link_.has_steps) start_holding();
    else start_live(true);
}

void WebPage::resize(int32_t window_width, int32_t window_height) {
    if (link_.has_size || held_) return;
    bound_window(window_width, window_height);
    // Without this test, a resize event that changes nothing would restart the field from its
    // first frame.
    if (window_width == width_ && window_height == height_) return;
    stop_live();
    width_ = link_.width = window_width;
    height_ = link_.height = window_height;
    start_live(true);
}

void WebPage::start_live(bool load_stored) {
    const ScreenRect area{0, 0, width_, height_};
    if (from_link_ || load_stored) {
        // Every setting from the defaults of the field's size first, so that
        // nothing of the field shown before stays.
        engine_.take_settings(live_defaults(width_, height_));
    }
    // Settings go over the defaults in both cases. With neither a link nor load_stored, the engine
    // keeps the settings it has, which is how a change just made by change_setting() survives the
    // restart.
    if (from_link_) {
        for (const SettingValue& value : link_.values) engine_.set_value(value);
    } else if (load_stored) {
        load_engine_settings(engine_, store_, area);
    }
    // Seeding comes right before the frames begin, so that the same seed, size and settings start
    // the same field.
    seed_random(link_.seed);
    live_ = engine_.begin_frames(0, area, figures_);
}

void WebPage::stop_live() {
    if (!live_) return;
    engine_.end_frames();
    live_ = false;
}

void WebPage::start_holding() {
    SeededFieldSpec spec;
    spec.width = width_;
    spec.height = height_;
    spec.has_seed = true;
    spec.seed = link_.seed;
    spec.given = link_.values;
    // Any number of threads gives the same bits.
    spec.step_threads = static_cast<int32_t>(std::min(64u, platform_.hardware_threads));
    // A new field replaces the old one, so stepping begins again, and clearing held_shown_ keeps
    // repaint() from putting the earlier picture back.
    held_ = std::make_unique<SeededField>(spec);
    held_shown_ = false;
}

int32_t WebPage::frame() {
    if (!live_) return -1;
    return engine_.frame(figures_).sleep_ms;
}

bool WebPage::hold_for(double budget_ms) {
    if (!held_) return false;
    if (held_shown_) return true;
    // The slice is timed by the page's time itself: the field's clock stands
    // still while the page is hidden.
    const double until = time_.now_ms() + budget_ms;
    // The body runs before the time is tested, so even a budget of 0 makes progress. With 3 steps
    // to go, 10 ms a step and a budget of 25, the third step ends at 30 and the result is false;
    // the next call finds the number reached and shows the frame.
    do {
        if (held_->number() >= link_.steps) {
            show_held_frame();
            return true;
        }
        held_->advance(link_.dt);
    } while (time_.now_ms() < until);
    return false;
}

void WebPage::show_held_frame() {
    IndexedFrame picture;
    held_->picture(1.0, picture);
    // The picture's colours as pellidrift-sim's PNG has them, each pixel
    // then widened with an opaque alpha.
    std::vector<uint8_t> rgb(picture.pixels.size() * 3);
    expand_to_rgb(picture, held_->palette(), rgb.data());
    held_pixels_.resize(picture.pixels.size() * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // Three bytes per pixel become four: pixel 2 is copied from bytes 6 to 8 to bytes 8 to 10,
        // and its alpha goes to byte 11. The result stays in held_pixels_ so that repaint() need
        // not step or convert again.
        std::copy_n(&rgb[3 * i], 3, &held_pixels_[4 * i]);
        held_pixels_[4 * i + 3] = 255;
    }
    held_pixels_width_ = picture.width;
    held_pixels_height_ = picture.height;
    canvas_.put_pixels(held_pixels_.data(), picture.width, picture.height);
    held_shown_ = true;
}

void WebPage::repaint() {
    if (held_) {
        // Before the held frame is reached there is no picture to put back.
        if (held_shown_) canvas_.put_pixels(held_pixels_.data(), held_pixels_width_, held_pixels_height_);
    } else if (live_) {
        engine_.repaint();
    }
}

void WebPage::set_hidden(bool hidden) { clock_->set_hidden(hidden); }

SettingValues WebPage::used_settings() const { return held_ ? held_->settings() : engine_.settings(); }

std::string WebPage::settings_text() const {
    std::string text;
    for (const auto& [name, value] : texts_of(used_settings())) text += name + "=" + value + "\n";
    return text;
}

std::string WebPage::change_setting(const std::string& name, const std::string& text) {
    const SettingRow* row = setting_named(name);
    if (row == nullptr) return {};
    const std::optional<SettingValue> given = given_setting_value(*row, text);
    // The text is judged before anything is stopped, so a refused one leaves the field running and
    // the message can quote the value still in use.
    if (!given) {
        return std::string(row->dialog.label) + ": " + quoted_for_message(text, kQuotedPanelBytes) + " is not " +
               setting_kind_description(row->kind) + "; it stays " + setting_text(used_settings(), row->id).text;
    }
    stop_live();
    // Removing the old entry before adding the new one keeps a single value per setting in the
    // link.
    if (from_link_) {
        // The link's field changes: the setting takes its place in the link.
        std::erase_if(link_.values, [row](const SettingValue& value) { return value.id == row->id; });
        link_.values.push_back(*given);
    } else {
        engine_.set_value(*given);
    }
    start_changed_field();
    return {};
}

void WebPage::calculate() {
    stop_live();
    // Computed for the current field size, since defaults depend on it; a link's field gets the
    // same values when start_live() lays down the defaults first.
    const SettingValues defaults = live_defaults(width_, height_);
    for (const SettingRow& row : kSettingTable) {
        if (!row.dialog.calculated) continue;
        // A link's field takes the default by leaving the setting out.
        if (from_link_)
            std::erase_if(link_.values, [&row](const SettingValue& value) { return value.id == row.id; });
        else
            engine_.set_value(setting_value(defaults, row.id));
    }
    start_changed_field();
}

void WebPage::start_changed_field() {
    // The held field keeps its seed, size and step count, and hold_for() has to step it there
    // anew.
    if (held_) {
        start_holding();
        return;
    }
    // The stored field starts again with the change, whether or not the
    // storage keeps it.
    if (!from_link_) save_engine_settings(engine_, store_);
    start_live(false);
}

std::string WebPage::link() const {
    // Built afresh from what is in use, with the size always written, so that the link gives the
    // same field in a window of another size.
    FieldLink shown;
    shown.has_seed = true;
    shown.seed = link_.seed;
    shown.has_size = true;
    shown.width = width_;
    shown.height = height_;
    shown.has_steps = held_ != nullptr;
    shown.steps = link_.steps;
    shown.dt = link_.dt;
    // Names and texts are compared as pairs, so a value whose text equals the default's is left
    // out even if a person set it.
    const auto defaults = texts_of(default_settings(ScreenRect{0, 0, width_, height_}));
    for (const auto& setting : texts_of(used_settings()))
        if (std::find(defaults.begin(), defaults.end(), setting) == defaults.end()) shown.settings.push_back(setting);
    return write_field_link(shown);
}

std::string WebPage::setting_rows() {
    std::string rows;
    for (const SettingRow& row : kSettingTable) {
        const char* control = row.dialog.control == DialogControl::check_box       ? "check"
                              : row.dialog.control == DialogControl::colour_swatch ? "colour"
                                                                                   : "edit";
        const std::string label = row.dialog.label;
        // A row has six fields whatever its contents: a missing low or high end leaves an empty
        // field, so the reader can split by position.
        rows += std::string(row.name) + '\t' + control + '\t' + (row.dialog.calculated ? "1" : "0") + '\t' + label +
                '\t' + (row.page.low ? row.page.low : "") + '\t' + (row.page.high ? row.page.high : "") + '\n';
    }
    return rows;
}
