#pragma once
// Which file a path names, so that two spellings of one file ("d.db", "./d.db", a link to it,
// the same folder through another mount) compare equal: links are followed to their end, a
// dangling link to the file it would make.
#include <optional>
#include <string>
#include <vector>

class FileIdentity {
public:
    // The path that a write through `path` writes: each link followed (a relative one from
    // its own folder), up to a path that is no link or names nothing yet. Empty, with the
    // system's error in `err`, for a loop of links (ELOOP) or a folder on the way that
    // cannot be read.
    static std::optional<std::string> FinalPath(const std::string& path, int& err);
    // Whether `a` and `b` name one file: the same file when both exist, else the same name in
    // the same folder (the folder told by its identity, so that any path to it, a link or
    // another mount, compares equal). Paths that cannot be resolved name no file.
    static bool Same(const std::string& a, const std::string& b);
    // Whether the open descriptor `fd` is a regular file that `path` names.
    static bool IsFile(int fd, const std::string& path);
    // The files of the SQLite database `path`: the path as given, and its journals ("-journal",
    // "-wal", "-shm"), which SQLite names after the file a link resolves to (named after the
    // link as well, to be safe).
    static std::vector<std::string> DatabaseFiles(const std::string& path);
};
