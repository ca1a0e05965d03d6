// The base of the GPS devices that read NMEA-0183 text: the parser, the latest parsed sentence and its fix quality,
// the connection state and the device settings.
#pragma once

#include <atomic>
#include <memory>

#include "app/GpsDevice.h"
#include "app/GpsMessageSink.h"
#include "app/MGPSListener.h"
#include "app/NmeaParser.h"
#include "mbase/Mutex.h"
#include "mbase/Properties.h"

class NmeaGpsDevice : public GpsDevice {
public:
    // listener and sink (may be null) are not owned.
    NmeaGpsDevice(MGPSListener* listener, GpsMessageSink* sink);

    void getPosition(double& longitude, double& latitude) override;
    // Parses the latest text once after it arrived: the record's status, 3 for a GGA fix of more than 6
    // satellites; the previous value when the text is no sentence.
    int getFixQuality() override;
    NmeaSentence* getSentence() override;
    int getConnectionState() override;

    virtual String* getProperty(const String& key, String* defaultValue);
    virtual String* getProperty(const String& key);
    virtual void setProperty(const String& key, const String& value);

protected:
    ~NmeaGpsDevice() override;

    MGPSListener* listener;
    GpsMessageSink* messageSink;
    std::atomic<int> connectionState{IDLE};
    // Cleared by the reader whenever new text arrives.
    std::atomic<bool> parsed{false};

private:
    // Guards the parser, current and fixQuality: the reader's listener and the UI thread both parse.
    Mutex lock;
    NmeaParser parser;
    NmeaSentence* current = nullptr;
    int fixQuality = 0;
    Properties properties;
};
