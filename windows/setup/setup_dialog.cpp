// The "Setup" dialog: edits the thirteen settings, shows a live preview in
// control 1011, runs a full-screen Preview with the values being edited, and
// saves on OK. Main thread only.
#include "windows/setup/setup_dialog.h"

#include <commdlg.h>

#include "windows/saved_settings.h"
#include "windows/monitors/monitor_shim.h"
#include "engine/saver_engine.h"
#include "windows/setup/setup_fields.h"

namespace {

// The dialog's controls through user32.
class DialogControls : public SetupControls {
public:
    explicit DialogControls(HWND dialog) : dialog_(dialog) {}
    void set_text(int id, const char* text) override { SetDlgItemTextA(dialog_, id, text); }
    void read_text(int id, char* buffer, std::size_t size) override {
        buffer[0] = '\0';
        GetDlgItemTextA(dialog_, id, buffer, static_cast<int>(size));
        buffer[size - 1] = '\0';
    }
    void set_checked(int id, bool checked) override {
        SendMessageA(GetDlgItem(dialog_, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    bool is_checked(int id) override {
        return SendMessageA(GetDlgItem(dialog_, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    void redraw(int id) override { InvalidateRect(GetDlgItem(dialog_, id), nullptr, TRUE); }

private:
    HWND dialog_;
};

// Process-wide state of the dialog (main thread only).
HWND dialog_window = nullptr;
SaverEngine* dialog_engine = nullptr;
EnginePlatform* dialog_platform = nullptr;
SetupColours dialog_colours;  // the custom colours stay for the life of the process
// True from a Preview's start until the end of that full-screen run: the
// cursor is hidden then, once.
bool full_screen_preview = false;

// While a full-screen Preview runs, the dialog looks this often whether its
// window is still there: a window closed from outside (Alt+F4) ends the run
// as input would, instead of leaving the render thread and a hidden cursor.
constexpr UINT_PTR kPreviewWatchTimer = 1;
constexpr UINT kPreviewWatchIntervalMs = 250;

void with_view(void (*operation)(SetupDialogView&)) {
    DialogControls controls(dialog_window);
    SetupDialogView view{controls, dialog_colours};
    operation(view);
}

// The preview control's client area, right and bottom rounded up to 4.
ScreenRect preview_area() {
    RECT client{0, 0, 0, 0};
    GetClientRect(GetDlgItem(dialog_window, IDC_PREVIEW_HOST), &client);
    return rounded_up_to_4(ScreenRect{0, 0, client.right, client.bottom});
}

WindowHandle preview_host() {
    return reinterpret_cast<WindowHandle>(GetDlgItem(dialog_window, IDC_PREVIEW_HOST));
}

void start_embedded_preview(SaverEngine& engine) {
    const ScreenRect area = preview_area();
    engine.apply_area_defaults(area);
    engine.start(preview_host(), area);
}

// The end of a full-screen Preview: its window is no longer watched and
// the cursor it hid is shown again.
void leave_full_screen_preview() {
    full_screen_preview = false;
    KillTimer(dialog_window, kPreviewWatchTimer);
    ShowCursor(TRUE);
}

// The finish notice of a full-screen Preview: the engine goes back to the
// embedded preview.
void back_to_embedded_preview(SaverEngine& engine) {
    engine.set_finish_notice(nullptr);
    start_embedded_preview(engine);
    leave_full_screen_preview();
}

// Ends the dialog's engine without starting anything again, and gives back
// the cursor a full-screen Preview still hides.
void destroy_dialog_engine() {
    if (dialog_engine == nullptr) return;
    SaverEngine* engine = dialog_engine;
    engine->set_finish_notice(nullptr);
    dialog_engine = nullptr;
    delete engine;
    if (full_screen_preview) leave_full_screen_preview();
}

void open_dialog(HWND dialog) {
    dialog_window = dialog;
    dialog_engine = new SaverEngine(*dialog_platform);
    load_saved_settings(*dialog_engine);
    with_view([](SetupDialogView& view) { dialog_engine->visit_settings(fill_dialog_field, &view); });
    start_embedded_preview(*dialog_engine);
    const ScreenRect screen = dialog_platform->windows.primary_screen();
    SetDlgItemTextA(dialog, IDC_CALCULATE, calculate_caption(screen.right, screen.bottom).text);
}

void draw_swatch(const DRAWITEMSTRUCT& item) {
    const COLORREF colour =
        item.CtlID == IDC_SLOWEST_COLOR ? dialog_colours.slowest : dialog_colours.fastest;
    // The spots take only the red, green and blue bytes of a colour; a
    // value with its top byte set (no colour GDI accepts) shows those too.
    HBRUSH brush = CreateSolidBrush(colour & 0x00FFFFFFu);
    FillRect(item.hDC, &item.rcItem, brush);
    DeleteObject(brush);
    if (GetFocus() == item.hwndItem) {
        RECT focus{item.rcItem.left + 2, item.rcItem.top + 2, item.rcItem.right - 2, item.rcItem.bottom - 2};
        DrawFocusRect(item.hDC, &focus);
    }
}

void run_full_screen_preview() {
    if (dialog_engine == nullptr) return;
    ScreenRect screen;
    monitor_rect(screen, 0);
    // A Preview pressed while one runs ends that run without bringing the
    // embedded preview back in between, and the cursor stays hidden once.
    SaverEngine& engine = *dialog_engine;
    engine.restart(
        0, screen, [&engine] { back_to_embedded_preview(engine); },
        [] { with_view([](SetupDialogView& view) { read_dialog_fields(view, *dialog_engine); }); });
    if (!full_screen_preview) {
        full_screen_preview = true;
        SetTimer(dialog_window, kPreviewWatchTimer, kPreviewWatchIntervalMs, nullptr);
        ShowCursor(FALSE);
    }
}

void watch_full_screen_preview() {
    if (!full_screen_preview || dialog_engine == nullptr) return;
    if (!IsWindow(reinterpret_cast<HWND>(dialog_engine->window()))) dialog_engine->stop();
}

void calculate_defaults() {
    with_view([](SetupDialogView& view) {
        calculate_interaction_fields(view, dialog_platform->windows.primary_screen());
    });
}

void pick_colour(int swatch) {
    uint32_t& colour = swatch == IDC_SLOWEST_COLOR ? dialog_colours.slowest : dialog_colours.fastest;
    static_assert(sizeof(COLORREF) == sizeof(uint32_t), "custom colours are COLORREFs");
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = dialog_window;
    choice.rgbResult = colour;
    choice.lpCustColors = reinterpret_cast<COLORREF*>(dialog_colours.custom);
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    ChooseColorA(&choice);  // a cancelled picker leaves rgbResult as it was
    colour = choice.rgbResult;
    DialogControls(dialog_window).redraw(swatch);
}

void end_dialog() {
    EndDialog(dialog_window, 0);
    PostQuitMessage(0);
}

void accept() {
    if (dialog_engine != nullptr) {
        dialog_engine->set_finish_notice(nullptr);
        dialog_engine->stop();
        with_view([](SetupDialogView& view) { read_dialog_fields(view, *dialog_engine); });
        save_saved_settings(*dialog_engine);
    }
    destroy_dialog_engine();
    end_dialog();
}

void cancel() {
    destroy_dialog_engine();
    end_dialog();
}

void on_command(WPARAM command) {
    switch (command) {
        case IDC_PREVIEW_BUTTON:
            run_full_screen_preview();
            break;
        case IDC_CALCULATE:
            calculate_defaults();
            break;
        case IDC_SLOWEST_COLOR:
        case IDC_FASTEST_COLOR:
            pick_colour(static_cast<int>(command));
            break;
        case IDOK:
            accept();
            break;
        case IDCANCEL:
            cancel();
            break;
        default:
            break;
    }
}

}  // namespace

INT_PTR CALLBACK setup_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // No exception may cross the dialog manager's frames: a failure to make
    // an engine or its thread ends the dialog as Cancel would.
    try {
        switch (message) {
            case WM_INITDIALOG:
                open_dialog(dialog);
                return FALSE;
            case WM_DRAWITEM:
                draw_swatch(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
                return TRUE;
            case WM_COMMAND:
                on_command(wparam);
                return FALSE;
            case WM_TIMER:
                if (wparam == kPreviewWatchTimer) watch_full_screen_preview();
                return FALSE;
            default:
                return FALSE;
        }
    } catch (...) {
        if (dialog_window == nullptr) dialog_window = dialog;
        cancel();
        return FALSE;
    }
}

void run_setup_dialog(HINSTANCE instance, HWND owner, EnginePlatform& platform) {
    dialog_platform = &platform;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), owner, setup_dialog_proc, 0);
    // A dialog ended some other way than OK or Cancel (WM_QUIT reaching its
    // loop) still leaves no render thread behind.
    destroy_dialog_engine();
    dialog_window = nullptr;
}
