#pragma once
// A folder seen under a second path, as a bind mount shows it: the mount is made in a mount
// namespace of one shell's own (as root, or as a user through a user namespace), so nothing
// outside that shell sees it and nothing is left to unmount.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// The shell text that, followed by a quoted script path, runs that script with `folder` seen
// at `at` as well (`at` is made); "" when no mount can be made here (no unshare, namespaces
// refused to this user).
inline std::string BindMountPrefix(const std::filesystem::path& folder,
                                   const std::filesystem::path& at) {
    std::filesystem::create_directories(at);
    const std::string prefix = std::string(::geteuid() == 0 ? "unshare -m" : "unshare -rm") +
                               " sh -c 'mount --bind \"$0\" \"$1\" && exec sh \"$2\"' '" +
                               folder.string() + "' '" + at.string() + "'";
    const std::string probe = prefix + " /dev/null >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0 ? prefix : std::string();
}
