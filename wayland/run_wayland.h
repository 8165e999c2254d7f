#pragma once
#include <string>
#include <vector>

// The Wayland client, run with the arguments after the program's name; its
// exit status. A SIGTERM or SIGINT ends the process as that signal, never
// returning.
int run_wayland(const std::vector<std::string>& arguments);
