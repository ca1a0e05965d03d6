// The socket address of a Bluetooth device: the address family, the device's 64-bit address and its serial channel,
// laid out as the phone's socket layer keeps it (40 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// The address family of Bluetooth sockets.
constexpr uint16_t BLUETOOTH_FAMILY = 32;

struct BluetoothSocketAddress {
    uint16_t family = BLUETOOTH_FAMILY;
    uint8_t reserved[6] = {};
    uint64_t address = 0;
    // The service asked for; the emulated devices offer only their serial stream.
    uint8_t serviceClass[16] = {};
    uint32_t channel = 0;
    uint32_t padding = 0;
};

static_assert(sizeof(BluetoothSocketAddress) == 40, "the socket layer's size");
static_assert(offsetof(BluetoothSocketAddress, address) == 8, "the device address at byte 8");
static_assert(offsetof(BluetoothSocketAddress, channel) == 32, "the channel at byte 32");

}  // namespace plat
