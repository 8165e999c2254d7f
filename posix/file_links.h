#pragma once
#include <string>

// The file `path` names once its symbolic links are followed: where the
// last link of the chain points, whether or not a file is there (a link
// that is not itself a link's target is followed as the kernel would, from
// the folder it stands in). A link that the kernel resolves itself rather
// than by its text (a descriptor in /proc of a pipe, a socket or a deleted
// file, whose text is "pipe:[7]" or "/x (deleted)") ends the chain: the
// target is then that link, which opens as what it leads to. So does a
// link for which `ends_chain` (when given) is true. False, with errno set,
// for a chain that does not end (ELOOP) or a link that cannot be read.
bool follow_links(const std::string& path, std::string& target,
                  bool (*ends_chain)(const std::string& link) = nullptr);

// The descriptor of this process that `path` names: a number in the
// process's own descriptor folder, by whatever path leads to that folder
// (/dev/fd/3, /proc/self/fd/3, /proc/self/fd/../fd/3, /proc/PID/fd/3); -1
// for any other path, and where /proc cannot tell.
int own_descriptor_named(const std::string& path);
