// The start counter of the terms check.
#include "peloxmc/TermLog.h"

#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/FileInputStream.h"
#include "mbase/Log.h"
#include "mbase/OutputStream.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mbase/WholeFile.h"

namespace {

// Lets the first starts through and refuses later ones, using a small counter file. The check
// reads the counter, answers false from 2 on, and otherwise writes back the next value. A missing
// file thus allows two starts, storing 1 and then 2, and the third is refused. File errors are
// logged and do not stop the check.
constexpr int LOG_ERROR = 4;

String path()
{
    String folder;
    System::getUserDirectory(folder);
    return folder + u"TermLog";
}

void logError(const MCHAR* text) { Log::getLog()->log(text, LOG_ERROR); }

} // namespace

int32_t TermLog::read(bool& missing, bool& unreadable)
{
    missing = !File(path()).exists();
    unreadable = false;
    if (missing)
        return 0;
    Exception* err = nullptr;
    FileInputStream in(path(), err);
    unsigned char b[4];
    int got = 0;
    // One read may deliver fewer bytes than asked for, so reading goes on until four have arrived,
    // the stream ends or an error occurs.
    while (!err && got < 4) {
        int n = in.read(b, got, 4 - got, err);
        if (n <= 0)
            break;
        got += n;
    }
    Exception* closing = nullptr;
    in.close(closing);
    delete closing;
    delete err;
    // Open and read errors also end up here, as too few bytes. Counting as 1, such a file still
    // allows this start, and 2 is written next.
    if (got < 4) {
        unreadable = true;
        return 1;
    }
    // Widened to unsigned first, since a top byte of 128 or more shifted by 24 would not fit a
    // signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

bool TermLog::check(bool mapOpen)
{
    if (mapOpen) {
        logError(u"Could not check PMap, too late");
        return true;
    }
    bool missing = false;
    bool unreadable = false;
    const int32_t count = read(missing, unreadable);
    if (missing)
        logError(u"TermLog not found, this should only happen on the first application startup");
    if (unreadable)
        logError(u"Could not read from TermLog, this should not happen");
    if (count >= 2)
        return false;
    const uint32_t next = static_cast<uint32_t>(count + 1);
    Exception* err = nullptr;
    WholeFile::write(
        path(),
        [next](OutputStream* out, Exception*& error) {
            const unsigned char b[4] = {static_cast<unsigned char>(next), static_cast<unsigned char>(next >> 8),
                                        static_cast<unsigned char>(next >> 16), static_cast<unsigned char>(next >> 24)};
            out->write(b, 4, error);
        },
        err);
    // A failed write is only logged: this start is still allowed, though it may go uncounted.
    if (err)
        logError(u"error writing TermLog, this should not happen");
    delete err;
    return true;
}
