// The application class of the mobile client.
#include "peloxmc/PeloxMobileClient.h"

#include <cstdint>
#include <vector>

#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/FileInputStream.h"
#include "mbase/FileInputStreamDictionary.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/InputStream.h"
#include "mbase/InputStreamDictionary.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/OutputStream.h"
#include "mbase/Properties.h"
#include "mbase/SettingsFile.h"
#include "mbase/StringTokenizer.h"
#include "mbase/System.h"
#include "mwtmaplet/MapletPanel.h"
#include "mzip/ZipInputStreamDictionary.h"
#include "peloxmc/CEPlatform.h"
#include "peloxmc/DictionaryProperties.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MapRegion.h"
#include "mbase/WholeFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/os/Module.h"
#include "platform/os/Process.h"
#include "platform/os/SecureRandom.h"

namespace {

// Starts the client and keeps its settings. init gathers them in a fixed order into one parameter
// table: the main ini file, the private ini file from the resource source, the user's own
// configuration, then the ini file of the chosen map region. Each step rests on the ones before,
// as the region names the map file and the language names the dictionary. Beside the start-up
// stand the loading of translated skin files, an installation id kept in the user's folder, the
// clearing out of unused map stores and a restart.
constexpr int LOG_ERROR = 4;
// Exclusive: 190 still takes the normal resources, 191 the ".high" ones.
constexpr int HIGH_DPI_ABOVE = 190;
constexpr int MAX_MODULE_PATH = 255;
// "m", nine digits and the terminator, UTF-16LE.
constexpr int INSTALLATION_ID_BYTES = 22;
// More than the stored form needs, so that a file with anything after it reads as too long and is
// refused.
constexpr int MAX_ID_READ = 128;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

// Opens and closes a resource; false (logged as message + ": " + name) when it cannot be opened.
bool resourceExists(InputStreamDictionary* source, const String& name)
{
    Exception* err = nullptr;
    InputStream* in = source->open(name, err);
    if (!in) {
        logError((err ? err->getMessage() : String(u"cannot open")) + u": " + name);
        delete err;
        return false;
    }
    // The probe asks only whether opening works, so a failure to close is dropped.
    Exception* closing = nullptr;
    in->close(closing);
    delete closing;
    delete in;
    return true;
}

// The fields of one entry split at separator, empty fields kept in their place.
std::vector<String> fields(const String& entry, MCHAR separator)
{
    std::vector<String> out;
    int start = 0;
    // With a comma, "a,,b" gives "a", "" and "b"; an empty entry gives one empty field, so the
    // result always has at least one.
    for (;;) {
        int end = entry.indexOf(separator, start);
        if (end < 0) {
            out.push_back(entry.substring(start));
            return out;
        }
        out.push_back(entry.substring(start, end));
        start = end + 1;
    }
}

// Compares four characters from dot on. The caller passes the length less 4, so a match also ends
// where the name ends.
bool isStoreExtension(const String& name, int dot)
{
    return name.regionMatches(false, dot, u".nod", 0, 4) || name.regionMatches(false, dot, u".dat", 0, 4) ||
           name.regionMatches(false, dot, u".tlg", 0, 4);
}

} // namespace

PeloxMobileClient::PeloxMobileClient() : regions(50, 1.5)
{
    M3DRouteControl::installMaker();
}

PeloxMobileClient::~PeloxMobileClient()
{
    // The trigger's thread steps the application until it leaves the trigger, which waits for a step in progress.
    leaveTrigger();
    regions.clear(true, true);
    delete dictionary;
    dictionary = nullptr;
}

// Makes the table on first use, so callers need not check for it.
void PeloxMobileClient::put(const MCHAR* key, const String& value)
{
    if (!parameters)
        parameters = new Properties;
    parameters->setProperty(String::borrow(key), value);
}

const String* PeloxMobileClient::parameter(const MCHAR* key)
{
    return getParameter(String::borrow(key), nullptr);
}

