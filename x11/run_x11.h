#pragma once
#include <string>
#include <vector>

// The X11 program (a window of its own, or the XScreenSaver daemon's window),
// run with the arguments after the program's name; its exit status. Under
// the daemon a SIGTERM ends the process as that signal, never returning.
int run_x11(const std::vector<std::string>& arguments);
