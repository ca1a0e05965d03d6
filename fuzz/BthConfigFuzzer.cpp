// fuzz-libs: app mbase platform
// Fuzz target: the Bluetooth receiver's configuration file "bth.cfg" from arbitrary bytes. A device comes back only
// when the bytes hold the whole name its length field announces (at most the allowed length, without a 0 unit) and
// the address fields behind it; written back, it gives exactly those leading bytes, and reading them again gives the same device.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/BthDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the input shows.
    std::vector<uint8_t> bytes(data, data + size);
    const int count = static_cast<int>(size);
    const std::unique_ptr<BthDevice> device(BthDevice::fromConfig(bytes.data(), count));
    const uint64_t announced = size >= 4 ? (uint64_t(data[0]) | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16 |
                                            uint64_t(data[3]) << 24)
                                         : 0;
    bool whole = size >= 4 && announced <= BthDevice::MAX_CONFIG_NAME && size >= 4 + 2 * announced + 10;
    for (size_t i = 4; whole && i < 4 + 2 * announced; i += 2)
        whole = data[i] != 0 || data[i + 1] != 0;
    if (!device && whole)
        std::abort();
    if (!device)
        return 0;
    if (!whole || device->name.length() != static_cast<int>(announced))
        std::abort();
    const std::vector<uint8_t> written = device->toConfig();
    if (written.size() != 4 + 2 * announced + 10 || std::memcmp(written.data(), data, written.size()) != 0)
        std::abort();
    const std::unique_ptr<BthDevice> again(BthDevice::fromConfig(written.data(), static_cast<int>(written.size())));
    if (!again || !again->name.equals(&device->name) || again->address.family != device->address.family ||
        again->address.address != device->address.address)
        std::abort();
    return 0;
}
