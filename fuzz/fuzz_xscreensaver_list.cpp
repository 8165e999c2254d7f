// Pellidrift's entry added to and taken out of an arbitrary ~/.xscreensaver:
// neither ends badly, whatever the bytes; an entry added is found again
// (a second add has nothing to do) and taking it out gives back the file
// byte for byte.
//
// Input: the first byte picks the program (an installed path, paths the
// shell would read into, a name not "pellidrift", one the list cannot
// carry); the rest are the file's bytes as they are.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "x11/xscreensaver_list.h"

namespace {

const char* const kPrograms[] = {
    "/usr/libexec/xscreensaver/pellidrift",
    "/home/u/my build/it's \"$(here)\"/pellidrift",
    "/opt/back\\slash\\n\\/pellidrift-dev",
    "pellidrift",
    "/tmp/x:y/pellidrift",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string program = kPrograms[data[0] % (sizeof kPrograms / sizeof *kPrograms)];
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

    const ListEdit removed = remove_from_list(file, program);
    pd_fuzz::require(removed.outcome == ListOutcome::removed || removed.contents.empty(),
                     "only a removal gives new contents");
    const ListEdit added = add_to_list(file, program);
    if (added.outcome != ListOutcome::added) {
        pd_fuzz::require(added.contents.empty(), "only an addition gives new contents");
        pd_fuzz::require(added.outcome != ListOutcome::refused || !added.reason.empty(), "a refusal says why");
        return 0;
    }
    pd_fuzz::require(added.contents.size() > file.size(), "an addition adds");
    pd_fuzz::require(add_to_list(added.contents, program).outcome == ListOutcome::already_enabled,
                     "the added entry is found again");
    const ListEdit undone = remove_from_list(added.contents, program);
    pd_fuzz::require(undone.outcome == ListOutcome::removed && undone.contents == file,
                     "taking the added entry out gives back the file");
    return 0;
}
