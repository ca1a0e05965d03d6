// The handset's description, <device root>/device.ini (key=value lines, # comments): its entries and one value.
// Besides the keys its readers name, it lists the Bluetooth devices in range:
//   bluetooth=off                                  the phone's Bluetooth radio is off (on when missing);
//   bluetoothDevice=address,channel,host path,name one line per device in range: its address in hexadecimal
//                                                  (up to 16 digits, ":" between pairs allowed), its serial
//                                                  channel, the host device (a pseudo-terminal, say) that
//                                                  carries its serial stream, and its name (may be empty, may
//                                                  hold commas).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// The trimmed value of key, or fallback when the file or the key is missing.
std::string deviceDescriptionValue(const std::string& key, const std::string& fallback);

// Hands each key=value line of the description file at path to take in file order, key and value trimmed; lines
// without "=" and "#" comments are passed over, and a missing file has no lines.
void forEachDescriptionEntry(const std::string& path,
                             const std::function<void(const std::string& key, const std::string& value)>& take);

// One "bluetoothDevice" line.
struct DescribedBluetoothDevice {
    uint64_t address = 0;
    int channel = 0;
    std::string hostPath;
    // UTF-8; empty for a device without a name.
    std::string name;
};

// The "bluetoothDevice" lines in file order; a line whose address or channel does not read, or without a host
// path, is passed over.
std::vector<DescribedBluetoothDevice> describedBluetoothDevices();

// False when the description says "bluetooth=off".
bool bluetoothRadioOn();

}  // namespace plat
