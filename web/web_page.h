#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_platform.h"
#include "engine/saver_engine.h"
#include "engine/seeded_field.h"
#include "software/software_canvas.h"
#include "web/canvas_presenter.h"
#include "web/field_link.h"
#include "web/page_canvas.h"
#include "web/page_storage.h"
#include "web/page_storage_store.h"

// The page's clock: milliseconds since the page opened.
class PageTime {
public:
    virtual ~PageTime() = default;
    virtual double now_ms() = 0;
};

// The page as one run host: either a live field that moves, paced by the
// engine toward its target frame rate, or the held frame of a link that
// names one (its `steps`), stepped as pellidrift-sim steps it.
//
// Without a link the live field has the window's size and the stored
// settings, and changes are stored. A link's field is the defaults of its
// size with the link's settings over them; changes go to the link, and the
// stored settings stay as they are.
class WebPage {
public:
    // The field's steps share hardware_threads threads (at least one).
    WebPage(PageCanvas& canvas, PageStorage& storage, PageTime& time, unsigned hardware_threads = 1);
    ~WebPage();

    // Shows what the fragment describes in a window of that many pixels; a
    // field without a seed of its own takes fresh_seed.
    void open(const std::string& fragment, int32_t window_width, int32_t window_height, uint32_t fresh_seed);
    // The window took a new size: a live field of the window's size starts
    // again at the new one.
    void resize(int32_t window_width, int32_t window_height);

    bool holding() const { return held_ != nullptr; }
    // Live: makes one frame and says how many milliseconds to wait before
    // the next. Holding: -1.
    int32_t frame();
    // Holding: steps toward the held frame for about budget_ms, and once
    // there shows it; true when it is shown.
    bool hold_for(double budget_ms);
    int32_t frames_held() const { return held_ ? held_->number() : 0; }
    int32_t frames_to_hold() const { return link_.steps; }

    // The canvas lost what was put on it (its context was lost and
    // restored, the tab came back): the frame shown is put on it again whole.
    void repaint();

    // The tab was hidden or shown again: the live field's clock stands
    // still between, so that it resumes without a jump.
    void set_hidden(bool hidden);

    int32_t field_width() const { return width_; }
    int32_t field_height() const { return height_; }
    // Whether the link gave the field's size (in any letter case): the
    // field then keeps it whatever the window's.
    bool size_from_link() const { return link_.has_size; }
    // What is used, one "name=text" line per setting in the table's order.
    std::string settings_text() const;
    // Sets one setting from the text a person gave it, read whole as every
    // given value is (given_setting_value), and starts the field again with
    // it. A text that is no value of the setting changes nothing: the result
    // is then one line saying why, and empty when the change is made (or the
    // name is no setting's).
    std::string change_setting(const std::string& name, const std::string& text);
    // The interaction settings take the defaults of the field's size.
    void calculate();
    // The fragment of what is on the page: seed and size, dt and steps when
    // holding, and every setting that differs from the size's defaults.
    std::string link() const;
    // The settings panel's rows, one line each in the table's order, fields
    // separated by tabs: stored name, control ("edit", "check" or
    // "colour"), "1" when "Calculate" fills it, its label, and the ends of
    // its usual range (empty where it has none).
    static std::string setting_rows();
    // One line on what of the link could not be used; empty when all was.
    const std::string& note() const { return note_; }

private:
    class Clock;
    class Windows;
    // Begins the live field: a link's, or the stored one, whose settings
    // are read from the storage first when load_stored is set.
    void start_live(bool load_stored);
    void stop_live();
    void start_holding();
    // After a change of settings: the held frame is stepped again, or the
    // live field starts again (the stored field's settings saved first).
    void start_changed_field();
    SettingValues used_settings() const;
    void show_held_frame();

    PageCanvas& canvas_;
    PageTime& time_;
    PageStorageStore store_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Windows> windows_;
    CanvasPresenters presenters_;
    EnginePlatform platform_;
    SaverEngine engine_;
    RunFigures figures_;
    bool live_ = false;

    bool from_link_ = false;  // the field is the link's, not the stored one
    FieldLink link_;          // the seed, size and settings of the field shown
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::string note_;
    std::unique_ptr<SeededField> held_;
    bool held_shown_ = false;
    std::vector<uint8_t> held_pixels_;
    int32_t held_pixels_width_ = 0;
    int32_t held_pixels_height_ = 0;
};
