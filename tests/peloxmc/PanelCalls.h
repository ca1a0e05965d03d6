// Test helper: what commands asked of a test main panel, each call by its operation's name and its arguments as
// text, in order, so that a test checks the requests its command made.
#pragma once

#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "mbase/String.h"

namespace paneltest {

struct PanelCall {
    std::string name;
    std::vector<std::string> args;
};

class PanelCalls {
public:
    template <typename... Args>
    void record(const char* name, const Args&... args)
    {
        PanelCall call{name, {}};
        (call.args.push_back(text(args)), ...);
        std::lock_guard<std::mutex> held(mutex);
        calls.push_back(std::move(call));
    }
    // Every call so far.
    std::vector<PanelCall> all()
    {
        std::lock_guard<std::mutex> held(mutex);
        return calls;
    }
    // The calls of one operation, in order.
    std::vector<PanelCall> named(const std::string& name)
    {
        std::lock_guard<std::mutex> held(mutex);
        std::vector<PanelCall> out;
        for (const PanelCall& c : calls)
            if (c.name == name)
                out.push_back(c);
        return out;
    }
    // The operations' names in call order.
    std::vector<std::string> names()
    {
        std::lock_guard<std::mutex> held(mutex);
        std::vector<std::string> out;
        for (const PanelCall& c : calls)
            out.push_back(c.name);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> held(mutex);
        calls.clear();
    }

private:
    static std::string text(const String& s)
    {
        std::string out;
        for (const MCHAR* p = s.c_str(); *p; ++p)
            out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        return out;
    }
    static std::string text(const String* s) { return s ? text(*s) : std::string("null"); }
    static std::string text(String* s) { return text(static_cast<const String*>(s)); }
    // Objects by whether they were given; numbers and flags as written.
    template <typename T>
    static std::string text(const T& v)
    {
        if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
            return v ? "object" : "null";
        } else if constexpr (std::is_same_v<T, bool>) {
            return v ? "true" : "false";
        } else {
            std::ostringstream out;
            out << v;
            return out.str();
        }
    }

    std::mutex mutex;
    std::vector<PanelCall> calls;
};

} // namespace paneltest
