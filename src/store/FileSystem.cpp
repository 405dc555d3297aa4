#include "store/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Normalize(const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const auto& p : parts)
        result += "/" + p;
    return result.empty() ? "/" : result;
}

std::string CurrentDir()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer))
        return buffer;
    return "/";
}

} // namespace

std::string NormalizeSeparators(const std::string& path)
{
    std::string result = path;
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

std::string ExtractFileName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileDir(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ExtractFileExt(const std::string& path)
{
    std::string name = ExtractFileName(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FullyExpandFilename(const std::string& name)
{
    if (name.empty())
        return {};
    std::string path = NormalizeSeparators(name);
    if (path[0] != '/')
        path = CurrentDir() + "/" + path;
    path = Normalize(path);
    // Resolve the folder (the file may not exist yet).
    std::string dir = ExtractFileDir(path);
    char resolved[PATH_MAX];
    if (!dir.empty() && realpath(dir.c_str(), resolved)) {
        std::string base = ExtractFileName(path);
        std::string r = resolved;
        path = r == "/" ? "/" + base : r + "/" + base;
    }
    return path;
}

bool SameFileName(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::string ea = FullyExpandFilename(a), eb = FullyExpandFilename(b);
    if (ea == eb)
        return true;
    struct stat sa {
    }, sb{};
    return stat(ea.c_str(), &sa) == 0 && stat(eb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool FileExists(const std::string& name)
{
    struct stat st {};
    return !name.empty() && stat(name.c_str(), &st) == 0;
}

bool DeleteExistingFile(const std::string& name)
{
    if (name.empty())
        return true;
    if (unlink(name.c_str()) == 0)
        return true;
    return errno == ENOENT || errno == ENOTDIR;
}

bool RenameExistingFile(const std::string& from, const std::string& to)
{
    if (!FileExists(from))
        return true;
    if (!DeleteExistingFile(to))
        return false;
    return rename(from.c_str(), to.c_str()) == 0;
}

std::string CreateWorkFilename(const std::string& name, char c)
{
    std::string dir = ExtractFileDir(name);
    std::string file = ExtractFileName(name);
    size_t dot = file.find_last_of('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    std::string result = stem + "." + c + ext.substr(0, 2);
    if (name.find('/') == std::string::npos)
        return result;
    return (dir == "/" ? std::string() : dir) + "/" + result;
}

bool IsRemovableDrive(const std::string& name)
{
    if (name.empty())
        return false;
    struct stat st {};
    std::string probe = FullyExpandFilename(name);
    while (stat(probe.c_str(), &st) != 0) {
        if (probe == "/" || probe.empty())
            return false;
        probe = ExtractFileDir(probe);
    }
    // The block device's "removable" flag, walking up from a partition.
    char link[PATH_MAX];
    std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                      std::to_string(minor(st.st_dev));
    ssize_t n = readlink(sys.c_str(), link, sizeof link - 1);
    if (n <= 0)
        return false; // not a block device (tmpfs, network): treat as fixed
    link[n] = 0;
    std::string dev = "/sys/dev/block/" + std::string(link);
    for (int i = 0; i < 2; ++i) {
        std::ifstream f(dev + "/removable");
        int flag = 0;
        if (f >> flag)
            return flag != 0;
        dev = ExtractFileDir(dev);
    }
    return false;
}

bool LockHandle(int fd, bool exclusive)
{
    // Exclusive locks of this program are held only for a moment (the test
    // before a document is opened for changing, the access test of a save):
    // a shared lock waits for them a little instead of failing.
    for (int attempt = 0;; ++attempt) {
        if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            return true;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
            return true; // no locks on this file system
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || exclusive || attempt >= 40)
            return false;
        usleep(5000);
    }
}

int OpenRegularFile(const std::string& name, int flags)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer forever.
    int fd = open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    int code = 0;
    if (fstat(fd, &st) != 0)
        code = errno;
    else if (!S_ISREG(st.st_mode))
        code = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        code = errno;
    if (code != 0) {
        close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

namespace {

// Opens `name` and takes the lock; -1 with errno set on failure.
int OpenLocked(const std::string& name, int flags, bool exclusive)
{
    int fd = OpenRegularFile(name, flags);
    if (fd < 0)
        return -1;
    if (!LockHandle(fd, exclusive)) {
        int code = errno;
        close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

} // namespace

int OpenHandleReadOnly(const std::string& name)
{
    return OpenLocked(name, O_RDONLY, false);
}

int OpenHandleReadWrite(const std::string& name)
{
    return OpenLocked(name, O_RDWR, true);
}

int OpenHandleForEditing(const std::string& name)
{
    int fd = OpenLocked(name, O_RDONLY, true);
    // No one else had it open; the exclusive lock now gives way to a shared
    // one, so that readers may come.
    if (fd >= 0 && !LockHandle(fd, false)) {
        int code = errno;
        close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

namespace {

// The file `fd` takes over the owner, group and permissions of `old`. A user
// who may not give the file away keeps it but still sets the group where he
// belongs to it; what the system refuses is left as it is.
void TakeOverOwnerAndMode(int fd, const struct stat& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM)
        (void)!fchown(fd, uid_t(-1), old.st_gid);
    // After the owner: changing it clears the set-user and set-group bits.
    (void)!fchmod(fd, old.st_mode & 07777);
}

} // namespace

int OpenHandleCreate(const std::string& name, const std::string& templateName)
{
    mode_t mode = 0644;
    struct stat st {};
    bool withTemplate = !templateName.empty() && stat(templateName.c_str(), &st) == 0;
    if (withTemplate)
        mode = st.st_mode & 07777;
    // Truncated only once the lock is held: a file that another process is
    // writing stays untouched.
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    if (!LockHandle(fd, true) || ftruncate(fd, 0) != 0) {
        int code = errno;
        close(fd);
        errno = code;
        return -1;
    }
    if (withTemplate)
        TakeOverOwnerAndMode(fd, st);
    return fd;
}

namespace {

enum class TOccupied { Gone, InUse, Foreign };

// What occupies the work file name `name`. An own regular file that no one
// holds is left over from an interrupted save: it is removed (Gone). Only
// the holder of its lock removes it, and only while the name still names
// the file it locked, so that two savers never remove each other's file.
TOccupied ClearLeftOverWorkFile(const std::string& name)
{
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0)
        return errno == ENOENT ? TOccupied::Gone : TOccupied::Foreign;
    if (!S_ISREG(st.st_mode))
        return TOccupied::Foreign;
    int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? TOccupied::Gone : TOccupied::Foreign;
    TOccupied result = TOccupied::Foreign;
    struct stat held {};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode)) {
        if (!LockHandle(fd, true)) {
            result = errno == EWOULDBLOCK ? TOccupied::InUse : TOccupied::Foreign;
        } else if (held.st_uid == geteuid() && held.st_nlink == 1) {
            struct stat now {};
            bool same = lstat(name.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
                        now.st_ino == held.st_ino;
            if (!same || unlink(name.c_str()) == 0)
                result = TOccupied::Gone; // removed, or replaced meanwhile: try again
        }
    }
    close(fd);
    return result;
}

std::string FreshName(const std::string& name)
{
    static std::random_device device;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string result = name + "-";
    for (int i = 0; i < 8; ++i)
        result += digits[device() % 36];
    return result;
}

} // namespace

int CreateWorkFile(std::string& name, const std::string& templateName)
{
    struct stat st {};
    bool withTemplate = !templateName.empty() && stat(templateName.c_str(), &st) == 0 &&
                        S_ISREG(st.st_mode);
    std::string candidate = name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_EXCL also refuses a symbolic link at the name, even a dangling
        // one; the file is only for its owner until it takes over the
        // template's owner and permissions.
        int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      withTemplate ? 0600 : 0644);
        if (fd >= 0) {
            // Another saver may have found the new file before its lock was
            // taken, and removed it as left over: then it is made again.
            struct stat made {}, now{};
            bool locked = LockHandle(fd, true);
            int code = errno;
            if (locked && fstat(fd, &made) == 0 && lstat(candidate.c_str(), &now) == 0 &&
                made.st_dev == now.st_dev && made.st_ino == now.st_ino) {
                if (withTemplate)
                    TakeOverOwnerAndMode(fd, st);
                name = candidate;
                return fd;
            }
            close(fd);
            if (!locked) {
                errno = code;
                return -1;
            }
            continue;
        }
        if (errno != EEXIST)
            return -1;
        TOccupied occupied =
            candidate == name ? ClearLeftOverWorkFile(candidate) : TOccupied::Foreign;
        if (occupied == TOccupied::InUse) {
            errno = EWOULDBLOCK;
            return -1;
        }
        if (occupied == TOccupied::Foreign)
            candidate = FreshName(name);
    }
    errno = EEXIST;
    return -1;
}

std::string ResolveFileLinks(const std::string& name)
{
    std::string path = name;
    // As many links as the system follows itself.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || size_t(n) >= link.size())
            return path;
        std::string to(link.data(), size_t(n));
        if (to[0] != '/')
            to = ExtractFileDir(path) + "/" + to;
        path = FullyExpandFilename(to);
    }
    return path;
}

bool (*SaveWriteHook)(int64_t bytes) = nullptr;
void (*ReOpenHook)(const std::string& name) = nullptr;
void (*ReplaceHook)(const std::string& name) = nullptr;

void SyncFolderOf(const std::string& name)
{
    std::string dir = ExtractFileDir(FullyExpandFilename(name));
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool IsReadOnlyFile(const std::string& name)
{
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool ReplaceFile(const std::string& target, const std::string& replacement,
                 const std::string& backup, int replacementFd)
{
    if (SameFileName(target, replacement))
        return true;
    struct stat st {};
    bool exists = lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists) {
        // The new file takes over the old one's owner, group and permissions,
        // through the descriptor that made it: the name may lead elsewhere
        // by now.
        if (replacementFd >= 0 && S_ISREG(st.st_mode))
            TakeOverOwnerAndMode(replacementFd, st);
        if (!backup.empty()) {
            // Neither unlink, link nor rename follows a link at the backup
            // name: one planted there is removed or replaced, never written.
            if (!DeleteExistingFile(backup))
                return false;
            if (link(target.c_str(), backup.c_str()) != 0) {
                // No hard links here: fall back to moving, and move back on failure.
                if (rename(target.c_str(), backup.c_str()) != 0)
                    return false;
                if (rename(replacement.c_str(), target.c_str()) != 0) {
                    int code = errno;
                    rename(backup.c_str(), target.c_str());
                    errno = code;
                    return false;
                }
                SyncFolderOf(target);
                return true;
            }
        }
    }
    if (rename(replacement.c_str(), target.c_str()) != 0)
        return false;
    SyncFolderOf(target);
    return true;
}