// Returns false so that init can show a message and give up in one statement.
bool PeloxMobileClient::fail(const String& message)
{
    showError(programName, message);
    return false;
}

void PeloxMobileClient::setInstanceHandle(MUWORD handle) { instanceHandle = handle; }

// Without a name, resources are loose files in the program's folder; with one, they come from that
// ZIP archive in the same folder. The name is appended directly, hence the separator added when
// the folder does not end in one.
void PeloxMobileClient::setResourceSource(const String* name, const String* password)
{
    String folder;
    System::getAppDirectory(folder);
    if (!name) {
        setResourceSource(new FileInputStreamDictionary(folder));
        return;
    }
    if (folder.length() > 0 && !folder.endsWith(u'\\') && !folder.endsWith(u'/'))
        folder.append(u'\\');
    ZipInputStreamDictionary* archive = new ZipInputStreamDictionary(folder + *name);
    if (password)
        archive->setPassword(*password);
    setResourceSource(archive);
}

// target may be partly filled when this returns false, so a caller should not go on with it after
// a failure.
bool PeloxMobileClient::loadDictionaryIniFileToProp(Properties* target, const String& base)
{
    String name = base + u".ini";
    Exception* err = nullptr;
    InputStream* in = resourceSource->open(name, err);
    if (!in) {
        logError(err ? err->getMessage() : String(u"cannot open ") + name);
        delete err;
        return false;
    }
    SettingsFile::load(*target, in, err);
    Exception* closing = nullptr;
    in->close(closing);
    delete closing;
    delete in;
    if (!err)
        return true;
    logError(String(u"PeloxMobileClient::loadDictionaryIniFileToProp ") + base + u": " + err->getMessage());
    delete err;
    return false;
}

Properties* PeloxMobileClient::loadPrivateIni(const String& base)
{
    if (!parameters)
        parameters = new Properties;
    if (loadDictionaryIniFileToProp(parameters, base))
        return parameters;
    // The whole shared table goes, with the settings earlier files and put brought into it;
    // nothing obtained from it may be used after a failure.
    delete parameters;
    parameters = nullptr;
    return nullptr;
}

