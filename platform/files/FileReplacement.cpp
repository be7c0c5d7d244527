#include "platform/files/FileReplacement.h"

#include "platform/automation/AutomationError.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileWriteError.h"
#include "platform/files/SignalCleanup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kSuffixLength = 8;

std::string RandomSuffix() {
    static thread_local std::mt19937_64 random{std::random_device{}() ^
                                               static_cast<uint64_t>(::getpid())};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i) {
        suffix += digits[random() % (sizeof digits - 1)];
    }
    return suffix;
}

std::string FolderOf(const fs::path& where) {
    return where.has_parent_path() ? where.parent_path().string() + "/" : "";
}

// The folder of `where` as a message names it: the current folder's own path for a bare name.
std::string FolderNamed(const fs::path& where) {
    if (where.has_parent_path()) {
        return where.parent_path().string();
    }
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? std::string(".") : current.string();
}

// What a temporary's name holds past its prefix, at most: the writer's process id (up to nine
// digits), a dot, the random suffix and ".tmp"; and the journal's "-journal" that SQLite puts
// beside a temporary written as a database.
constexpr size_t kSuffixRoom = 9 + 1 + kSuffixLength + 4 + 8;

// Hidden, so that a listing of the folder does not show it while it is written. A name too
// long to take a temporary's additions within the folder's longest name is cut, at the start
// of a character, and followed by a digest of the whole name, so that the temporaries of two
// names cut alike stay apart: the temporary fits wherever its file's name does.
std::string TemporaryPrefix(const fs::path& where) {
    const std::string name = where.filename().string();
    const size_t longest = FileReplacement::LongestName(where.string());
    if (1 + name.size() + 1 + kSuffixRoom <= longest) {
        return "." + name + ".";
    }
    uint32_t digest = 2166136261u; // FNV-1a
    for (const char c : name) {
        digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", digest);
    const size_t fixed = 1 + 1 + 8 + 1 + kSuffixRoom; // ".", "~", the digest, "."
    size_t keep = longest > fixed ? std::min(name.size(), longest - fixed) : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return "." + name.substr(0, keep) + "~" + hex + ".";
}

// Whether the system's reason `err` for a file that could not be made or renamed in its folder
// means the folder refused it (its permissions, or its sticky bit).
bool FolderRefused(int err) {
    return err == EACCES || err == EPERM;
}

// The writing process of a temporary of the file whose temporaries begin with `prefix`:
// "<prefix><pid>.<suffix>.tmp", with the journal SQLite may keep beside it; 0 for any other name.
pid_t OwnerOf(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) {
        return 0;
    }
    std::string rest = name.substr(prefix.size());
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        const size_t length = std::strlen(companion);
        if (rest.size() > length && rest.compare(rest.size() - length, length, companion) == 0) {
            rest.erase(rest.size() - length);
            break;
        }
    }
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 9 ||
        rest.size() != dot + 1 + kSuffixLength + 4 ||
        rest.compare(rest.size() - 4, 4, ".tmp") != 0) {
        return 0;
    }
    pid_t pid = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) {
            return 0;
        }
        pid = pid * 10 + (rest[i] - '0');
    }
    for (size_t i = dot + 1; i < dot + 1 + kSuffixLength; ++i) {
        const char c = rest[i];
        if (!std::islower(static_cast<unsigned char>(c)) &&
            !std::isdigit(static_cast<unsigned char>(c))) {
            return 0;
        }
    }
    return pid;
}

// When the machine last started, in seconds of the wall clock.
time_t BootTime() {
    timespec up{};
    ::clock_gettime(CLOCK_BOOTTIME, &up);
    return std::time(nullptr) - up.tv_sec;
}

// A writer holds a lock on the first byte of its temporary for as long as it writes it: every
// process of the machine (and of others sharing the folder over the network) sees that lock,
// whichever process ids it can see. The lock belongs to the open file, not to the process, and
// lies far below the bytes SQLite locks when it writes the temporary as a database.
flock FirstByte(short type) {
    flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return range;
}

