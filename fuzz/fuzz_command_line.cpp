// Arbitrary bytes as the command line: the scan always yields one run mode,
// a window number only for a preview, and looks at no more than the first
// 1023 characters. The text sits in a heap block of exactly its size, so a
// read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "windows/command_line.h"
#include "fuzz/fuzz_support.h"

namespace {

RunModeChoice scan_exact_copy(const char* text, std::size_t length) {
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return scan_command_line(copy.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t length = strnlen(text, size);
    const RunModeChoice choice = scan_exact_copy(text, length);

    const bool known_mode = choice.mode == RunMode::full_screen || choice.mode == RunMode::preview ||
                            choice.mode == RunMode::setup_owned || choice.mode == RunMode::setup_unowned;
    pd_fuzz::require(known_mode, "the scan yields one of the four run modes");
    pd_fuzz::require(choice.mode == RunMode::preview || choice.preview_window == 0,
                     "only a preview has a window number");

    const std::size_t counted = length < kCommandLineBuffer - 1 ? length : kCommandLineBuffer - 1;
    const RunModeChoice first_part = scan_exact_copy(text, counted);
    pd_fuzz::require(first_part.mode == choice.mode && first_part.preview_window == choice.preview_window,
                     "only the first 1023 characters count", std::to_string(length));
    return 0;
}
