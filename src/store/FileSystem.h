#pragma once
// File-system helpers of the document store (POSIX).

#include <cstdint>
#include <string>

// Absolute, normalised path with symbolic links of the folder resolved; the
// file itself need not exist. Empty stays empty.
std::string FullyExpandFilename(const std::string& name);
// The same file: equal expanded paths, or the same file on disk. Case
// matters, as it does on the file systems this program runs on.
bool SameFileName(const std::string& a, const std::string& b);
bool FileExists(const std::string& name);
// True for an empty name, a deleted file or a file that did not exist.
bool DeleteExistingFile(const std::string& name);
// True when `from` does not exist; otherwise replaces `to` by `from`.
bool RenameExistingFile(const std::string& from, const std::string& to);
// Work file names: Katalog.kat gives Katalog.~ka (backup) and Katalog.#ka.
std::string CreateWorkFilename(const std::string& name, char c);
// The file lies on removable or optical media (from the mount table).
bool IsRemovableDrive(const std::string& name);
// Converts "\" separators of paths written on Windows to "/".
std::string NormalizeSeparators(const std::string& path);
// Opens `name` for reading (O_RDONLY) or reading and writing (O_RDWR) only
// when it is a regular file, without waiting: a FIFO, device, socket or
// folder is refused at once (EISDIR for a folder, ENXIO for the others)
// instead of blocking the program. Further flags (O_NOFOLLOW) may be added.
// The descriptor returned blocks as usual and holds no lock; -1 with errno
// set. Every opening of a user's file for reading should go through it.
int OpenRegularFile(const std::string& name, int flags);
// Open a file descriptor of a regular file (OpenRegularFile); -1 with errno
// set on failure. The descriptor holds an advisory lock (flock) for as long
// as it is open, so that other openers see the file in use: OpenHandleReadOnly a shared one (shared for reading),
// OpenHandleReadWrite an exclusive one (not shared). Where another opener
// holds a conflicting lock the open fails at once with EWOULDBLOCK.
int OpenHandleReadOnly(const std::string& name);
int OpenHandleReadWrite(const std::string& name);
// Opens for reading a document that is to be changed and saved: only when
// no one else has the file open (tested with an exclusive lock), and then
// holds a shared lock like OpenHandleReadOnly, so that a second opener for
// changing is refused while readers may still come.
int OpenHandleForEditing(const std::string& name);
// Takes the advisory lock of `fd` without waiting for a holder; false with
// errno EWOULDBLOCK when another descriptor holds a conflicting lock. On a
// file system without such locks the file counts as not in use.
bool LockHandle(int fd, bool exclusive);
// Creates or empties `name` for reading and writing, not shared: it holds an
// exclusive lock, and a file locked by another process is refused at once
// (EWOULDBLOCK). With a template the file takes over the template's owner and
// group (where the user may set them) and its permissions. For a file the
// user named himself; work files are made with CreateWorkFile.
int OpenHandleCreate(const std::string& name, const std::string& templateName = {});
// Creates a new work file (the "#" file of a save, the temporary file of an
// export) for reading and writing, holding an exclusive lock. It never opens
// what is already there: not a symbolic link, not another user's file, not a
// file that another process is writing. An own regular file left over by an
// interrupted save is removed and made anew; a file in use by another
// process is refused (EWOULDBLOCK); where anything else occupies the name
// (a link, another user's file, a folder) the file is made under a fresh
// name beside it, which `name` then receives. With a template the new file
// takes over the template's owner and group (where the user may set them)
// and its permissions, through its own descriptor. -1 with errno set.
int CreateWorkFile(std::string& name, const std::string& templateName = {});
// Replaces `target` by `replacement`, keeping the old target as `backup`
// (none when empty). The target path always holds a complete file: the
// backup is made as a hard link and the replacement renamed over the target;
// through `replacementFd`, the caller's own descriptor of the replacement,
// the new file takes over the old one's owner, group and permissions as far
// as the user may set them (nothing is taken over without one). Nothing at
// the backup name is followed: a link there is replaced, not written
// through. `target` must not be a symbolic link (see ResolveFileLinks). The
// replacement must be flushed to disk by the caller. False with errno set.
bool ReplaceFile(const std::string& target, const std::string& replacement,
                 const std::string& backup, int replacementFd = -1);
// The file that `name` names after following symbolic links (to a file that
// need not exist); `name` itself when it is no link.
std::string ResolveFileLinks(const std::string& name);
// Flushes the folder entry of `name` to disk.
void SyncFolderOf(const std::string& name);
// The file has no write permission for its owner (the read-only attribute).
bool IsReadOnlyFile(const std::string& name);
// Test hook: when set, called with the number of bytes about to be written
// to a document file; returning false makes that write fail with ENOSPC.
extern bool (*SaveWriteHook)(int64_t bytes);
// Test hook: when set, called with the document's file name just before the
// document reopens its file after closing it for a save.
extern void (*ReOpenHook)(const std::string& name);
// Test hook: when set, called with the document's file name just before a
// save moves the new file into place.
extern void (*ReplaceHook)(const std::string& name);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileExt(const std::string& path); // with the dot