// Whether `fd` is still the file named `path`.
bool Names(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Takes the writer's lock on the new temporary `fd`, waiting for a remover that holds it to
// let go. False when the temporary was removed meanwhile (it was not locked yet, and another
// writer took it for one left behind): the writer makes another. A file system without such
// locks leaves the temporary unlocked, told by its process id alone.
bool LockAsWriter(int fd, const std::string& path) {
    flock range = FirstByte(F_WRLCK);
    while (::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
        if (errno != EINTR) {
            return true;
        }
    }
    return Names(fd, path);
}

enum class Verdict { Live, Stale, Unknown };

// Whether a writer holds the lock of the temporary `path`: Stale when none does, and then, when
// `remove`, the file is removed under a lock of the remover's own, so that no writer can take it
// meanwhile. Unknown when the file cannot be opened or locked here.
Verdict LockOf(const std::string& path, bool remove) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Verdict::Unknown;
    }
    flock range = FirstByte(F_RDLCK);
    Verdict verdict = Verdict::Unknown;
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) {
        verdict = Verdict::Stale;
    } else if (errno == EAGAIN || errno == EACCES) {
        verdict = Verdict::Live;
    }
    if (verdict == Verdict::Stale && remove && Names(fd, path)) {
        ::unlink(path.c_str());
    }
    ::close(fd);
    return verdict;
}

} // namespace

int FileReplacement::CreateTemporary(const std::string& target, std::string& path) {
    const fs::path where(target);
    const std::string start =
        FolderOf(where) + TemporaryPrefix(where) + std::to_string(::getpid()) + ".";
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = start + RandomSuffix() + ".tmp";
        // Noted before it is made: a signal from here on removes it (a name taken by no file
        // yet is nothing to remove).
        SignalCleanup::Note(path);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 && !LockAsWriter(fd, path)) {
            ::close(fd);
            fd = -1;
            errno = EEXIST; // taken from under it before it was locked: another name
        }
        if (fd < 0) {
            const int err = errno;
            SignalCleanup::Forget(path);
            errno = err;
        }
        if (fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const int err = errno;
        path.clear();
        errno = err;
    }
    return fd;
}

void FileReplacement::RemoveStaleTemporaries(const std::string& target) noexcept {
    try {
        const fs::path where(target);
        const std::string prefix = TemporaryPrefix(where);
        const fs::path folder = where.has_parent_path() ? where.parent_path() : fs::path(".");
        std::error_code ec;
        std::vector<fs::path> temporaries;
        std::vector<fs::path> companions; // SQLite's journals beside a temporary
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (OwnerOf(name, prefix) > 0) {
                (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 ? temporaries
                                                                                    : companions)
                    .push_back(it->path());
            }
        }
        const time_t booted = BootTime() - 60; // a minute's leeway for the clocks
        // By its process, for a file that cannot be locked here (a file system without such
        // locks): a process that has ended, or a file older than the machine's start.
        auto ended = [&](const fs::path& path) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                return false;
            }
            const pid_t pid = OwnerOf(path.filename().string(), prefix);
            return (::kill(pid, 0) != 0 && errno == ESRCH) || st.st_mtime < booted;
        };
        std::vector<std::string> live;
        for (const fs::path& path : temporaries) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                continue;
            }
            // The writer's lock alone tells a live writer: the process id in the name may be
            // another's (a writer that was the first process of its own process namespace, as
            // in a container, was 1, which every later run sees alive). A writer removed before
            // it took its lock makes another temporary (see LockAsWriter).
            switch (LockOf(path.string(), true)) {
            case Verdict::Live:
                live.push_back(path.string());
                break;
            case Verdict::Stale:
                if (fs::exists(path, ec)) { // it could not be removed
                    live.push_back(path.string());
                }
                break;
            case Verdict::Unknown:
                if (ended(path)) {
                    ::unlink(path.c_str());
                } else {
                    live.push_back(path.string());
                }
                break;
            }
        }
        // A journal goes with its temporary: kept while that is, removed once it is gone (a
        // temporary made since the folder was read: by its process).
        for (const fs::path& path : companions) {
            const std::string name = path.string();
            const bool kept = std::any_of(live.begin(), live.end(), [&](const std::string& t) {
                return name.size() > t.size() && name.compare(0, t.size(), t) == 0;
            });
            const std::string temporary = name.substr(0, name.rfind(".tmp") + 4);
            struct stat st {};
            const bool gone = ::lstat(temporary.c_str(), &st) != 0 && errno == ENOENT;
            if (!kept && (gone || ended(path))) {
                ::unlink(path.c_str());
            }
        }
    } catch (...) {
        // Left for the next writer: removing them is no part of this write.
    }
}

void FileReplacement::RaiseWriteError(const std::string& path, int err) {
    throw FileWriteError(path, err);
}

size_t FileReplacement::LongestName(const std::string& path) {
    const fs::path where(path);
    const std::string folder = where.has_parent_path() ? where.parent_path().string() : ".";
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<size_t>(longest) : 255;
}

void FileReplacement::RaiseFolderError(const std::string& path, const std::string& file, int err) {
    if (FolderRefused(err)) {
        throw FileWriteError(path, err, FolderNamed(fs::path(file)));
    }
    throw FileWriteError(path, err);
}

