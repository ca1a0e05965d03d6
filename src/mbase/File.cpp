// Path normalisation and joining, and the file-system operations on a device path.
#include "mbase/File.h"

#include <string>
#include <vector>

#include "mbase/Exception.h"
#include "mbase/FileTimes.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/Long.h"
#include "mbase/System.h"
#include "mbase/Thread.h"
#include "mbase/Vector.h"
#include "platform/fs/FileSystem.h"
#include "platform/os/SecureRandom.h"

namespace {

// Turns path text into one backslash form when a File is built, then hands that stored path to the
// platform layer for each file-system operation. Later code relies on this form and searches for
// backslashes only. Most failures are logged with their code and returned as false, while listing
// reports through err and temporary file creation returns a File with an empty path. Nothing about
// the file system is cached, so each query reads the attributes afresh.
bool isSeparator(MCHAR c) {
    return c == u'\\' || c == u'/';
}

void logError(const String& text) {
    Log::getLog()->log(text, 4);
}

} // namespace

String File::normalize(const String& s) {
    String result;
    int n = s.length();
    result.ensureCapacity(n);
    int i = 0;
    // A leading double backslash is kept as a pair, and further separators after it are swallowed.
    if (s.charAt(0) == u'\\' && s.charAt(1) == u'\\') {
        result.append(u'\\');
        result.append(u'\\');
        i = 2;
        while (i < n && isSeparator(s[i]))
            ++i;
    } else {
        if (s.charAt(1) == u':') {
            result.append(s[0]);
            result.append(u':');
            i = 2;
        }
        // A separator at the start or right after the drive is written at once, so "C:/" becomes
        // "C:\" and keeps its root.
        if (i < n && isSeparator(s[i])) {
            result.append(u'\\');
            while (i < n && isSeparator(s[i]))
                ++i;
        }
    }
    // A separator is only remembered here and written when another character follows. Runs
    // therefore shrink to one and trailing ones vanish: "C:/a//b/" becomes "C:\a\b".
    bool pending = false;
    for (; i < n; ++i) {
        MCHAR c = s[i];
        if (isSeparator(c)) {
            pending = true;
            continue;
        }
        if (pending) {
            result.append(u'\\');
            pending = false;
        }
        result.append(c);
    }
    return result;
}

String File::join(const String& p, const String& c) {
    String result(p);
    // The parent already ends in a separator, as "C:\" does, so the child's own leading one is
    // dropped to avoid doubling it.
    if (p.length() > 0 && p[p.length() - 1] == u'\\') {
        if (c.charAt(0) == u'\\')
            result.append(c.substring(1));
        else
            result.append(c);
        return result;
    }
    // A bare drive gets no separator: "C:" and "a" give "C:a", which stays relative to the drive's
    // current directory.
    if (p.charAt(1) == u':' && p.indexOf(u'\\') < 0) {
        result.append(c);
        return result;
    }
    result.append(u'\\');
    result.append(c);
    return result;
}

File::File(const String& path) : path(normalize(path)) {}

// A null parent leaves the child on its own, whereas a parent with an empty path stands for the
// root: child "a" then becomes "\a".
File::File(const File* parent, const String& child)
    : path(!parent ? normalize(child)
                   : join(parent->path.length() > 0 ? parent->path : String(u"\\"), normalize(child))) {}

File::File(const String& parent, const String& child)
    : path(join(parent.length() > 0 ? normalize(parent) : String(u"\\"), normalize(child))) {}

File::File(const File& other) : Object(other), path(other.path) {}

bool File::instanceof(int classId) const {
    return classId == OID_FILE || Object::instanceof(classId);
}

// The caller owns the returned string.
String* File::getPathCopy() const {
    return new String(path);
}

String File::getName() const {
    int slash = path.lastIndexOf(u'\\');
    if (slash < 0)
        return path;
    return path.substring(slash + 1);
}

// True for a double backslash or a drive prefix, even "C:a"; a single leading backslash does not
// count.
bool File::isAbsolute() const {
    return (path.charAt(0) == u'\\' && path.charAt(1) == u'\\') || path.charAt(1) == u':';
}

String* File::getSeparator() {
    return new String(u"\\");
}

bool File::exists() const {
    return plat::getFileAttributes(path.c_str()) != plat::INVALID_FILE_ATTRIBUTES;
}

// Hidden entries are not reported as files, so exists() can be true while isFile() and
// isDirectory() are both false.
bool File::isFile() const {
    uint32_t a = plat::getFileAttributes(path.c_str());
    return a != plat::INVALID_FILE_ATTRIBUTES &&
           (a & (plat::FILE_ATTRIBUTE_DIRECTORY | plat::FILE_ATTRIBUTE_HIDDEN)) == 0;
}

