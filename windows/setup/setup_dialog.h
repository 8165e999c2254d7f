#pragma once
#include <windows.h>

struct EnginePlatform;

// Runs the modal "Setup" dialog (template 101) with the given owner (may be
// null) and returns when it has ended. Its engines use the platform
// services given. Whatever ends the dialog, no render thread of it is left.
void run_setup_dialog(HINSTANCE instance, HWND owner, EnginePlatform& platform);

// The dialog procedure of the "Setup" dialog.
INT_PTR CALLBACK setup_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
