// A device path, normalised to backslash separators, with the file-system tests and operations on it.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class Exception;
class Vector;
struct FileTimes;

class File : public Object {
public:
    explicit File(const String& path);
    // Null parent: the child alone; a parent with an empty path: a single backslash and the child.
    File(const File* parent, const String& child);
    // Empty parent: a single backslash and the child.
    File(const String& parent, const String& child);
    File(const File& other);
    ~File() override = default;

    bool instanceof(int classId) const override;

    const String& getPath() const { return path; }
    const String& getAbsolutePath() const { return path; }
    String* getPathCopy() const;
    // The text after the last backslash; the whole path when it has none.
    String getName() const;
    bool isAbsolute() const;
    static String* getSeparator();

    bool exists() const;
    bool isFile() const;
    bool isDirectory() const;
    bool canWrite() const;
    // A new record owned by the caller, or null.
    FileTimes* getFileTimes() const;
    // Removes a directory or deletes a file; true also when nothing was there or the file is hidden.
    bool deleteFile() const;
    // Never replaces an existing destination.
    bool renameTo(const File& dest) const;
    // True also when the directory exists already. New folders are for the user only.
    bool mkdir() const;
    bool mkdirs() const;
    // A new Vector of new String names (owned by the caller), or null with err set.
    Vector* list(Exception*& err) const;
    // Creates a new empty file (exclusively, for the user only) with a unique name in directory;
    // returns a File with an empty path when that fails.
    static File createTempFile(const String* prefix, const String* suffix, const File* directory);

    // The normalised form of a path.
    static String normalize(const String& path);

private:
    static String join(const String& parent, const String& child);

    String path;
};