bool File::isDirectory() const {
    uint32_t a = plat::getFileAttributes(path.c_str());
    return a != plat::INVALID_FILE_ATTRIBUTES && (a & plat::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Looks at the read-only attribute alone, not at access rights; a missing path gives false.
bool File::canWrite() const {
    uint32_t a = plat::getFileAttributes(path.c_str());
    return a != plat::INVALID_FILE_ATTRIBUTES && (a & plat::FILE_ATTRIBUTE_READONLY) == 0;
}

// Returns null when the times cannot be read; otherwise the caller owns the result.
FileTimes* File::getFileTimes() const {
    uint64_t creation, access, write;
    if (!plat::getFileTimes(path.c_str(), creation, access, write))
        return nullptr;
    return new FileTimes{creation, access, write};
}

bool File::deleteFile() const {
    uint32_t a = plat::getFileAttributes(path.c_str());
    if (a != plat::INVALID_FILE_ATTRIBUTES && (a & plat::FILE_ATTRIBUTE_DIRECTORY)) {
        int code = plat::removeDirectory(path.c_str());
        if (code != 0) {
            logError(String("File::deleteFile() for directory ") + path + " failed code: " + code);
            return false;
        }
    }
    // Read again because a directory removed above should now be gone, which skips the file step.
    // A path that never existed also ends in true.
    a = plat::getFileAttributes(path.c_str());
    if (a != plat::INVALID_FILE_ATTRIBUTES &&
        (a & (plat::FILE_ATTRIBUTE_DIRECTORY | plat::FILE_ATTRIBUTE_HIDDEN)) == 0) {
        int code = plat::deleteFile(path.c_str());
        if (code != 0) {
            logError(String("File::deleteFile() for file ") + path + " failed code: " + code);
            return false;
        }
    }
    return true;
}

// This object keeps its old path after a successful move.
bool File::renameTo(const File& dest) const {
    int code = plat::moveFile(path.c_str(), dest.path.c_str());
    if (code != 0) {
        logError(String("File::renameTo() from ") + path + " to " + dest.path + " failed, code: " + code);
        return false;
    }
    return true;
}

namespace {

bool makeDirectory(const String& path) {
    int code = plat::createDirectory(path.c_str());
    // An existing directory counts as success; mkdirs() depends on this because it tries to create
    // each level without checking first.
    if (code == 0 || code == plat::FS_ERROR_ALREADY_EXISTS)
        return true;
    logError(String("File::mkdir() failed for ") + path + " code: " + code);
    return false;
}

} // namespace

bool File::mkdir() const {
    return makeDirectory(path);
}

bool File::mkdirs() const {
    String created;
    String remaining;
    if (isAbsolute()) {
        // Searching from index 3 steps over the "C:\" root: for "C:\a\b" the slash is at 4, so
        // "C:\a" is created first and "\b" remains.
        int slash = path.indexOf(u'\\', 3);
        created = slash < 0 ? path : path.substring(0, slash);
        if (!makeDirectory(created))
            return false;
        if (slash >= 0)
            remaining = path.substring(slash);
    } else {
        remaining = path;
    }
    int i = 0;
    int n = remaining.length();
    while (i < n) {
        int end = remaining.indexOf(u'\\', i);
        if (end < 0)
            end = n;
        // The remainder of an absolute path begins with a backslash, which yields an empty first
        // segment to skip.
        if (end > i) {
            if (created.length() > 0)
                created.append(u'\\');
            created.append(remaining.substring(i, end));
            if (!makeDirectory(created))
                return false;
        }
        i = end + 1;
    }
    return true;
}

// On failure err is set and null returned; an empty directory gives an empty vector instead.
Vector* File::list(Exception*& err) const {
    if (!isDirectory()) {
        err = new Exception(String("File is not a directory: ") + path);
        return nullptr;
    }
    std::vector<std::u16string> names;
    if (!plat::listDirectory(path.c_str(), names)) {
        err = new Exception(String("File is not a directory: ") + path);
        return nullptr;
    }
    Vector* result = new Vector(0);
    for (const std::u16string& name : names)
        result->addElement(new String(name.c_str()));
    return result;
}

File File::createTempFile(const String* prefix, const String* suffix, const File* directory) {
    // Unlike a process-wide random number, the secure part cannot be guessed by another process, and the
    // exclusive creation never takes over a file that appeared under the same name in the meantime.
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t random = 0;
        plat::secureRandom(&random, sizeof(random));
        String name;
        if (prefix)
            name.append(*prefix);
        name.append("tarnwell");
        name.append(plat::processId());
        name.append("-");
        String millis;
        Long::appendTo(millis, System::currentTimeMillis());
        name.append(millis);
        name.append("-");
        String randomText;
        // Widening to 64 bits keeps the unsigned value from printing as negative.
        Long::appendTo(randomText, static_cast<int64_t>(random));
        name.append(randomText);
        name.append(suffix ? *suffix : String(".tmp"));
        // With a null directory the candidate is a bare relative name.
        File candidate(directory, name);
        if (candidate.exists()) {
            Thread::sleep(0);
            continue;
        }
        // The file exists on disk once this succeeds, so the caller has to delete it when done.
        int code = plat::createNewFile(candidate.path.c_str());
        if (code == 0)
            return candidate;
        // Only a name collision is worth another attempt with a new random number; other errors
        // end the loop.
        if (code != plat::FS_ERROR_ALREADY_EXISTS)
            break;
    }
    // An empty path is the sole sign of failure, so callers must test for it.
    return File(String());
}
