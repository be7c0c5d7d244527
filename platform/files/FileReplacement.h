#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside the target,
// which takes the target's place by a rename only when every byte is written and on disk.
// Readers of the target see the old file or the new one, never a part; a failure leaves the
// old file as it was and no temporary behind. A target that exists and is no regular file (a
// device such as /dev/full, a pipe) is written in place, each write checked.
// A link is followed to its end and the file it names is written (a dangling link's target is
// made); a loop of links is refused with the system's reason. A file that the writer may not
// write (its owner made it read-only) is refused, though its folder would let it be replaced.
// The temporary is named ".NAME.PID.RANDOM.tmp" after the target and the writing process (a NAME
// too long for the folder to take the additions is cut and followed by a digest of it), and
// its writer holds a lock on it until it has taken the target's place, so that a writer of the
// same file removes those that a process killed while writing left, and never one that a
// writer still writes. The lock alone tells: the process id in the name may be that of another
// process namespace (a container's first process is 1), and is looked at only where the file
// system has no such locks. A signal that ends the writing process removes the temporary when
// the program installed SignalCleanup.
// The new file keeps the old one's mode, and its group and owner as far as the writer may give
// them. Failures raise 61 "Disk full" (no space left, or the quota) or 75 "Path/File access
// error", with the path and the system's reason in the description, and the folder where it
// refused the temporary.
#include "platform/files/FileWriteError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

class FileReplacement {
public:
    explicit FileReplacement(const std::string& target);
    ~FileReplacement(); // removes the temporary unless committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The file that is written: the temporary, or the target itself when written in place.
    // Another writer (SQLite) may write there by name before Commit.
    const std::string& WorkPath() const { return m_sWork; }
    bool InPlace() const { return m_bInPlace; }

    void Write(std::string_view bytes);
    // Flushes to disk, gives the file the target's permissions and renames it over the target.
    void Commit();

    // The runtime's "Disk full".
    static constexpr long kDiskFull = FileWriteError::kDiskFull;

    // Raises the error of a failed write of `path` with the system's error `err` (a
    // FileWriteError).
    [[noreturn]] static void RaiseWriteError(const std::string& path, int err);
    // The same for a file `file` (the path written after its links) that could not be made or
    // renamed in its folder: a refusal of the folder (EACCES, EPERM) names the folder.
    [[noreturn]] static void RaiseFolderError(const std::string& path, const std::string& file,
                                              int err);

    // The longest name of a file the folder of `path` takes (255 where it cannot be told).
    static size_t LongestName(const std::string& path);

    // Makes a new, empty temporary for `target` in its folder, named as above, and returns its
    // descriptor with the name in `path`; -1 with errno set when none can be made. The
    // descriptor holds the writer's lock: keep it open until the temporary is renamed. The
    // temporary is noted for SignalCleanup, which removes it should a signal end the process:
    // once it is renamed or removed, SignalCleanup::Forget(path).
    static int CreateTemporary(const std::string& target, std::string& path);
    // Removes the temporaries of `target` (and SQLite's journal files beside them) that no
    // writer holds locked (on a file system without locks: whose process has ended, or that
    // date from before the machine last started).
    static void RemoveStaleTemporaries(const std::string& target) noexcept;

private:
    void Discard() noexcept;

    std::string m_sTarget;
    std::string m_sWork;
    int m_fd = -1;
    bool m_bInPlace = false;
    bool m_bKeepMode = false; // the target exists: its permissions pass to the new file
    unsigned m_mode = 0;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    bool m_bDone = false;
    // Bytes written, and how far the system was asked to put them on disk (see Write).
    uint64_t m_written = 0;
    uint64_t m_started = 0;
    static constexpr uint64_t kWriteBehind = uint64_t{8} << 20;
};