FileReplacement::FileReplacement(const std::string& target) : m_sTarget(target) {
    if (target.empty()) {
        RaiseError(ErrorNumber::FileAccessError, "cannot write a file without a name");
    }
    // A link is followed: the file it names is replaced (or made), the link stays.
    int err = 0;
    const std::optional<std::string> resolved = FileIdentity::FinalPath(target, err);
    if (!resolved) {
        RaiseWriteError(target, err);
    }
    const std::string& path = *resolved;

    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            m_bInPlace = true;
            m_sWork = path;
            m_fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (m_fd < 0) {
                RaiseWriteError(target, errno);
            }
            return;
        }
        // A file its owner made read-only is refused, as cp and a shell's redirection refuse
        // it, though the folder would let it be replaced (root may write it all the same).
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            RaiseWriteError(target, errno);
        }
        m_bKeepMode = true;
        m_mode = st.st_mode & 07777;
        m_owner = st.st_uid;
        m_group = st.st_gid;
    }
    m_sTarget = path;
    RemoveStaleTemporaries(path);
    m_fd = CreateTemporary(path, m_sWork);
    if (m_fd < 0) {
        // The file is replaced through a temporary beside it: a folder where none can be made
        // is the cause, however writable the file itself is.
        RaiseFolderError(target, path, errno);
    }
}

FileReplacement::~FileReplacement() {
    Discard();
}

void FileReplacement::Discard() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_bDone && !m_bInPlace && !m_sWork.empty()) {
        ::unlink(m_sWork.c_str());
        SignalCleanup::Forget(m_sWork);
    }
    m_bDone = true;
}

void FileReplacement::Write(std::string_view bytes) {
    if (m_bDone || m_fd < 0) {
        RaiseError(ErrorNumber::FileAccessError, "cannot write " + m_sTarget + ": closed");
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            Discard();
            RaiseWriteError(m_sTarget, err);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        m_written += static_cast<uint64_t>(n);
    }
    // A large file is sent to disk as it is written, a stretch at a time, so that Commit's
    // flush (which makes it durable, and reports what failed) finds most of it there already.
    if (!m_bInPlace && m_written - m_started >= kWriteBehind) {
        ::sync_file_range(m_fd, static_cast<off_t>(m_started),
                          static_cast<off_t>(m_written - m_started), SYNC_FILE_RANGE_WRITE);
        m_started = m_written;
    }
}

void FileReplacement::Commit() {
    if (m_bDone) {
        RaiseError(ErrorNumber::FileAccessError, "cannot write " + m_sTarget + ": closed");
    }
    auto fail = [this](int err) {
        Discard();
        RaiseWriteError(m_sTarget, err);
    };
    if (m_bInPlace) {
        const int fd = m_fd;
        m_fd = -1;
        m_bDone = true;
        if (::close(fd) != 0) {
            RaiseWriteError(m_sTarget, errno);
        }
        return;
    }
    // Another writer may have written the file by name (and made it anew): the file now
    // under the temporary name is the one flushed.
    int fd = ::open(m_sWork.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
    }
    // A new file has the usual permissions (made under the umask) and the writer's owner and
    // group; a replaced one keeps its own mode, and its group and owner as far as the writer
    // may give them (root any; another account a group of its own): owner and group first, then
    // the mode, which a change of owner may have cut (its set-id bits).
    if (m_bKeepMode) {
        if (::fchown(fd, m_owner, m_group) != 0) {
            (void)::fchown(fd, static_cast<uid_t>(-1), m_group);
        }
    }
    if (::fsync(fd) != 0 || (m_bKeepMode && ::fchmod(fd, static_cast<mode_t>(m_mode)) != 0)) {
        const int err = errno;
        ::close(fd);
        fail(err);
    }
    ::close(fd);
    // The temporary stays open, and so locked, until it has taken the target's place: no other
    // writer takes it for one left behind. Its bytes are on disk already. A folder that does not
    // let it be renamed there (a sticky folder, the old file another's) is the cause.
    if (std::rename(m_sWork.c_str(), m_sTarget.c_str()) != 0) {
        const int err = errno;
        Discard();
        RaiseFolderError(m_sTarget, m_sTarget, err);
    }
    SignalCleanup::Forget(m_sWork);
    ::close(m_fd);
    m_fd = -1;
    m_bDone = true;
    // The rename itself on disk: the folder's entry.
    const fs::path where(m_sTarget);
    const std::string folder = where.has_parent_path() ? where.parent_path().string() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
