// The user's own settings of the client and the search for the GPS receiver's serial port.
#include "peloxmc/ClientConfig.h"

#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/FileInputStream.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/SettingsFile.h"
#include "mbase/Registry.h"
#include "mbase/System.h"
#include "mbase/WholeFile.h"

namespace {

// Keeps the client's settings as name and text pairs that load fills from a file in the user
// folder and save writes back. The typed getters and setters translate between those texts and
// numbers or flags, and notification feeds changes made by the map or the GPS receiver into the
// same pairs. A load that leaves an unreadable file in place blocks save for as long as that state
// lasts. Port texts from notifications and from the registry search all pass through setGpsConfig,
// which stores nothing but short decimal numbers. The availability checks read lists that belong
// to the caller.
constexpr int LOG_ERROR = 4;
constexpr int EVENT_UNITS = 1;
constexpr int EVENT_GPS_PORT = 21;

const MCHAR* const GPS_ROOT = u"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\GPS Intermediate Driver\\";

String userFile(const String& fileName)
{
    String path;
    System::getUserDirectory(path);
    return path + fileName;
}

// Answers null when the value is missing, which readGpsComPort uses to move on to its next source;
// a string that is returned must be deleted by the caller.
String* registryText(const MCHAR* rest)
{
    return Registry::getString(String(GPS_ROOT) + rest, nullptr);
}

} // namespace

ClientConfig::ClientConfig() = default;

ClientConfig::~ClientConfig() = default;

bool ClientConfig::instanceof(int id) const { return Listener::instanceof(id); }

int ClientConfig::notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD, MWORD w4, MWORD, MWORD)
{
    if (!source)
        return 0;
    // The metric flag is w4: non-zero stores "meters", zero stores "miles". Both ways end in
    // setMetric, which leaves a map alone that already shows the wanted units.
    if (w1 == EVENT_UNITS && source->instanceof(OID_MAPLET)) {
        if (w4 != 0) {
            setScaleUnit(1);
            return 0;
        }
        put(u"scaleunit", String(u"miles"));
        setMetric(false);
        return 0;
    }
    // w2 carries the address of a String, so zero has to be ruled out before the cast;
    // setGpsConfig then checks the text itself.
    if (w1 == EVENT_GPS_PORT && source->instanceof(OID_COMMGPSPROVIDER) && w2 != 0)
        setGpsConfig(reinterpret_cast<const String*>(w2));
    return 0;
}

bool ClientConfig::load(const String& fileName)
{
    Exception* err = nullptr;
    const String path = userFile(fileName);
    FileInputStream in(path, err);
    bool oversized = false;
    if (!err)
        SettingsFile::load(settings, &in, err, &oversized);
    // Closing gets an exception of its own, so that a failure there neither hides nor replaces the
    // load error examined below.
    Exception* closing = nullptr;
    in.close(closing);
    delete closing;
    // No settings file is that long: it is kept aside for whoever wants to look at it, and the defaults go on (the
    // next save writes them).
    if (oversized) {
        const bool aside = SettingsFile::setAside(path);
        const String where = aside ? String(u", kept aside as ") + fileName + u".bad" : String();
        Log::getLog()->log(String(u"PeloxMobileClient::loadConfigFile(): error loading file ") + fileName + u": " +
                               err->getMessage() + where,
                           LOG_ERROR);
        delete err;
        // Once the file has been moved aside, a save can no longer destroy it and stays allowed.
        // If moving failed, the file still lies under its own name, so saving is blocked.
        unreadable = !aside;
        return false;
    }
    // A file that is there but could not be read whole holds settings this run does not know: no save replaces it.
    unreadable = err && File(path).exists();
    // A missing file also ends in false, but leaves unreadable false, so the first save can create
    // it.
    if (!err)
        return true;
    Log::getLog()->log(String(u"PeloxMobileClient::loadConfigFile(): error loading file ") + fileName + u": " +
                           err->getMessage(),
                       LOG_ERROR);
    delete err;
    return false;
}

