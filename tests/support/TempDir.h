// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's absolute host path, without a trailing slash.
    const std::string& path() const { return path_; }
    // The host path of name inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to name inside the folder, creating parent folders; returns the host path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // Reads the whole file name inside the folder; empty when it does not exist.
    std::string read(const std::string& name) const;

private:
    std::string path_;
};
