// A fresh temporary device root for one test: device paths map into it until the scope ends.
#pragma once

#include <string>

#include "platform/fs/DevicePath.h"
#include "support/TempDir.h"

class DeviceRootScope {
public:
    DeviceRootScope() { plat::setDeviceRoot(dir.path()); }
    ~DeviceRootScope() { plat::setDeviceRoot(""); }
    DeviceRootScope(const DeviceRootScope&) = delete;
    DeviceRootScope& operator=(const DeviceRootScope&) = delete;

    // The root folder on the host.
    const std::string& path() const { return dir.path(); }
    // The host path of a name below the root ("a/b").
    std::string file(const std::string& name) const { return dir.file(name); }
    std::string write(const std::string& name, const std::string& bytes) const { return dir.write(name, bytes); }
    std::string read(const std::string& name) const { return dir.read(name); }

private:
    TempDir dir;
};
