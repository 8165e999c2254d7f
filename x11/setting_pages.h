#pragma once
// The X11 program's two files that list the settings, made from the
// settings table: the XScreenSaver settings page and the manual page's list
// of settings. Both are kept in x11/data and installed from there; a test
// holds them to what these functions make, and pellidrift-setting-pages
// writes them anew.
#include <string>

// The screen whose defaults the settings page shows.
constexpr int kPageScreenWidth = 1920;
constexpr int kPageScreenHeight = 1080;

// The whole settings page, pellidrift.xml.
std::string settings_page();

// The manual page with its list of settings, between its two marker lines,
// made anew; the rest of the page as it is. Empty when the markers are not
// both there, in that order.
std::string manual_page_with_settings(const std::string& page);

extern const char* const kManualListBegin;
extern const char* const kManualListEnd;
