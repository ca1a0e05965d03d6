// The Bluetooth device inquiry over the device description's list of devices in range.
#include "platform/phone/BluetoothInquiry.h"

#include <cerrno>

#include "platform/fs/DeviceDescription.h"
#include "platform/text/Utf8.h"

namespace plat {

// Empties the result, stops with an error when the radio is off, and otherwise converts the
// described devices one by one until the limit is reached.
bool bluetoothInquiry(int maxResponses, std::vector<FoundBluetoothDevice>& found, int& error)
{
    found.clear();
    if (!bluetoothRadioOn()) {
        error = ENETDOWN;
        return false;
    }
    for (const DescribedBluetoothDevice& d : describedBluetoothDevices()) {
        // The limit is tested before adding, so a maxResponses of 0 or less gives an empty list
        // and still succeeds.
        if (static_cast<int>(found.size()) >= maxResponses)
            break;
        FoundBluetoothDevice device;
        device.name = fromUtf8(d.name.data(), d.name.size());
        device.address.address = d.address;
        device.address.channel = static_cast<uint32_t>(d.channel);
        found.push_back(device);
    }
    return true;
}

}  // namespace plat
