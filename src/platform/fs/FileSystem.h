// File-system services of the emulated device: attributes, times, deletion, folders, listing, renaming,
// opening files and file handles with 64-bit positions. Every path is a UTF-16 device path; an empty
// (or null) one names no entry.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"

namespace plat {

// Attribute bits, with the values the system's code tests.
enum : uint32_t {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu,
};

// The error number reported when an entry exists already.
constexpr int FS_ERROR_ALREADY_EXISTS = 183;

// The attribute bits of path, or INVALID_FILE_ATTRIBUTES when it cannot be read. Names that begin
// with "." count as hidden; an entry the user cannot write counts as read-only.
uint32_t getFileAttributes(const MCHAR* path);

// Creation (status change on this host), last access and last write times, in 100 ns units since 1601.
bool getFileTimes(const MCHAR* path, uint64_t& creation, uint64_t& lastAccess, uint64_t& lastWrite);

// Each returns 0 on success, else the error number (errno; an existing entry is FS_ERROR_ALREADY_EXISTS).
int removeDirectory(const MCHAR* path);
int deleteFile(const MCHAR* path);
// Creates the folder for the user only (0700).
int createDirectory(const MCHAR* path);
// Never replaces an existing destination.
int moveFile(const MCHAR* from, const MCHAR* to);
// Moves a file over an existing one in one step: the destination is either the old file or the new one. Syncs
// the file first and its folder after, so that a power loss keeps the old file or the whole new one.
int replaceFile(const MCHAR* from, const MCHAR* to);
// Writes a file whole: the bytes go into "<path>.tmp", made anew for the user only (0600), which then replaces path
// (replaceFile). 0 on success, else the error number; a failed write leaves path as it was and no temporary file.
int writeFileWhole(const MCHAR* path, const std::string& bytes);

// The names of the entries of a folder (UTF-16, without "." and ".."); false when it cannot be listed.
bool listDirectory(const MCHAR* path, std::vector<std::u16string>& names);

// An entry of a folder as the folder holds it: a link is reported as a link, never followed.
struct FolderEntry {
    std::u16string name;
    // A plain file (not a folder, link, device or pipe).
    bool regularFile;
    int64_t size;
    // File times: 100 ns units since 1601.
    uint64_t lastAccess;
    uint64_t lastWrite;
};

// The entries of a folder (without "." and "..") with their own kind, size and times; false when the folder
// cannot be listed. An entry that vanishes meanwhile is left out.
bool listFolderEntries(const MCHAR* path, std::vector<FolderEntry>& entries);

// Opens a C stream in one of the modes "rb", "wb", "wb+", "rb+", "ab". New files are created for
// the user only (0600). Null on failure.
FILE* openFile(const MCHAR* path, const char* mode);
// Creates path as a new empty file (0600); fails with FS_ERROR_ALREADY_EXISTS when anything is there.
int createNewFile(const MCHAR* path);

// File handles for positioned access. Access bits: 1 read, 2 write.
constexpr int INVALID_FILE_HANDLE = -1;
// Creates path as a new file open for writing (0600); fails with FS_ERROR_ALREADY_EXISTS in error when anything
// is there, a link included. The handle or INVALID_FILE_HANDLE.
int createNewHandle(const MCHAR* path, int& error);
// Sets the last access and last write times of an open file (file times; 0 keeps that time).
bool setHandleTimes(int handle, uint64_t lastAccess, uint64_t lastWrite);
// create: open or create without truncating (0600); otherwise the file must exist. error gets errno.
int openHandle(const MCHAR* path, int access, bool create, int& error);
void closeHandle(int handle);
// Bytes read (0 at the end) or -1.
int64_t readHandle(int handle, void* buffer, int64_t length);
// Bytes written or -1.
int64_t writeHandle(int handle, const void* buffer, int64_t length);
// whence: 0 from the start, 1 from the current position, 2 from the end. The new position or -1.
int64_t seekHandle(int handle, int64_t offset, int whence);
// The size in bytes or -1.
int64_t handleSize(int handle);
bool truncateHandle(int handle, int64_t length);
// Makes the file's bytes and length durable; times of change are not waited for.
bool flushHandle(int handle);
// Makes the creation, renaming or deletion of the entry at path durable by flushing the folder that holds it.
// 0 on success, else the error number.
int syncParentFolder(const MCHAR* path);

// The current process id.
int processId();

} // namespace plat
