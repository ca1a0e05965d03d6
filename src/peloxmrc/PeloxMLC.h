// The map command API: typed calls that build map command records, each in an "MLC" envelope for the component
// "MRC", handed to the listeners (the map service client, which delivers them to the component on its thread).
#pragma once

#include "mbase/Hashtable.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmrc/MLCAnswerCollector.h"

class Color;
class MGeneric;
class MGenericDescriptor;
class MWTComponent;

// Descriptors. The registry builds each named descriptor once and keeps it in its cache (keyed by the name the
// caller gave, compared exactly); the cache owns them. Every record carries its own copy of its descriptor, so a
// record outlives the registry, the component and the client that held it; record-typed fields name no
// sub-descriptor, every sub-record carries its own. An envelope owns its descriptor.
//
// Texts given as null leave their field unset; so do colours given as null. Calls run on the caller's thread and
// take no lock of their own.
class PeloxMLC : public MLCAnswerCollector {
public:
    // Paint-rule kinds of modifyPaintRule.
    static constexpr int STROKE = 0;
    static constexpr int FILL = 1;
    static constexpr int ICON = 2;
    // Control values of controlMapObjects and controlLayers.
    static constexpr int ENABLE = 0;
    static constexpr int DISABLE = 1;
    static constexpr int SHOW = 2;
    static constexpr int HIDE = 3;
    // Field bits of updateLocations.
    static constexpr int COORDINATE = 0x1;
    static constexpr int LOGO_URL = 0x2;
    static constexpr int SYMBOL_ID = 0x4;
    static constexpr int DESCRIPTION = 0x8;
    static constexpr int URL = 0x10;
    static constexpr int TARGET_FRAME = 0x20;
    static constexpr int MIN_MPP = 0x40;
    static constexpr int MAX_MPP = 0x80;
    static constexpr int TRANSPARENCY = 0x100;

    // panel: the component holding the map component. The registry keeps its descriptors itself (records carry
    // copies), so nothing is handed to the component and the panel is not kept.
    explicit PeloxMLC(MWTComponent* panel);
    // Deletes the cached descriptors and whatever still waits in the queues.
    ~PeloxMLC() override;

    bool instanceof(int classId) const override;

    // The registry: the descriptor registered under name (matched without regard to case), or null (logged) for
    // a name it does not know. name is taken over; the descriptor stays the registry's.
    MGenericDescriptor* createMLCDescriptor(String* name);
    MGenericDescriptor* createDescriptor(const MCHAR* name);

    // Sends record (taken over) as commandName in an envelope, with "commandID" when commandID is not 0; answers
    // commandID.
    int sendCommand(MGeneric* record, const MCHAR* commandName, int commandID);
    // Sends the queued records in one envelope, in queue order; answers their number.
    int sendBatch();
    // The dynamic-map envelope: names (a Vector of Strings, taken over) to open (add non-zero) or close.
    void sendDMEPs(Vector* names, int add);
    void setDMEPs(const MCHAR* const* names, int count, int add);
    void sendCMD();
    int notImplemented();

