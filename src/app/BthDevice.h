// A Bluetooth GPS receiver known to the provider: its name and socket address, and the device configuration file
// "bth.cfg" that keeps the chosen one.
#pragma once

#include <cstdint>
#include <vector>

#include "mbase/Object.h"
#include "mbase/String.h"
#include "platform/phone/BluetoothSocketAddress.h"

class BthDevice : public Object {
public:
    // The longest name a configuration file may hold, in characters.
    static constexpr int MAX_CONFIG_NAME = 256;

    BthDevice(const String& name, const plat::BluetoothSocketAddress& address);

    // The device a configuration file's bytes describe: the name's length (32-bit little-endian), the name in
    // UTF-16 little-endian, the address family (16-bit) and the device address (64-bit), further bytes ignored.
    // Null for a file too short for its fields, a name longer than MAX_CONFIG_NAME or a name holding a 0 unit.
    static BthDevice* fromConfig(const uint8_t* bytes, int count);
    // The configuration file's bytes for this device.
    std::vector<uint8_t> toConfig() const;

    String name;
    plat::BluetoothSocketAddress address;
};
