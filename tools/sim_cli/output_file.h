#pragma once
#include <string>

// Where a picture or an animation goes, by what its name is:
// - a regular file, or a name that does not exist yet, is replaced whole:
//   the file is written under a hidden temporary name in the same folder
//   and renamed at the end, so an interrupted or failed run leaves the old
//   file (or nothing) under the name. The new file keeps the old one's mode,
//   and its owner and group where the process may; a file the process may
//   not write is refused, as opening it would be.
// - a symbolic link is followed (also one whose target does not exist yet),
//   and its target is replaced in the target's folder: the link stays.
// - "-" (standard output), /dev/stdout, /dev/stderr, /dev/fd/N (or any
//   path or link into the process's descriptor folder), a FIFO, a device:
//   written straight through, nothing to rename.
// Every output is checked before it is written: a descriptor must be open
// for writing, a FIFO or a device writable by the process.
// An uncommitted temporary file is removed, also when a signal ends the
// process (see ending_signals.h).
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares `name`; for a replaced file, creates the (empty) temporary
    // file. False with a one-line message in `error` when it cannot be
    // written (a closed descriptor, a missing folder, no right to write).
    bool create(const std::string& name, std::string& error);
    // The path written: the temporary file, or the stream's name.
    const std::string& write_path() const { return write_path_; }
    // A new descriptor open for writing what write_path() names (for a
    // standard descriptor, a copy of it, never a reopening, which a pipe of
    // another user refuses); the caller closes it. -1 with a message in
    // `error` when it cannot be opened.
    int open_descriptor(std::string& error) const;
    // The path of the file being written when it can be opened again by
    // name (a replaced file's temporary file); empty for a stream.
    std::string reopenable_path() const { return streamed_ ? std::string() : write_path_; }
    // The file that is replaced (the end of any link chain, its folder
    // resolved); empty for a stream.
    const std::string& target_path() const { return target_path_; }
    bool streamed() const { return streamed_; }
    // A replaced file: moves the finished file to its name. A stream: nothing.
    bool commit(std::string& error);
    // Removes the temporary file (also done by the destructor).
    void discard();

    // The descriptor of the process written through (a name such as "-",
    // /dev/stdout or /dev/fd/3, or a path or link that leads into the
    // process's descriptor folder); -1 for any other output.
    int descriptor() const { return standard_descriptor_; }

    // Whether `name` means standard output, by the name alone: here so that
    // the command line's parser links without the file code.
    static bool is_standard_output(const std::string& name) {
        return name == "-" || name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1";
    }
    // 0 when the process's descriptor `fd` is open for writing; otherwise
    // the error a write to it meets (EBADF).
    static int unwritable_descriptor(int fd);

private:
    std::string name_;
    std::string write_path_;
    std::string target_path_;
    bool streamed_ = false;
    int standard_descriptor_ = -1;  // the descriptor a name such as "-" or /dev/fd/3 means
    bool pending_ = false;  // a temporary file exists
    int removal_slot_ = -1;
};
