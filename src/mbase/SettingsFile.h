// The settings files the client reads (key=value text): read whole within a size bound before they are parsed, and
// moved aside when they are past it.
#pragma once

class Exception;
class InputStream;
class Properties;
class String;

class SettingsFile {
public:
    // No settings file the client reads comes near this; a longer one is no settings file.
    static constexpr int MAX_BYTES = 262144;

    // Loads in into table when its text is at most MAX_BYTES long. A longer text loads nothing: err receives an
    // IOException and oversized (when given) is set. Errors of in are reported as they come.
    static void load(Properties& table, InputStream* in, Exception*& err, bool* oversized = nullptr);
    // Moves the file at path to path + ".bad", replacing an older one there; false when it could not.
    static bool setAside(const String& path);
};
