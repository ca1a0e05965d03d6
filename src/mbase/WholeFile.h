// Writes a user file whole: a temporary file beside it, then one step that replaces the old file.
#pragma once

#include <functional>

class Exception;
class OutputStream;
class String;

class WholeFile {
public:
    // Writes path + ".tmp" (created for the user only) with writer, then moves it over path; on any error the
    // old file stays as it was, the temporary file is removed and err receives the error.
    static void write(const String& path, const std::function<void(OutputStream*, Exception*&)>& writer,
                      Exception*& err);
};
