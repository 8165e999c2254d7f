#pragma once
#include <string>

// A file that appears under its final name only when it is complete: it is
// written under a hidden temporary name in the same folder and renamed at
// the end, so an interrupted or failed run leaves no half-written file
// under the final name. An uncommitted temporary file is removed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the (empty) temporary file beside `final_path`; false with a
    // message in `error` when the folder cannot take it.
    bool create(const std::string& final_path, std::string& error);
    const std::string& temp_path() const { return temp_path_; }
    const std::string& final_path() const { return final_path_; }
    // Moves the finished file to its final name.
    bool commit(std::string& error);
    // Removes the temporary file (also done by the destructor).
    void discard();

private:
    std::string final_path_;
    std::string temp_path_;
};
