// File-system services over POSIX calls, every path mapped under the device root.
#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/DevicePath.h"
#include "platform/text/Utf8.h"

namespace plat {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t EPOCH_DIFFERENCE_SECONDS = 11644473600ull;

// Times before 1601 clamp to 0, and nanoseconds are cut to whole 100 ns units: the epoch of 1970
// gives 116444736000000000, and 250 ns past it adds 2.
uint64_t toFileTime(const struct timespec& t) {
    if (t.tv_sec < -static_cast<int64_t>(EPOCH_DIFFERENCE_SECONDS))
        return 0;
    return (static_cast<uint64_t>(t.tv_sec + static_cast<int64_t>(EPOCH_DIFFERENCE_SECONDS))) * 10000000ull +
           static_cast<uint64_t>(t.tv_nsec) / 100u;
}

// A file time of 0 becomes UTIME_OMIT, which tells futimens to leave that stamp alone; tv_sec is
// then ignored.
struct timespec fromFileTime(uint64_t fileTime) {
    struct timespec t;
    if (fileTime == 0) {
        t.tv_sec = 0;
        t.tv_nsec = UTIME_OMIT;
        return t;
    }
    // The subtraction is signed, so times before 1970 work: 116444735999999999 gives -1 second and
    // 999999900 ns, the non-negative nanosecond part a timespec needs.
    t.tv_sec = static_cast<time_t>(fileTime / 10000000ull) - static_cast<time_t>(EPOCH_DIFFERENCE_SECONDS);
    t.tv_nsec = static_cast<long>(fileTime % 10000000ull) * 100;
    return t;
}

// On the device an empty path names no entry; mapped, it would name the device root itself.
bool namesNothing(const MCHAR* path) {
    return !path || !*path;
}

// Reads errno, so it has to run straight after the failing call, before a close or another system
// call can overwrite it. Only EEXIST is translated; other numbers pass through.
int errorNumber() {
    return errno == EEXIST ? FS_ERROR_ALREADY_EXISTS : errno;
}

// A folder opens for reading on this host, but it is no file to read or write.
bool isFolder(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at the first letter and at a '+' anywhere, so "rb+" and "r+b" both give O_RDWR, while the
// 'b' has no effect. The 0 returned for an unknown mode equals O_RDONLY, so ok has to be checked
// before the flags are used.
int openFlags(const char* mode, bool& ok) {
    ok = true;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        return plus ? O_RDWR : O_RDONLY;
    case 'w':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        ok = false;
        return 0;
    }
}

} // namespace

