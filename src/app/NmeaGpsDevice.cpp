// The base of the NMEA-reading GPS devices: parsing the latest text into the current sentence and its fix quality.
#include "app/NmeaGpsDevice.h"

namespace {

// New text clears parsed; the next getFixQuality then parses it, and later calls answer from the
// stored quality until more text arrives. getSentence takes the same path, while getPosition reads
// the last parsed record without parsing. That record belongs to the parser and is rewritten by a
// later parse.
constexpr int GOOD_FIX = 3;
constexpr int MANY_SATELLITES = 6;

}  // namespace

NmeaGpsDevice::NmeaGpsDevice(MGPSListener* listener, GpsMessageSink* sink) : listener(listener), messageSink(sink)
{
}

NmeaGpsDevice::~NmeaGpsDevice() = default;

void NmeaGpsDevice::getPosition(double& longitude, double& latitude)
{
    lock.lock();
    // Without a current sentence both arguments keep what the caller put in them.
    if (current) {
        longitude = current->longitude;
        latitude = current->latitude;
    }
    lock.unlock();
}

int NmeaGpsDevice::getFixQuality()
{
    if (parsed.load()) {
        lock.lock();
        const int quality = fixQuality;
        lock.unlock();
        return quality;
    }
    String text;
    getSentenceText(text);
    lock.lock();
    // Text that is no sentence makes current null, while fixQuality keeps its earlier value.
    current = parser.parse(text);
    if (current) {
        fixQuality = current->getStatus();
        // Status 2 with 7 satellites becomes 3, with 6 it stays 2. The type test has to precede
        // the cast.
        if (fixQuality >= 2 && current->getType() == NmeaSentence::GGA &&
            static_cast<GgaSentence*>(current)->satellites > MANY_SATELLITES)
            fixQuality = GOOD_FIX;
    }
    parsed = true;
    const int quality = fixQuality;
    lock.unlock();
    return quality;
}

NmeaSentence* NmeaGpsDevice::getSentence()
{
    getFixQuality();
    lock.lock();
    NmeaSentence* sentence = current;
    lock.unlock();
    return sentence;
}

int NmeaGpsDevice::getConnectionState() { return connectionState.load(); }

String* NmeaGpsDevice::getProperty(const String& key, String* defaultValue)
{
    return properties.getProperty(key, defaultValue);
}

String* NmeaGpsDevice::getProperty(const String& key) { return properties.getProperty(key); }

void NmeaGpsDevice::setProperty(const String& key, const String& value) { properties.setProperty(key, value); }
