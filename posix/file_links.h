#pragma once
#include <string>

// The file `path` names once its symbolic links are followed: where the
// last link of the chain points, whether or not a file is there (a link
// that is not itself a link's target is followed as the kernel would, from
// the folder it stands in). False, with errno set, for a chain that does
// not end (ELOOP) or a link that cannot be read.
bool follow_links(const std::string& path, std::string& target);
