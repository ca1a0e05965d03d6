// A known Bluetooth GPS receiver and its configuration file bytes.
#include "app/BthDevice.h"

namespace {

constexpr int LENGTH_BYTES = 4;
constexpr int FAMILY_BYTES = 2;
constexpr int ADDRESS_BYTES = 8;

// Goes from the last byte to the first, so that the first ends up lowest: 05 01 gives 1, then 1 *
// 256 + 5 = 261.
uint64_t readLittle(const uint8_t* bytes, int size)
{
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The counterpart of readLittle: 261 in two bytes is appended as 05 01.
void writeLittle(std::vector<uint8_t>& out, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

BthDevice::BthDevice(const String& name, const plat::BluetoothSocketAddress& address) : name(name), address(address)
{
}

BthDevice* BthDevice::fromConfig(const uint8_t* bytes, int count)
{
    if (!bytes || count < LENGTH_BYTES)
        return nullptr;
    // The length is checked while still 64 bits wide and before it is doubled: a damaged file may
    // claim billions of characters, which would overflow the int below.
    const uint64_t length = readLittle(bytes, LENGTH_BYTES);
    if (length > MAX_CONFIG_NAME)
        return nullptr;
    const int nameBytes = 2 * static_cast<int>(length);
    // A name of 3 characters takes 6 bytes, so the file needs at least 4 + 6 + 2 + 8 = 20.
    if (count < LENGTH_BYTES + nameBytes + FAMILY_BYTES + ADDRESS_BYTES)
        return nullptr;
    String name;
    for (int i = 0; i < nameBytes; i += 2) {
        const MCHAR unit = static_cast<MCHAR>(readLittle(bytes + LENGTH_BYTES + i, 2));
        // A name is text: a 0 unit would end it early wherever it is used.
        if (unit == 0)
            return nullptr;
        name.append(unit);
    }
    const uint8_t* rest = bytes + LENGTH_BYTES + nameBytes;
    // The file holds no channel; BthGPSProvider::connect sets it.
    plat::BluetoothSocketAddress address;
    address.family = static_cast<uint16_t>(readLittle(rest, FAMILY_BYTES));
    address.address = readLittle(rest + FAMILY_BYTES, ADDRESS_BYTES);
    return new BthDevice(name, address);
}

std::vector<uint8_t> BthDevice::toConfig() const
{
    std::vector<uint8_t> out;
    writeLittle(out, static_cast<uint32_t>(name.length()), LENGTH_BYTES);
    for (int i = 0; i < name.length(); ++i)
        writeLittle(out, name[i], 2);
    writeLittle(out, address.family, FAMILY_BYTES);
    writeLittle(out, address.address, ADDRESS_BYTES);
    return out;
}
