// The application class of the mobile client: the settings read at start, the resource source, the map regions,
// the dictionary of user-interface texts, the installation id, stale map stores and the restart.
#pragma once

#include "mapplication/MApplication.h"
#include "mbase/Hashtable.h"
#include "mbase/String.h"
#include "peloxmc/ClientConfig.h"
#include "platform/PlatformTypes.h"

class DictionaryProperties;
class MapRegion;

class PeloxMobileClient : public MApplication {
public:
    // The base name of the dictionaries: <langdir>\Pelox_Mobile_Dictionary_<CODE>.csv.
    static constexpr const MCHAR* DICTIONARY_NAME = u"Pelox_Mobile_Dictionary";

    struct VersionNumber {
        int major = 0;
        int minor = 0;
        int bugfix = 0;
        int build = 0;
        // The four numbers joined by dots, as "1.2.0.0".
        String toString() const;
    };

    PeloxMobileClient();
    ~PeloxMobileClient() override;

    // With no name the program folder's files are the resources; with one, the zip archive of that name in the
    // program folder, its entries opened with password when one is given.
    using MApplication::setResourceSource;
    virtual void setResourceSource(const String* name, const String* password);
    // Loads the resource base + ".ini" into the parameters (made when missing); on failure the parameters are
    // deleted and null is answered.
    virtual Properties* loadPrivateIni(const String& base);
    virtual bool loadDictionaryIniFileToProp(Properties* target, const String& base);
    // The dictionary of language (else the "lang" parameter, else "EN") from the "langdir" folder, or null.
    virtual DictionaryProperties* loadDictionary(const String& base, const String* language);
    // Deletes the map store files (.nod, .dat, .tlg) of the user folder that belong to neither the default nor the
    // current region's map; nothing unless both maps are known by safe names.
    virtual void removeStaleMapStores();
    // Whether the dictionary of every code of the comma-separated languages exists in folder.
    virtual bool checkDictionaries(const String& folder, const String& languages);
    virtual void setInstanceHandle(MUWORD handle);

    // Reads the settings in start-up order; false (after the error frame is shown) when a required one is
    // missing. The archive password is never logged.
    bool init(bool loadMainIni, const char* programName, const String& wideProgramName, int dpi,
              const String* archiveName, const String* archivePassword);
    // The id of this installation ("m" and nine digits), made from the secure random source and stored on first
    // use.
    void loadInstallationId(String& out);
    // Starts the program again with commandLine (deleted here; null means "restart"), without waiting; also once the
    // application and the runtime have gone (a failure is then logged nowhere).
    static bool restartApplication(String* commandLine);
    // With a dictionary, skin property files load from their ".all" form and are translated.
    Properties* loadProperties(const String& name, bool withVariant, bool cache) override;

    // The dictionary's path of one language, or null when the code is not made of letters only.
    static String* dictionaryPath(const String& folder, const String& base, const String& code);
    // A language code as a path may carry it: one to eight letters.
    static bool isLanguageCode(const String& code);
    // A new id "m" and nine digits from the secure random source; false when the source failed.
    static bool makeInstallationId(String& out);
    // A number from 100000000 to 999999999 from the secure random source; -1 when the source failed.
    static int secureNineDigits();
    // Reads the "maplist" parameter ("|"-separated entries of region key, map settings name, host, mid) into the
    // region table; false when the map settings of a region are missing. The current region's names become the
    // parameters "mapininame", "host" and "mid"; a current region the table lacks gives way to "defaultmapregion".
    bool readMapList();

    MUWORD instanceHandle = 0;
    String host;
    int port = 0;
    String mid;
    String installationId;
    String appid;
    VersionNumber version;
    String sessionId;
    String mapVendor;
    String mapName;
    int mapDataAge = 2592000;
    ClientConfig config;
    int screenResolution = 0;
    String programName;
    // Region key to MapRegion, both owned.
    Hashtable regions;
    DictionaryProperties* dictionary = nullptr;

private:
    void put(const MCHAR* key, const String& value);
    const String* parameter(const MCHAR* key);
    // Shows the error frame with the message; answers false for init.
    bool fail(const String& message);
    // The "map" value of a region's map settings, or null.
    String* regionMapName(const String* regionKey);

    // The offered lists, kept here for the configuration, which only points at them.
    String languageList;
    String countryList;
    String mapList;
};
