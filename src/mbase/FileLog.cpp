// The log over a file it replaces.
#include "mbase/FileLog.h"

#include "mbase/Exception.h"
#include "mbase/FileOutputStream.h"

namespace {

FileOutputStream* openReplacing(const String& path) {
    Exception* err = nullptr;
    FileOutputStream* stream = new FileOutputStream(path, err);
    // An unopened file is not reported; its writes fail silently in the print stream.
    delete err;
    return stream;
}

}  // namespace

FileLog::FileLog(const String& path) : Log(openReplacing(path)) {}