    int declareLocation(const MCHAR* id, double longitude, double latitude, const MCHAR* logoURL, int symbolID,
                        const MCHAR* description, const MCHAR* url, const MCHAR* targetFrame, int minMPP, int maxMPP,
                        int transparency, int commandID);
    int updateLocations(const MCHAR* const* ids, int count, double longitude, double latitude, const MCHAR* logoURL,
                        int symbolID, const MCHAR* description, const MCHAR* url, const MCHAR* targetFrame,
                        int minMPP, int maxMPP, int transparency, int mask, int commandID);
    // horizontal 1 "WEST", 2 "EAST"; vertical 1 ",NORTH", 2 ",SOUTH"; other values add nothing to "Anchor".
    int declareLabel(const MCHAR* id, double longitude, double latitude, const MCHAR* const* texts, int count,
                     const Color* inscriptionColour, const Color* backgroundColour, const Color* frameColour,
                     int xOffset, int yOffset, int horizontal, int vertical, int commandID);
    int declareOval(const MCHAR* id, double longitude, double latitude, int width, int height,
                    const Color* fillColour, const Color* borderColour, const MCHAR* description, int minMPP,
                    int maxMPP, int commandID);
    int declarePolyline(const MCHAR* id, const double* longitudes, const double* latitudes, int count,
                        const Color* colour, const MCHAR* description, int minMPP, int maxMPP, int commandID);
    int declarePolygon(const MCHAR* id, const double* longitudes, const double* latitudes, int count,
                       const Color* fillColour, const MCHAR* description, int minMPP, int maxMPP, int commandID);
    // The box of the points (degrees) with the minimum width (metres) and the margin (percent), and the ids of
    // objects to frame; "SetHomeView" when home.
    int setView(int minimumWidth, double viewPercentage, const double* longitudes, const double* latitudes,
                int count, const MCHAR* const* ids, int idCount, bool home, int commandID);
    int setMapView(int minimumWidth, double viewPercentage, const double* longitudes, const double* latitudes,
                   int count, const MCHAR* const* ids, int idCount, int commandID);
    int setHomeView(int minimumWidth, double viewPercentage, const double* longitudes, const double* latitudes,
                    int count, int commandID);
    int removeMapObject(const MCHAR* const* ids, int count, int commandID);
    // The vectors hold Strings and stay the caller's; null or empty ones are left out.
    int controlMapObjects(int control, const Vector* ids, const Vector* layerIDs, const Vector* groupIDs,
                          int commandID);
    int controlMapObjects(int control, const MCHAR* const* ids, int idCount, const MCHAR* const* layerIDs,
                          int layerCount, const MCHAR* const* groupIDs, int groupCount, int commandID);
    int controlLayers(int control, const MCHAR* const* layerIDs, int count, bool peloxLayers, int commandID);
    // command is taken over; always sent without command id.
    int modifyPeloxLocation(const MCHAR* commandName, const MCHAR* id, MGeneric* command);
    // Sends the rule of kind built from the waiting details of that kind (the others are logged and dropped).
    void modifyPaintRule(int kind, const MCHAR* id, int index, const MCHAR* drawPhase, int maxMPP);
    void modifyStrokePaintRule(const MCHAR* id, int index, const MCHAR* drawPhase, int maxMPP);
    void modifyFillPaintRule(const MCHAR* id, int index, const MCHAR* drawPhase, int maxMPP);
    void modifyIconPaintRule(const MCHAR* id, int index, const MCHAR* drawPhase, int maxMPP);
    void modifyAnimationPaintRule(const MCHAR* id, int index, int minMPP, int symbolID, const MCHAR* logoURL,
                                  double minScaleFactor, double maxScaleFactor);

    // Details wait for the next paint-rule call.
    void addStrokeDetail(int minMPP, int width, const Color* colour, int offset);
    void addFillDetail(int minMPP, const Color* colour);
    void addIconDetail(int minMPP, int width, int symbolID, const MCHAR* logoURL, int distance, int offset);
    void addAnimationStep(int symbolID, const MCHAR* logoURL, int duration);

    // New records (the caller's): a "Color" record of the colour's channels, a "Coordinate" record.
    MGeneric* createColor(int red, int green, int blue, int alpha);
    MGeneric* createCoordinate(double longitude, double latitude);

    // Orders minMPP < maxMPP, minMPP >= 0 and maxMPP >= 1, logging each correction.
    static void checkMPP(int& minMPP, int& maxMPP);

    // While set, the typed calls queue their records for sendBatch.
    bool batchMode = false;

    int getQueuedCount() const { return commandQueue.size(); }
    int getPendingDetails() const { return pendingDetails.size(); }
    int getCachedDescriptors() const { return cache.size(); }

    PeloxMLC(const PeloxMLC&) = delete;
    PeloxMLC& operator=(const PeloxMLC&) = delete;

private:
    // A new record on a copy of the registry descriptor name (a record without fields for an unknown name).
    MGeneric* newRecord(const MCHAR* name);
    // Sends record as commandName, or queues it in batch mode (answering 0).
    int send(MGeneric* record, const MCHAR* commandName, int commandID);
    MGeneric* colorRecord(const Color* colour);
    // Hands envelope to the listeners; the one listener (the client) takes it over; without one it is deleted.
    void handOver(MGeneric* envelope);
    // Sets field i of record to a copy of the strings.
    static void setStrings(MGeneric* record, int i, const MCHAR* const* texts, int count);
    // The rule record of kind from the details of detailName waiting, which are used up.
    void takeDetails(MGeneric* rule, int field, const MCHAR* detailName, const char* wrongType);

    Hashtable cache{50, 1.5};
    Vector commandQueue{4};
    Vector nameQueue{4};
    Vector pendingDetails{4};
};