bool ClientConfig::save(const String& fileName)
{
    // Settings in memory may lack entries that the unread file still holds; writing them would
    // lose those entries for good.
    if (unreadable) {
        Log::getLog()->log(String(u"PeloxMobileClient::saveConfigFile(): not writing file ") + fileName +
                               u": it could not be read and is kept as it is",
                           LOG_ERROR);
        return false;
    }
    Exception* err = nullptr;
    // The settings are written by the callback into the stream WholeFile hands it, and a failure
    // on either side arrives in err.
    WholeFile::write(
        userFile(fileName), [this](OutputStream* out, Exception*& error) { settings.store(out, nullptr, error); },
        err);
    if (!err)
        return true;
    Log::getLog()->log(String(u"PeloxMobileClient::saveConfigFile(): error writing file ") + fileName + u": " +
                           err->getMessage(),
                       LOG_ERROR);
    delete err;
    return false;
}

// Case does not matter: "Miles" gives 2. Null and unknown words both give 0, so a caller cannot
// tell a missing setting from an unrecognised one.
int ClientConfig::parseScaleUnit(const String* text)
{
    if (!text)
        return 0;
    if (text->equalsIgnoreCase(u"meters"))
        return 1;
    if (text->equalsIgnoreCase(u"miles"))
        return 2;
    return 0;
}

int ClientConfig::getScaleUnit() { return parseScaleUnit(get(u"scaleunit")); }

void ClientConfig::setScaleUnit(int unit)
{
    if (unit == 1)
        put(u"scaleunit", String(u"meters"));
    else if (unit == 2)
        put(u"scaleunit", String(u"miles"));
    // Runs for other units too: 0 stores no text, so the earlier setting stays, yet the map is
    // switched to metric.
    setMetric(unit != 2);
}

void ClientConfig::setMetric(bool metric)
{
    if (maplet && maplet->isMetricDisplay() != metric)
        maplet->setMetricDisplay(metric);
}

int ClientConfig::getTilingState()
{
    const String* state = get(u"tilingstate");
    if (!state)
        return TILING_DISABLED;
    // "enabled" is read as another word for "combined"; setTilingState writes only the latter.
    if (state->equalsIgnoreCase(u"combined") || state->equalsIgnoreCase(u"enabled"))
        return TILING_COMBINED;
    if (state->equalsIgnoreCase(u"offline"))
        return TILING_OFFLINE;
    if (state->equalsIgnoreCase(u"only"))
        return TILING_ONLY;
    return TILING_DISABLED;
}

// Two neighbouring numbers share each name, and reading back gives the odd one: 4 is stored as
// "offline", which getTilingState returns as 5. Any other number is stored as "disabled".
void ClientConfig::setTilingState(int state)
{
    const MCHAR* name = u"disabled";
    if (state == 4 || state == 5)
        name = u"offline";
    else if (state == 8 || state == 9)
        name = u"only";
    else if (state == 16 || state == 17)
        name = u"combined";
    put(u"tilingstate", String(name));
}

bool ClientConfig::getDataCounterActivated()
{
    const String* value = get(u"dataCounterActivated");
    if (!value) {
        // Storing the default makes the next save write it out, so the file then shows the setting
        // explicitly.
        put(u"dataCounterActivated", String(u"1"));
        return true;
    }
    return Integer::parseInt(*value) != 0;
}

void ClientConfig::setDataCounterActivated(int value) { put(u"dataCounterActivated", Integer::toString(value)); }

void ClientConfig::setLanguageList(const String* list)
{
    if (list)
        languageList = list;
}

void ClientConfig::setMapList(const String* list)
{
    if (list)
        mapList = list;
}

void ClientConfig::setCountryList(const String* list)
{
    if (list)
        countryList = list;
}

