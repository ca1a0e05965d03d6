// Dictionary of the files below one folder.
#include "mbase/FileInputStreamDictionary.h"

#include "mbase/FileInputStream.h"
#include "mbase/IOException.h"

namespace {

// Turns a name into an open file stream: a name with this prefix becomes an absolute path and
// needs absoluteNames, while another is checked by leavesFolder unless absoluteNames is set, then
// appended to directory. The caller owns the stream returned.
const MCHAR FILE_URL_PREFIX[] = u"file:///";

// True when name could reach outside the folder: an absolute path, a drive prefix or a ".." step.
bool leavesFolder(const String& name) {
    int n = name.length();
    if (n == 0)
        return false;
    if (name[0] == u'\\' || name[0] == u'/' || name.charAt(1) == u':')
        return true;
    int start = 0;
    // Running to i == n closes the last step too: in "a\..", start is 2 and i reaches 4, so the
    // step is "..", while "a..b" passes.
    for (int i = 0; i <= n; ++i) {
        if (i < n && name[i] != u'\\' && name[i] != u'/')
            continue;
        if (i - start == 2 && name[start] == u'.' && name[start + 1] == u'.')
            return true;
        start = i + 1;
    }
    return false;
}

} // namespace

FileInputStreamDictionary::FileInputStreamDictionary(const String& directory)
    : directory(directory), absoluteNames(false) {}

InputStream* FileInputStreamDictionary::open(const String& name, Exception*& err) {
    String path;
    if (name.startsWith(FILE_URL_PREFIX)) {
        if (!absoluteNames) {
            err = new IOException("File name not allowed.");
            return nullptr;
        }
        path = name.substring(8).replaceChar(u'/', u'\\');
    } else {
        if (!absoluteNames && leavesFolder(name)) {
            err = new IOException("File name not allowed.");
            return nullptr;
        }
        path = directory + name;
    }
    FileInputStream* stream = new FileInputStream(path, err);
    // err must be null on entry, or a stream that opened well is deleted here.
    if (err) {
        delete stream;
        return nullptr;
    }
    return stream;
}