uint32_t getFileAttributes(const MCHAR* path) {
    if (namesNothing(path))
        return INVALID_FILE_ATTRIBUTES;
    std::string host = hostPath(path);
    struct stat st;
    // stat follows links: a link reports its target's attributes, and one whose target is gone
    // counts as unreadable.
    if (stat(host.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    uint32_t bits = 0;
    if (S_ISDIR(st.st_mode))
        bits |= FILE_ATTRIBUTE_DIRECTORY;
    size_t slash = host.rfind('/');
    std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    // The length test keeps "." from counting as hidden, and ".." is excluded by name.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        bits |= FILE_ATTRIBUTE_HIDDEN;
    // Asks whether this process may write the entry rather than reading its mode bits, so a
    // read-only mount counts as well.
    if (access(host.c_str(), W_OK) != 0)
        bits |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL stands alone: it is returned only when no other bit is set.
    return bits ? bits : FILE_ATTRIBUTE_NORMAL;
}

bool getFileTimes(const MCHAR* path, uint64_t& creation, uint64_t& lastAccess, uint64_t& lastWrite) {
    if (namesNothing(path))
        return false;
    struct stat st;
    if (stat(hostPath(path).c_str(), &st) != 0)
        return false;
    // The outputs are assigned only after stat has succeeded, so a failure leaves the caller's
    // variables untouched.
    creation = toFileTime(st.st_ctim);
    lastAccess = toFileTime(st.st_atim);
    lastWrite = toFileTime(st.st_mtim);
    return true;
}

int removeDirectory(const MCHAR* path) {
    if (namesNothing(path))
        return ENOENT;
    return rmdir(hostPath(path).c_str()) == 0 ? 0 : errorNumber();
}

int deleteFile(const MCHAR* path) {
    if (namesNothing(path))
        return ENOENT;
    return unlink(hostPath(path).c_str()) == 0 ? 0 : errorNumber();
}

int createDirectory(const MCHAR* path) {
    if (namesNothing(path))
        return ENOENT;
    return ::mkdir(hostPath(path).c_str(), 0700) == 0 ? 0 : errorNumber();
}

int moveFile(const MCHAR* from, const MCHAR* to) {
    if (namesNothing(from) || namesNothing(to))
        return ENOENT;
    std::string source = hostPath(from);
    std::string dest = hostPath(to);
    // The kernel checks the destination and renames in one step, so no other process can create
    // the destination in between.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS can mean that the flag or the call is not supported, so the move goes on
    // below. EINVAL also comes from moving a folder into itself; the plain rename at the end then
    // reports it again.
    if (errno != EINVAL && errno != ENOSYS)
        return errorNumber();
    // File systems without the no-replace flag: a hard link fails on an existing destination.
    struct stat st;
    // lstat looks at a link itself, so a link to a folder takes the hard-link way and is moved as
    // a link.
    if (lstat(source.c_str(), &st) != 0)
        return errorNumber();
    if (!S_ISDIR(st.st_mode)) {
        if (link(source.c_str(), dest.c_str()) != 0)
            return errorNumber();
        unlink(source.c_str());
        return 0;
    }
    // Folders cannot be hard-linked, so the destination is looked up first: a plain rename would
    // silently replace an empty folder. lstat also finds a link that leads nowhere.
    if (lstat(dest.c_str(), &st) == 0)
        return FS_ERROR_ALREADY_EXISTS;
    return rename(source.c_str(), dest.c_str()) == 0 ? 0 : errorNumber();
}

int replaceFile(const MCHAR* from, const MCHAR* to) {
    if (namesNothing(from) || namesNothing(to))
        return ENOENT;
    // The new file reaches the disc before it takes the old one's name, and the new name before this answers: a
    // power loss leaves the old file or the whole new one.
    int fd = ::open(hostPath(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errorNumber();
    // fsync works on the file, not on one descriptor's writes, so a read-only descriptor also
    // flushes bytes written earlier through another. The result is kept before close can change
    // errno.
    int synced = fsync(fd) == 0 ? 0 : errorNumber();
    close(fd);
    if (synced != 0)
        return synced;
    if (rename(hostPath(from).c_str(), hostPath(to).c_str()) != 0)
        return errorNumber();
    // Flushes the destination's folder. For writeFileWhole this covers both names, because its
    // temporary file lies in the same folder.
    return syncParentFolder(to);
}

int writeFileWhole(const MCHAR* path, const std::string& bytes) {
    if (namesNothing(path))
        return ENOENT;
    // The temporary name lies beside the target, so the later rename stays within one folder.
    std::u16string temporary = path;
    temporary += u".tmp";
    const std::string host = hostPath(temporary.c_str());
    // A temporary file left by an interrupted write may carry other permissions: it is made anew.
    unlink(host.c_str());
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errorNumber();
    int error = 0;
    // A write may take only part of the bytes: if 4096 of 10000 are taken, the next call offers
    // the remaining 5904. EINTR changes neither done nor error, so the same range is tried again;
    // a write of 0 bytes becomes EIO, which keeps the loop from running forever. Empty input skips
    // the loop and produces an empty file.
    for (size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            error = errorNumber();
        else if (n == 0)
            error = EIO;
    }
    // Some file systems report a failed write only at close, so its result counts too, but it does
    // not hide an earlier error.
    if (close(fd) != 0 && error == 0)
        error = errorNumber();
    if (error == 0)
        error = replaceFile(temporary.c_str(), path);
    if (error != 0)
        unlink(host.c_str());
    return error;
}

bool listDirectory(const MCHAR* path, std::vector<std::u16string>& names) {
    if (namesNothing(path))
        return false;
    DIR* dir = opendir(hostPath(path).c_str());
    if (!dir)
        return false;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Names are appended in the order readdir gives them; the vector is neither cleared nor
        // sorted.
        names.push_back(fromUtf8(entry->d_name));
    }
    closedir(dir);
    return true;
}

bool listFolderEntries(const MCHAR* path, std::vector<FolderEntry>& entries) {
    if (namesNothing(path))
        return false;
    DIR* dir = opendir(hostPath(path).c_str());
    if (!dir)
        return false;
    // This descriptor belongs to dir and is closed by closedir, so it must not be closed
    // separately.
    int folder = dirfd(dir);
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st;
        // Looking the name up relative to the open folder needs no full path and keeps working if
        // the folder is renamed meanwhile.
        if (fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back(FolderEntry{fromUtf8(entry->d_name), S_ISREG(st.st_mode), static_cast<int64_t>(st.st_size),
                                      toFileTime(st.st_atim), toFileTime(st.st_mtim)});
    }
    closedir(dir);
    return true;
}

FILE* openFile(const MCHAR* path, const char* mode) {
    if (namesNothing(path))
        return nullptr;
    bool ok;
    int flags = openFlags(mode, ok);
    if (!ok)
        return nullptr;
    // Opening by descriptor first, instead of fopen, allows the 0600 mode and close-on-exec to be
    // set. Truncation for 'w' happens here, since fdopen does not truncate.
    int fd = open(hostPath(path).c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    if (isFolder(fd)) {
        close(fd);
        return nullptr;
    }
    // On success the stream owns fd and fclose closes it; on failure fd is still ours to close.
    FILE* f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

int createNewFile(const MCHAR* path) {
    if (namesNothing(path))
        return ENOENT;
    int fd = open(hostPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errorNumber();
    close(fd);
    return 0;
}

int openHandle(const MCHAR* path, int access, bool create, int& error) {
    if (namesNothing(path)) {
        error = ENOENT;
        return INVALID_FILE_HANDLE;
    }
    int flags;
    switch (access) {
    case 1:
        flags = O_RDONLY;
        break;
    case 2:
        flags = O_WRONLY;
        break;
    case 3:
        flags = O_RDWR;
        break;
    default:
        // No access: the handle only names the file.
        flags = O_PATH;
        break;
    }
    // O_PATH ignores O_CREAT, so a handle without access needs an existing entry even when create
    // is set.
    if (create && flags != O_PATH)
        flags |= O_CREAT;
    int fd = open(hostPath(path).c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errorNumber();
        return INVALID_FILE_HANDLE;
    }
    // fstat also accepts O_PATH descriptors, so folders are refused for every access value.
    if (isFolder(fd)) {
        close(fd);
        error = EISDIR;
        return INVALID_FILE_HANDLE;
    }
    error = 0;
    return fd;
}

int createNewHandle(const MCHAR* path, int& error) {
    if (namesNothing(path)) {
        error = ENOENT;
        return INVALID_FILE_HANDLE;
    }
    int fd = open(hostPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errorNumber();
        return INVALID_FILE_HANDLE;
    }
    error = 0;
    return fd;
}

bool setHandleTimes(int handle, uint64_t lastAccess, uint64_t lastWrite) {
    // futimens expects the access time first and the write time second.
    struct timespec times[2] = {fromFileTime(lastAccess), fromFileTime(lastWrite)};
    return futimens(handle, times) == 0;
}

void closeHandle(int handle) {
    // Negative handles are ignored, so INVALID_FILE_HANDLE may be passed here.
    if (handle >= 0)
        close(handle);
}

// Repeats short reads until length bytes are in or the file ends: asking for 4096 with 100 left
// reads 100, then 0, and returns 100. A length of 0 or less returns 0 without a read.
int64_t readHandle(int handle, void* buffer, int64_t length) {
    int64_t total = 0;
    char* p = static_cast<char*>(buffer);
    while (total < length) {
        ssize_t n = read(handle, p + total, static_cast<size_t>(length - total));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already read are reported rather than lost; a lasting error shows up as -1 on the
        // next call.
        if (n < 0)
            return total > 0 ? total : -1;
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

int64_t writeHandle(int handle, const void* buffer, int64_t length) {
    int64_t total = 0;
    const char* p = static_cast<const char*>(buffer);
    while (total < length) {
        ssize_t n = write(handle, p + total, static_cast<size_t>(length - total));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that makes no progress also ends the loop, which would otherwise spin. As in
        // readHandle, a partial count wins over the error.
        if (n <= 0)
            return total > 0 ? total : -1;
        total += n;
    }
    return total;
}

int64_t seekHandle(int handle, int64_t offset, int whence) {
    // A whence other than 1 or 2 counts from the start.
    int how = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    off_t pos = lseek(handle, static_cast<off_t>(offset), how);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t handleSize(int handle) {
    struct stat st;
    if (fstat(handle, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool truncateHandle(int handle, int64_t length) {
    // The handle's position does not move with the length; growing the file fills the new part
    // with zeros.
    return length >= 0 && ftruncate(handle, static_cast<off_t>(length)) == 0;
}

bool flushHandle(int handle) {
    return fdatasync(handle) == 0;
}

int syncParentFolder(const MCHAR* path) {
    if (namesNothing(path))
        return ENOENT;
    std::string host = hostPath(path);
    size_t slash = host.find_last_of('/');
    // "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".". The entry itself is
    // not opened, so this also works after its deletion.
    std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : host.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errorNumber();
    int result = fsync(fd) == 0 ? 0 : errorNumber();
    close(fd);
    return result;
}

int processId() {
    return static_cast<int>(getpid());
}

} // namespace plat
