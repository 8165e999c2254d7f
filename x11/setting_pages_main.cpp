// pellidrift-setting-pages FOLDER: writes the settings page FOLDER/pellidrift.xml
// and the list of settings in the manual page FOLDER/pellidrift.6 anew from
// the settings table (run it on x11/data after changing the table).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "x11/setting_pages.h"

namespace {

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return static_cast<bool>(in);
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellidrift-setting-pages FOLDER (x11/data)\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string manual;
    if (!read_file(folder + "/pellidrift.6", manual)) {
        std::fprintf(stderr, "pellidrift-setting-pages: cannot read %s/pellidrift.6\n", folder.c_str());
        return 1;
    }
    const std::string new_manual = manual_page_with_settings(manual);
    if (new_manual.empty()) {
        std::fprintf(stderr, "pellidrift-setting-pages: %s/pellidrift.6 lacks the marker lines of its list\n",
                     folder.c_str());
        return 1;
    }
    if (!write_file(folder + "/pellidrift.xml", settings_page()) || !write_file(folder + "/pellidrift.6", new_manual)) {
        std::fprintf(stderr, "pellidrift-setting-pages: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
