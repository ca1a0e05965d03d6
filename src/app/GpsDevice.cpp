// The parts every GPS device shares: freeing a device list and having no port.
#include "app/GpsDevice.h"

namespace {

// A device list never holds more names than this.
constexpr int MAX_LISTED_DEVICES = 10;

}  // namespace

void GpsDevice::freeDeviceList(MCHAR**& list)
{
    if (!list)
        return;
    for (int i = 0; i < MAX_LISTED_DEVICES && list[i]; ++i)
        delete[] list[i];
    delete[] list;
    list = nullptr;
}

void GpsDevice::setPort(String*) {}

String* GpsDevice::getPort() { return nullptr; }
