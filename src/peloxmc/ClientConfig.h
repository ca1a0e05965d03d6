// The user's own settings of the client (config.txt in the user folder), the lists of what the installation offers,
// and the search for the serial port of the GPS receiver.
#pragma once

#include "mbase/Properties.h"
#include "mbase/String.h"
#include "mutil/Listener.h"

class Maplet;

// Class id of the serial GPS receiver, whose port notifications the configuration keeps.
constexpr int OID_COMMGPSPROVIDER = 263;

class ClientConfig : public Listener {
public:
    // Tiling states as the tiles component numbers them.
    static constexpr int TILING_DISABLED = 2;
    static constexpr int TILING_OFFLINE = 5;
    static constexpr int TILING_ONLY = 9;
    static constexpr int TILING_COMBINED = 17;

    ClientConfig();
    ~ClientConfig() override;
    bool instanceof(int id) const override;

    // Event 1 of a maplet (metric flag in w4) follows the map's unit display; event 21 of the serial GPS receiver
    // keeps the port text in w2 (a String). Always 0.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Loads user folder + name into the settings (entries present stay unless the file has them); logged, false,
    // when it cannot be read.
    virtual bool load(const String& fileName);
    // Writes the settings whole to user folder + name; logged, false, when it cannot be written, and (the file
    // untouched) after a load that found the file there but could not read it.
    virtual bool save(const String& fileName);

    // The text settings: null when missing.
    String* getMapRegion() { return get(u"mapregion"); }
    void setMapRegion(const String& v) { put(u"mapregion", v); }
    String* getLang() { return get(u"lang"); }
    void setLang(const String& v) { put(u"lang", v); }
    String* getCountry() { return get(u"country"); }
    void setCountry(const String& v) { put(u"country", v); }
    String* getTerm() { return get(u"term"); }
    void setTerm(const String& v) { put(u"term", v); }
    String* getRoutingOption() { return get(u"routingoption"); }
    void setRoutingOption(const String& v) { put(u"routingoption", v); }
    String* getHideLayers() { return get(u"hidelayers"); }
    void setHideLayers(const String& v) { put(u"hidelayers", v); }

    // 1 meters, 2 miles, 0 otherwise or missing.
    int getScaleUnit();
    static int parseScaleUnit(const String* text);
    // 1 and 2 store their name; every unit but 2 leaves a maplet's display metric.
    void setScaleUnit(int unit);

    int getTilingState();
    void setTilingState(int state);

    // A missing value is stored as "1" and counts as on.
    bool getDataCounterActivated();
    void setDataCounterActivated(int value);

    // Each keeps a given list (not owned) and ignores null.
    void setLanguageList(const String* list);
    void setMapList(const String* list);
    void setCountryList(const String* list);
    const String* getLanguageList() const { return languageList; }
    const String* getMapList() const { return mapList; }
    const String* getCountryList() const { return countryList; }
    // Whether the key is the first field of an entry of the map list or the country list, or a code of the
    // language list, without regard to case.
    bool isRegionAvailable(const String& region) const;
    bool isCountryAvailable(const String& code) const;
    bool isLangAvailable(const String& code) const;

    // Both keep only a decimal port number (a port name builds the device path of the serial port).
    void setGpsConfig(const String* text);
    // "COM4:" gives 4; a name without ":" is taken whole.
    void setGpsPort(const String& portName);
    // The configured port; when none is usable, the GPS driver's settings in the registry are searched first.
    String* readGpsComPort();
    // A port number as kept: one to three decimal digits.
    static bool isPortNumber(const String& text);

    // The map whose metric display follows the scale unit (not owned).
    Maplet* maplet = nullptr;
    Properties settings;

private:
    // The last load found the file but could not read it whole.
    bool unreadable = false;
    String* get(const MCHAR* key) { return settings.getProperty(String::borrow(key)); }
    void put(const MCHAR* key, const String& value) { settings.setProperty(String::borrow(key), value); }
    void setMetric(bool metric);
    // Whether code is the first field of an entry of list (entries separated by entrySeparator).
    static bool listHas(const String* list, const String& code, MCHAR entrySeparator, bool firstFieldOnly);

    const String* languageList = nullptr;
    const String* mapList = nullptr;
    const String* countryList = nullptr;
};
