// Small user files whole: written through a temporary file beside them and one step that replaces the old file;
// read up to a bound.
#pragma once

#include <functional>

class Exception;
class OutputStream;
class String;

class WholeFile {
public:
    // Writes a temporary file of this write's own beside path (path + "." + process id + "-" + a number + ".tmp",
    // created new for the user only) with writer, then moves it over path, so that writers of one file at once each
    // leave it whole; on any error the old file stays as it was, the temporary file is removed and err receives the
    // error.
    static void write(const String& path, const std::function<void(OutputStream*, Exception*&)>& writer,
                      Exception*& err);
    // Reads the file at path from its start into bytes, at most capacity of them; answers how many were read (those
    // read before an error too). err receives an error of opening or reading.
    static int readAtMost(const String& path, unsigned char* bytes, int capacity, Exception*& err);
};