// The code becomes part of a file name, so only 1 to 8 ASCII letters pass: "en" does, "en-GB" and
// an empty text do not.
bool PeloxMobileClient::isLanguageCode(const String& code)
{
    if (code.length() < 1 || code.length() > 8)
        return false;
    for (int i = 0; i < code.length(); ++i) {
        const MCHAR c = code[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// Folder "lang", base "Names" and code "de" give "lang\Names_DE.csv". The text is the caller's to
// delete; null means the code was refused.
String* PeloxMobileClient::dictionaryPath(const String& folder, const String& base, const String& code)
{
    if (!isLanguageCode(code))
        return nullptr;
    String upper(code);
    upper.toUpperCase();
    String* path = new String(folder);
    path->append(u'\\').append(base).append(u'_').append(upper).append(u".csv");
    return path;
}

// Each offered language must have a file that opens, not just the current one. An empty entry in
// the list, as after a trailing comma, fails the check too.
bool PeloxMobileClient::checkDictionaries(const String& folder, const String& languages)
{
    for (const String& code : fields(languages, u',')) {
        String* path = dictionaryPath(folder, String(DICTIONARY_NAME), code);
        if (!path) {
            logError(String(u"not a language code: ") + code);
            return false;
        }
        bool found = resourceExists(resourceSource, *path);
        delete path;
        if (!found)
            return false;
    }
    return true;
}

DictionaryProperties* PeloxMobileClient::loadDictionary(const String& base, const String* language)
{
    const String* folder = parameter(u"langdir");
    if (!folder)
        return nullptr;
    // A language passed in wins, then the "lang" parameter, and "EN" remains when neither is
    // there.
    String code(u"EN");
    if (language && language->length() > 0)
        code = *language;
    else if (const String* lang = parameter(u"lang"))
        code = *lang;
    String* path = dictionaryPath(*folder, base, code);
    if (!path) {
        logError(String(u"not a language code: ") + code);
        return nullptr;
    }
    Exception* err = nullptr;
    InputStream* in = resourceSource->open(*path, err);
    if (!in) {
        logError((err ? err->getMessage() : String(u"cannot open")) + u" " + *path);
        delete err;
        delete path;
        return nullptr;
    }
    delete path;
    DictionaryProperties* table = new DictionaryProperties;
    table->loadCsv(in, err);
    if (err) {
        delete err;
        delete table;
        table = nullptr;
    } else {
        Exception* closing = nullptr;
        in->close(closing);
        if (closing)
            logError(closing->getMessage());
        delete closing;
    }
    delete in;
    return table;
}

bool PeloxMobileClient::readMapList()
{
    // Having no list is no failure: the map settings then stay as the ini files gave them.
    const String* list = parameter(u"maplist");
    if (!list)
        return true;
    mapList = *list;
    config.setMapList(&mapList);
    StringTokenizer entries(mapList, u"|");
    while (entries.hasMoreTokens()) {
        std::vector<String> f = fields(entries.nextToken(), u',');
        // Padded so that a short entry yields empty fields instead of an index past the end;
        // fields beyond the fourth are cut. The entry "K,city,7,h" is stored under "K" and needs
        // "peloxmap_city.ini" to exist. The fourth field goes to the region before the third.
        f.resize(4);
        const String resource = String(u"peloxmap_") + f[1] + u".ini";
        if (!resourceExists(resourceSource, resource))
            return false;
        regions.put(new String(f[0]), new MapRegion(f[1], f[3], f[2]), true, true);
    }
    const String* current = parameter(u"mapregion");
    MapRegion* region = current ? static_cast<MapRegion*>(regions.get(current)) : nullptr;
    const String* fallback = parameter(u"defaultmapregion");
    if (!region && current && fallback) {
        // A region of the user's file that the installation does not offer would fail every start: the default
        // one is taken instead.
        logError(String(u"PeloxMobileClient::init(): map region not offered: ") + *current);
        // Copied, so that the name does not depend on the table that put changes below.
        const String defaultRegion(*fallback);
        region = static_cast<MapRegion*>(regions.get(&defaultRegion));
        if (region) {
            put(u"mapregion", defaultRegion);
            config.setMapRegion(defaultRegion);
        }
    }
    // These values replace the ones from the ini files, and init loads the map ini file named here
    // next. With no known region the earlier values stay.
    if (region) {
        put(u"mapininame", region->mapIniName);
        put(u"host", region->host);
        put(u"mid", region->mid);
    }
    return true;
}

// The narrow program name serves nothing here: every name the start-up builds is wide text.
bool PeloxMobileClient::init(bool loadMainIni, const char*, const String& wideProgramName, int dpi,
                             const String* archiveName, const String* archivePassword)
{
    if (!parameters)
        parameters = new Properties;
    programName = wideProgramName;
    if (loadMainIni && !loadIniFile(String(u"peloxmc")))
        return fail(String(u"Ini-File not found"));

    screenResolution = dpi;
    // A "DPI" parameter overrides the value passed in, and so decides on the ".high" resources
    // further down.
    if (const String* forced = parameter(u"DPI"))
        screenResolution = Integer::parseInt(*forced);

    // The presence of the parameter counts, not its value.
    if (parameter(u"UNZIPPEDRES")) {
        logError(String(u"Use unzipped resources"));
        setResourceSource(nullptr, nullptr);
    } else {
        setResourceSource(archiveName, archivePassword);
    }

    // Must follow the choice of the resource source, since this file is read through it.
    if (!loadPrivateIni(programName + u"_prv"))
        return fail(String(u"Private-Ini-File not found"));

    // The default region goes in first, so that the one from the user's configuration can replace
    // it below.
    if (const String* region = parameter(u"defaultmapregion")) {
        String copy(*region);
        put(u"mapregion", copy);
        config.setMapRegion(copy);
    }
    // The offered languages and countries are handed to the configuration before the user's file
    // is loaded; the saved language is checked against the offer below.
    const String* langs = parameter(u"availablelangs");
    if (!langs)
        return fail(String(u"availablelang parameter not set in peloxmc_prv.ini"));
    languageList = *langs;
    config.setLanguageList(&languageList);
    const String* countries = parameter(u"availablectry");
    if (!countries)
        return fail(String(u"availablectry parameter not set in peloxmc_prv.ini"));
    countryList = *countries;
    config.setCountryList(&countryList);

    // A user file that does not load is no error: the parameters and the device's language then
    // supply the values.
    const bool loaded = config.load(String(u"config.txt"));
    bool hasLang = false;
    bool hasCountry = false;
    if (loaded) {
        if (const String* region = config.getMapRegion())
            put(u"mapregion", String(*region));
        if (const String* lang = config.getLang()) {
            // The language names a dictionary file: only an offered code is taken from the user's file.
            if (isLanguageCode(*lang) && config.isLangAvailable(*lang)) {
                put(u"lang", String(*lang));
                hasLang = true;
            } else if (lang->length() > 0) {
                logError(String(u"PeloxMobileClient::init(): language not offered: ") + *lang);
                // The refused code is wiped from the configuration; hasLang stays false, so the
                // fallback below chooses another.
                config.setLang(String());
            }
        }
        if (const String* country = config.getCountry()) {
            put(u"country", String(*country));
            hasCountry = true;
        }
    }
    if (!hasLang) {
        // A unit of 0 is replaced by the "scaleunit" parameter, or by 1 without it; any other
        // value stays.
        if (config.getScaleUnit() == 0) {
            const String* unit = parameter(u"scaleunit");
            config.setScaleUnit(unit ? ClientConfig::parseScaleUnit(unit) : 1);
        }
        String osLang = CEPlatform::getLanguageCode();
        logError(String(u"osLang = ") + osLang);
        // The device's language needs both to be offered and to have "useoslang" present;
        // otherwise the "lang" parameter serves.
        if (osLang.length() > 0 && config.isLangAvailable(osLang) && parameter(u"useoslang")) {
            config.setLang(osLang);
            put(u"lang", osLang);
        } else if (const String* lang = parameter(u"lang")) {
            config.setLang(String(*lang));
        }
    }

    // Runs after the user's configuration, so that the "mapregion" it looks up is the final
    // choice.
    if (!readMapList())
        return fail(String(u"map settings of a region not found"));

    // The country comes from the parameters here, and "ae" stands in when they have none.
    if (!hasCountry) {
        String ae(u"ae");
        config.setCountry(String(*getParameter(String(u"country"), &ae)));
    }

    const String* iniName = parameter(u"mapininame");
    if (!loadPrivateIni(String(u"peloxmap_") + (iniName ? String(*iniName) : String())))
        return fail(String(u"Ini-File not found"));

    // Comes after the last ini file is loaded, so that no file can write over the extended names:
    // a skin "blue" becomes "blue.high".
    if (screenResolution > HIGH_DPI_ABOVE) {
        String empty;
        put(u"res", *getParameter(String(u"res"), &empty) + u".high");
        put(u"skin", *getParameter(String(u"skin"), &empty) + u".high");
    }

    // Without "langdir" no dictionary is loaded here, and a null dictionary makes loadProperties
    // return skin files untranslated.
    const String* langdir = parameter(u"langdir");
    if (!langdir)
        return true;
    if (!checkDictionaries(String(*langdir), languageList))
        return fail(String(u"dictionary not found"));
    // The check above only opened the files. One that opens but cannot be parsed leaves the
    // dictionary null, and the start still succeeds.
    delete dictionary;
    dictionary = loadDictionary(String(DICTIONARY_NAME), config.getLang());
    return true;
}

// Only files under the current skin's folder are translated, and only with a dictionary; the rest
// take the base's way unchanged. A translated file is read under its ".all" name, so
// "skins\blue\main" is loaded as "skins\blue\main.all", while a name that has ".all" already is
// kept.
Properties* PeloxMobileClient::loadProperties(const String& name, bool withVariant, bool cache)
{
    String empty;
    String skinFolder = String(u"skins\\") + *getParameter(String(u"skin"), &empty);
    if (!dictionary || name.indexOf(skinFolder) < 0)
        return MApplication::loadProperties(name, withVariant, cache);
    String allName(name);
    if (name.indexOf(String(u".all")) < 0)
        allName.append(u".all");
    Properties* table = MApplication::loadProperties(allName, withVariant, cache);
    if (!table)
        logError(String(u"Could not load: ") + allName +
                 u". Expecting all files to be named \".all\" when parameter \"langdir\" set");
    dictionary->translate(table);
    return table;
}

int PeloxMobileClient::secureNineDigits()
{
    uint64_t r = 0;
    if (!plat::secureRandom(&r, sizeof r))
        return -1;
    // The remainder lies between 0 and 899999999, so the sum runs from 100000000 to 999999999:
    // always nine digits, no leading zero, and within an int. Drawing 64 bits keeps the unevenness
    // of the remainder negligible.
    return static_cast<int>(100000000 + r % 900000000);
}

// Digits 123456789 give "m123456789", ten characters. Without a random source out is left as it
// was.
bool PeloxMobileClient::makeInstallationId(String& out)
{
    int digits = secureNineDigits();
    if (digits < 0)
        return false;
    out = String(u"m");
    out.append(digits);
    return true;
}

String PeloxMobileClient::VersionNumber::toString() const
{
    String out;
    out.append(major).append(u'.').append(minor).append(u'.').append(bugfix).append(u'.').append(build);
    return out;
}

// Takes the stored id when the file has exactly the expected form; a missing, damaged, shorter or
// longer file leads to a new id, which is then stored.
void PeloxMobileClient::loadInstallationId(String& out)
{
    String path;
    System::getUserDirectory(path);
    path.append(u"peloxmcid");
    unsigned char bytes[MAX_ID_READ];
    int read = 0;
    Exception* err = nullptr;
    FileInputStream in(path, err);
    // One read may bring fewer bytes than asked for, so it goes on until the end, an error or a
    // full buffer.
    while (!err && read < MAX_ID_READ) {
        int n = in.read(bytes, read, MAX_ID_READ - read, err);
        if (n <= 0)
            break;
        read += n;
    }
    Exception* closing = nullptr;
    in.close(closing);
    delete closing;
    // Only the stored form is taken: "m" and nine digits with the terminator, UTF-16LE.
    bool valid = !err && read == INSTALLATION_ID_BYTES && bytes[0] == 'm' && bytes[1] == 0 &&
                 bytes[20] == 0 && bytes[21] == 0;
    // The nine digits sit in bytes 2 to 19, low byte first, so each needs an ASCII digit followed
    // by a zero byte.
    for (int i = 1; valid && i <= 9; ++i)
        valid = bytes[2 * i] >= '0' && bytes[2 * i] <= '9' && bytes[2 * i + 1] == 0;
    delete err;
    if (valid) {
        out = String();
        for (int i = 0; i < 10; ++i)
            out.append(static_cast<MCHAR>(bytes[2 * i]));
        installationId = out;
        return;
    }
    String id;
    // Without randomness no id is invented: out becomes empty, nothing is stored, and the next
    // call tries again.
    if (!makeInstallationId(id)) {
        logError(String(u"PeloxMobileClient::loadInstallationId(): no secure random source"));
        out = String();
        return;
    }
    Exception* writeError = nullptr;
    WholeFile::write(
        path,
        [&id](OutputStream* stream, Exception*& error) {
            // Zeroed at the start, so the high bytes and the terminator are in place already. The
            // loop sets only the low bytes, the tenth character's at index 18, and its bound keeps
            // it off the terminator.
            unsigned char units[INSTALLATION_ID_BYTES] = {};
            for (int i = 0; i < id.length() && 2 * i + 1 < INSTALLATION_ID_BYTES - 2; ++i)
                units[2 * i] = static_cast<unsigned char>(id[i]);
            stream->write(units, INSTALLATION_ID_BYTES, error);
        },
        writeError);
    // A file that cannot be written only costs a new id at the next start.
    delete writeError;
    installationId = id;
    out = id;
}

// The map's name stands in the region's own ini file, not in the region list, so that file is read
// into a temporary table. The result is a copy the caller deletes; null means an unknown region,
// an unreadable file or no "map" entry.
String* PeloxMobileClient::regionMapName(const String* regionKey)
{
    MapRegion* region = regionKey ? static_cast<MapRegion*>(regions.get(regionKey)) : nullptr;
    if (!region)
        return nullptr;
    Properties settings;
    if (!loadDictionaryIniFileToProp(&settings, String(u"peloxmap_") + region->mapIniName))
        return nullptr;
    const String* map = settings.getProperty(String(u"map"));
    return map ? new String(*map) : nullptr;
}

void PeloxMobileClient::removeStaleMapStores()
{
    String* defaultMap = regionMapName(parameter(u"defaultmapregion"));
    String* currentMap = regionMapName(parameter(u"mapregion"));
    // Deleting on a guess would take the user's stored maps: both names must be known and plain file names.
    const bool known = defaultMap && currentMap && MapletPanel::isSafeMapName(*defaultMap) &&
                       MapletPanel::isSafeMapName(*currentMap);
    if (!known) {
        logError(String(u"PeloxMobileClient::removeStaleMapStores(): map names unknown, nothing deleted"));
        delete defaultMap;
        delete currentMap;
        return;
    }
    String folder;
    System::getUserDirectory(folder);
    std::vector<plat::FolderEntry> entries;
    if (plat::listFolderEntries(folder.c_str(), entries)) {
        for (const plat::FolderEntry& entry : entries) {
            // A folder is passed over even when its name looks like a store.
            if (!entry.regularFile)
                continue;
            String name(entry.name.c_str());
            // All the extensions have four characters: "abcd.nod" gives 4 and the stem "abcd". A
            // result below 1 means there is no stem, as with ".nod" alone.
            const int dot = name.length() - 4;
            if (dot < 1 || !isStoreExtension(name, dot))
                continue;
            String stem = name.substring(0, dot);
            // The stores of the default and the current map both stay, whichever of the three
            // extensions they have.
            if (stem.equals(defaultMap) || stem.equals(currentMap))
                continue;
            File(folder + name).deleteFile();
        }
    }
    delete defaultMap;
    delete currentMap;
}

// Takes over commandLine, which is copied and deleted at once, so no exit below has to free it;
// null stands for "restart". This only starts another process: the present one runs on, and ending
// it is left to the caller.
bool PeloxMobileClient::restartApplication(String* commandLine)
{
    String line = commandLine ? *commandLine : String(u"restart");
    delete commandLine;
    std::u16string program = plat::modulePath();
    // A path of more than 255 characters is refused just like an unknown one.
    if (program.empty() || program.size() > MAX_MODULE_PATH) {
        logError(String(u"PeloxMobileClient::restartApplication(): no program path"));
        return false;
    }
    std::u16string args(line.c_str(), static_cast<size_t>(line.length()));
    if (plat::startProcess(program, args))
        return true;
    logError(String(u"PeloxMobileClient::restartApplication(): could not start ") + String(program.c_str()));
    return false;
}