// Walks the entries from separator to separator and compares lengths first, so a mere prefix does
// not match. With "AT,Austria|DE,Germany", code "de" and first fields only, entry one spans 0 to
// 10 and its field "AT" fails; entry two starts at 11, its comma at 13 leaves "DE", which matches.
bool ClientConfig::listHas(const String* list, const String& code, MCHAR entrySeparator, bool firstFieldOnly)
{
    if (!list)
        return false;
    int start = 0;
    // The bound includes the length itself, so an empty last entry is still examined. After the
    // last entry start becomes length + 1, which ends the loop.
    while (start <= list->length()) {
        int end = list->indexOf(entrySeparator, start);
        if (end < 0)
            end = list->length();
        int fieldEnd = end;
        if (firstFieldOnly) {
            int comma = list->indexOf(u',', start);
            // A comma behind the entry's end belongs to a later entry; this entry then has a
            // single field and is compared whole.
            if (comma >= 0 && comma < end)
                fieldEnd = comma;
        }
        if (fieldEnd - start == code.length() && list->regionMatches(true, start, code, 0, code.length()))
            return true;
        start = end + 1;
    }
    return false;
}

bool ClientConfig::isRegionAvailable(const String& region) const { return listHas(mapList, region, u'|', true); }

bool ClientConfig::isCountryAvailable(const String& code) const { return listHas(countryList, code, u'|', true); }

bool ClientConfig::isLangAvailable(const String& code) const { return listHas(languageList, code, u',', false); }

bool ClientConfig::isPortNumber(const String& text)
{
    if (text.length() < 1 || text.length() > 3)
        return false;
    for (int i = 0; i < text.length(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

void ClientConfig::setGpsConfig(const String* text)
{
    if (!text)
        return;
    // The last gate before storing: a refused text is logged and the previous port stays.
    if (!isPortNumber(*text)) {
        Log::getLog()->log(String(u"ClientConfig::setGpsConfig(): not a port number: ") + *text, LOG_ERROR);
        return;
    }
    put(u"gpscnf", *text);
}

void ClientConfig::setGpsPort(const String& portName)
{
    String port(portName);
    int colon = portName.indexOf(u':');
    if (colon >= 0) {
        // For "COM4:" the colon is at 4 and "COM" at 0, so characters 3 up to 4 give "4". If "COM"
        // is missing or stands behind the colon, everything before the colon is taken. Without a
        // colon "COM4" stays whole and setGpsConfig refuses it.
        int com = portName.indexOf(String(u"COM"));
        int begin = com >= 0 && com < colon ? com + 3 : 0;
        port = portName.substring(begin, colon);
    }
    setGpsConfig(&port);
}

// A usable configured port wins without touching the registry. Otherwise the sources are tried in
// order, and the first one that exists decides, even if its value is then refused. A port that is
// found goes into the settings, so the final lookup returns it and later calls skip the search.
String* ClientConfig::readGpsComPort()
{
    const String* configured = get(u"gpscnf");
    if (configured && isPortNumber(*configured))
        return get(u"gpscnf");
    if (String* driverInterface = registryText(u"Multiplexer\\DriverInterface")) {
        setGpsPort(*driverInterface);
        delete driverInterface;
    } else if (String* prefix = registryText(u"Multiplexer\\ActiveDevice\\Prefix")) {
        if (prefix->equals(u"COM")) {
            int index = Registry::getInt(String(GPS_ROOT) + u"Multiplexer\\ActiveDevice\\Index", 0);
            String port = Integer::toString(index);
            setGpsPort(port);
        }
        delete prefix;
    } else if (String* driver = registryText(u"Drivers\\CurrentDriver")) {
        // The driver's name selects the subkey to read: a CurrentDriver of "X" leads to
        // Drivers\X\CommPort.
        if (String* commPort = registryText((String(u"Drivers\\") + *driver + u"\\CommPort").c_str())) {
            setGpsPort(*commPort);
            delete commPort;
        }
        delete driver;
    }
    return get(u"gpscnf");
}
