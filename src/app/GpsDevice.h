// A source of the phone's own position: selects a receiver, reads it on a thread of its own and reports to its
// MGPSListener.
#pragma once

#include "mbase/String.h"
#include "mutil/ListenerSupport.h"

class NmeaSentence;

class GpsDevice : public ListenerSupport {
public:
    // Connection states answered by getConnectionState.
    enum ConnectionState { IDLE = 0, CONNECTING = 1, CONNECTED = 2, LOST = 3 };

    // Stops the device, ends its thread and deletes it.
    virtual void dispose() = 0;
    // Whether the device wants to search and connect by itself.
    virtual bool canAutoConnect(int kind) = 0;
    // Searches, selects the first device found and starts reading.
    virtual void autoConnect() = 0;
    // A device or port is selected.
    virtual bool hasDevice() = 0;
    // True when buffer (size characters) received the stored device name.
    virtual bool loadDeviceCfg(const MCHAR* path, MCHAR* buffer, int size) = 0;
    virtual void storeDeviceCfg(const MCHAR* path, const MCHAR* name) = 0;
    // A null-terminated array of new device names, or null when nothing was found; free it with freeDeviceList.
    virtual MCHAR** queryDevices(int kind) = 0;
    virtual bool selectDevice(const MCHAR* name) = 0;
    // Frees at most 10 names, then the array, and clears the reference.
    virtual void freeDeviceList(MCHAR**& list);
    // Presets the port from its number text; the base has no port.
    virtual void setPort(String* port);
    // The selected port as number text; null without a port.
    virtual String* getPort();
    // Starts continuous reading; each device scales interval into its reading period.
    virtual void open(unsigned int interval) = 0;
    // Stops reading and releases the port.
    virtual void close() = 0;
    // True when one sentence was read now.
    virtual bool requestPosition() = 0;
    // A copy of the latest raw sentence text.
    virtual void getSentenceText(String& out) = 0;
    // Longitude and latitude in degrees of the current parsed sentence; unchanged without one.
    virtual void getPosition(double& longitude, double& latitude) = 0;
    virtual int getFixQuality() = 0;
    // The current parsed sentence, valid until the next parse; or null.
    virtual NmeaSentence* getSentence() = 0;
    virtual int getConnectionState() = 0;

protected:
    // Only dispose deletes a device.
    ~GpsDevice() override = default;
};
