// The Bluetooth device inquiry: the devices in range are those the device description lists.
#pragma once

#include <string>
#include <vector>

#include "platform/phone/BluetoothSocketAddress.h"

namespace plat {

// One device that answered the inquiry.
struct FoundBluetoothDevice {
    // Empty when the device told no name.
    std::u16string name;
    BluetoothSocketAddress address;
};

// Fills found with at most maxResponses devices in range, in the description's order, each with its address and
// channel. False with error ENETDOWN when the radio is off (found is then empty).
bool bluetoothInquiry(int maxResponses, std::vector<FoundBluetoothDevice>& found, int& error);

}  // namespace plat
