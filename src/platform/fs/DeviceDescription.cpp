// The handset's description, <device root>/device.ini (key=value lines, # comments): its entries and one value.
#include "platform/fs/DeviceDescription.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/fs/DevicePath.h"

namespace plat {

namespace {

// Reads the description file afresh on each call and hands its entries to callbacks.
// forEachDescriptionEntry splits and trims the lines; the value lookup (and through it the radio
// check) and the Bluetooth list pick by key from what it hands them. A Bluetooth line then goes
// through readBluetoothDevice, which cuts it at commas and has address and channel checked before
// the device is listed.
std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Up to 16 hexadecimal digits, a ":" allowed between them.
bool readAddress(const std::string& text, uint64_t& address)
{
    address = 0;
    int digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A colon is skipped without counting as a digit, except at either end or after another
        // colon: there it falls through to the digit test and fails. So "1A:2B" reads as 0x1A2B,
        // while "1A::2B" is refused.
        if (c == ':' && i > 0 && i + 1 < text.size() && text[i - 1] != ':')
            continue;
        if (!std::isxdigit(c) || ++digits > 16)
            return false;
        address = address << 4 | static_cast<uint64_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return digits > 0;
}

bool readChannel(const std::string& text, int& channel)
{
    // Digits only, and at most three of them, keep signs out and the result of atoi within 0 to
    // 999.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    channel = std::atoi(text.c_str());
    return true;
}

// "address,channel,host path,name": the name is the rest of the line.
bool readBluetoothDevice(const std::string& value, DescribedBluetoothDevice& device)
{
    const size_t first = value.find(',');
    const size_t second = first == std::string::npos ? first : value.find(',', first + 1);
    const size_t third = second == std::string::npos ? second : value.find(',', second + 1);
    // The third comma is needed even before an empty name.
    if (third == std::string::npos)
        return false;
    if (!readAddress(trim(value.substr(0, first)), device.address) ||
        !readChannel(trim(value.substr(first + 1, second - first - 1)), device.channel))
        return false;
    device.hostPath = trim(value.substr(second + 1, third - second - 1));
    device.name = trim(value.substr(third + 1));
    return !device.hostPath.empty();
}

}  // namespace

std::string deviceDescriptionValue(const std::string& key, const std::string& fallback)
{
    std::string value = fallback;
    forEachDescriptionEntry(deviceRoot() + "/device.ini", [&](const std::string& k, const std::string& v) {
        // The search goes on after a match: of repeated keys the last line wins, and an empty
        // value replaces the fallback too.
        if (k == key)
            value = v;
    });
    return value;
}

void forEachDescriptionEntry(const std::string& path,
                             const std::function<void(const std::string& key, const std::string& value)>& take)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || trim(line).rfind('#', 0) == 0)
            continue;
        // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
        take(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
}

std::vector<DescribedBluetoothDevice> describedBluetoothDevices()
{
    std::vector<DescribedBluetoothDevice> devices;
    forEachDescriptionEntry(deviceRoot() + "/device.ini", [&](const std::string& key, const std::string& value) {
        DescribedBluetoothDevice device;
        if (key == "bluetoothDevice" && readBluetoothDevice(value, device))
            devices.push_back(device);
    });
    return devices;
}

// The match is exact: "OFF" leaves the radio on.
bool bluetoothRadioOn() { return deviceDescriptionValue("bluetooth", "on") != "off"; }

}  // namespace plat
