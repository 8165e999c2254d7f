#pragma once
// What the "Setup" dialog shows and reads back, without a window: which
// setting goes to which control, the order of the read-back, the check-box
// rule and the texts the dialog makes. The dialog procedure calls these
// over its real controls; tests call them over recording fakes.
#include <cstddef>
#include <cstdint>

#include "sim/screen_rect.h"
#include "windows/res/setup_dialog_ids.h"
#include "settings/setting_visitor.h"

class SaverEngine;
struct EnginePlatform;

// A field is read into a buffer of this size: at most 1023 characters count.
constexpr std::size_t kFieldBufferSize = 1024;
// The calculate button's caption is formatted into a buffer of this size.
constexpr std::size_t kCalculateCaptionSize = 128;
constexpr int kCustomColourCount = 16;

// The dialog's controls, by id, as the field logic needs them.
class SetupControls {
public:
    virtual ~SetupControls() = default;
    virtual void set_text(int id, const char* text) = 0;
    // Copies at most size - 1 characters of the control's text and a zero.
    virtual void read_text(int id, char* buffer, std::size_t size) = 0;
    virtual void set_checked(int id, bool checked) = 0;
    virtual bool is_checked(int id) = 0;
    // Has the control drawn again (a colour swatch after its colour changed).
    virtual void redraw(int id) = 0;
};

// The two colours being edited, which live here while the dialog is open,
// and the colour picker's custom colours, kept for the life of the process.
struct SetupColours {
    uint32_t slowest = 0;  // color1, swatch 1006
    uint32_t fastest = 0;  // color2, swatch 1007
    uint32_t custom[kCustomColourCount] = {};
};

// The context of the two SettingVisitors below: the dialog.
struct SetupDialogView {
    SetupControls& controls;
    SetupColours& colours;
};

// Shows one setting in its control; names it does not handle itself go on
// to fill_interaction_field. context: a SetupDialogView.
void fill_dialog_field(const char* name, const char* text, void* context);
// Shows only the seven interaction settings; other names change nothing.
void fill_interaction_field(const char* name, const char* text, void* context);

// A check box shows a setting as checked when its text does not start
// with '0' (an empty text counts as checked).
bool shows_checked(const char* text);

enum class SettingId;
// The dialog's control (its id in the template) that shows the setting.
int setting_control_id(SettingId id);

// Hands the thirteen settings, read from the controls, to set in their
// fixed order: display settings first, then the interaction fields.
void read_dialog_fields(SetupDialogView& view, void (*set)(const char* name, const char* text, void* target),
                        void* target);
// The same, into an engine that is not running.
void read_dialog_fields(SetupDialogView& view, SaverEngine& engine);

// Fills the seven interaction fields with the defaults for the screen
// (default_settings); everything else keeps what it shows.
void calculate_interaction_fields(SetupDialogView& view, const ScreenRect& screen);

// "calculate for %ix%i resolution".
struct CalculateCaption {
    char text[kCalculateCaptionSize];
};
CalculateCaption calculate_caption(int32_t screen_width, int32_t screen_height);
