// Installs a process log whose lines are kept in memory, for tests that check what was logged.
#pragma once

#include <string>

#include "mbase/Log.h"
#include "mbase/OutputStream.h"
#include "mbase/System.h"

class LogCapture {
public:
    LogCapture() {
        System::init();
        new Log(new Sink(&text));
    }
    ~LogCapture() {
        Log::deleteLog();
        System::deinit();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& lines() const { return text; }
    bool contains(const std::string& part) const { return text.find(part) != std::string::npos; }

private:
    // The log deletes its sink; the text lives on in the capture.
    class Sink : public OutputStream {
    public:
        explicit Sink(std::string* text) : text(text) {}
        using OutputStream::write;
        void write(int b, Exception*& err) override { *text += static_cast<char>(b & 0xFF); }

    private:
        std::string* text;
    };

    std::string text;
};
