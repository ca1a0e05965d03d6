// The map command API: typed calls that build map command records, each in an "MLC" envelope for the component
// "MRC", handed to the listeners.
#include "peloxmrc/PeloxMLC.h"

#include "mawt/Color.h"
#include "mbase/Assert.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Log.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/VLKNamedRecord.h"

namespace {

using D = MGenericDescriptor;

void logError(const String& text) { Log::getLog()->log(text, 4); }

// One column of a registry row. Nested records are declared by type alone, since a row has no
// place for a sub-descriptor; the inner record brings its own when it is set.
struct FieldSpec {
    const MCHAR* name;
    int type;
};

// The initializer_list only refers to its elements. They live as long as the registry because its
// rows are initialised in place in a static array; an Entry filled from a function's local list
// would dangle.
struct Entry {
    const MCHAR* name;
    std::initializer_list<FieldSpec> fields;
};

// The trailing A marks the array form: RA is an array of records, DA of doubles, SA of strings.
constexpr int R = D::MGENERIC, RA = D::MGENERIC_ARR, I = D::INT, DB = D::DOUBLE, S = D::STRING;
constexpr int DA = D::DOUBLE_ARR, SA = D::STRING_ARR;

// The registry, in the order names are matched.
const Entry REGISTRY[] = {
    {u"Coordinate", {{u"Longitude", DB}, {u"Latitude", DB}}},
    {u"Coordinates", {{u"Longitudes", DA}, {u"Latitudes", DA}}},
    {u"minWidthViewPerc", {{u"MinimumWidth", I}, {u"ViewPercentage", DB}}},
    {u"SetMapView", {{u"ClippingWidth", R}, {u"Coordinates", RA}, {u"MapObjectIDs", SA}}},
    {u"Oval",
     {{u"MapObjectID", S}, {u"Center", R}, {u"Width", I}, {u"Height", I}, {u"FillColor", R}, {u"BorderColor", R},
      {u"Description", S}, {u"MinMPP", I}, {u"MaxMPP", I}}},
    {u"Color", {{u"red", I}, {u"green", I}, {u"blue", I}, {u"alpha", I}}},
    {u"Address",
     {{u"ID", S}, {u"HouseNo", S}, {u"Street", S}, {u"ZIP", S}, {u"City", S}, {u"District", S}, {u"County", S},
      {u"State", S}, {u"Country", S}}},
    {u"IconDetail",
     {{u"MinMPP", I}, {u"Width", I}, {u"SymbolID", I}, {u"LogoURL", S}, {u"Distance", I}, {u"Offset", I}}},
    {u"PaintRule", {{u"DrawPhase", S}, {u"MaxMPP", I}, {u"Details", RA}}},
    {u"FillDetail", {{u"MinMPP", I}, {u"Color", R}}},
    {u"StrokeDetail", {{u"MinMPP", I}, {u"Width", I}, {u"Color", R}, {u"Offset", I}}},
    {u"Label",
     {{u"MapObjectID", S}, {u"Coordinate", R}, {u"Text", SA}, {u"InscriptionColor", R}, {u"BgrdColor", R},
      {u"FrameColor", R}, {u"XOffset", I}, {u"YOffset", I}, {u"Anchor", S}}},
    {u"Polyline",
     {{u"MapObjectID", S}, {u"Coordinates", R}, {u"Description", S}, {u"MinMPP", I}, {u"MaxMPP", I}, {u"Color", R},
      {u"StrokePaintRules", RA}, {u"IconPaintRules", RA}}},
    {u"Polygon",
     {{u"MapObjectID", S}, {u"Coordinates", R}, {u"Description", S}, {u"MinMPP", I}, {u"MaxMPP", I},
      {u"FillColor", R}, {u"StrokePaintRules", RA}, {u"FillPaintRules", RA}}},
    {u"ControlLayer", {{u"Control", S}, {u"LayerIDs", SA}, {u"PeloxLayers", I}}},
    {u"ModifyFillPaintRule", {{u"Index", I}, {u"Control", S}, {u"FillPaintRule", R}}},
    {u"ModifyIconPaintRule", {{u"Index", I}, {u"Control", S}, {u"IconPaintRule", R}}},
    {u"ModifyMRCLocationPaintRule", {{u"Index", I}, {u"Control", S}, {u"PaintRule", R}}},
    {u"ModifyStrokePaintRule", {{u"Index", I}, {u"Control", S}, {u"StrokePaintRule", R}}},
    {u"ModifyPeloxLocation", {{u"CommandName", S}, {u"MapObjectID", S}, {u"Command", R}}},
    {u"Location",
     {{u"MapObjectID", S}, {u"Coordinate", R}, {u"LogoURL", S}, {u"SymbolID", I}, {u"Description", S}, {u"URL", S},
      {u"TargetFrame", S}, {u"MinMPP", I}, {u"MaxMPP", I}, {u"Transparency", I}}},
    {u"AnimationStep", {{u"LogoURL", S}, {u"SymbolID", I}, {u"Duration", I}}},
    {u"AnimationPaintrule",
     {{u"MinMPP", I}, {u"LogoURL", S}, {u"SymbolID", I}, {u"MinScaleFactor", DB}, {u"MaxScaleFactor", DB},
      {u"AnimationSteps", RA}}},
    {u"RemoveMapObject", {{u"MapObjectIDs", SA}}},
};

// Deep copy: sub-descriptors are copied by recursion and a null one stays null, so the copy shares
// no descriptor with its source. The caller owns the result.
D* copyOf(const D* source)
{
    D* copy = new D;
    for (int i = 0; i < source->size(); i++) {
        const D* sub = source->getSubDescriptor(i);
        copy->addField(*source->getName(i), source->getType(i), sub ? copyOf(sub) : nullptr);
    }
    return copy;
}

// Compares the top level only: field count, then type and name at each position, so the same
// fields in another order do not match. Sub-descriptors are not looked at. A null on either side
// counts as different, so a detail checked against an unknown name is refused.
bool sameShape(const D* a, const D* b)
{
    if (!a || !b || a->size() != b->size())
        return false;
    for (int i = 0; i < a->size(); i++) {
        if (a->getType(i) != b->getType(i) || !a->getName(i)->equals(b->getName(i)))
            return false;
    }
    return true;
}

// A null text leaves the field unset, while an empty one is stored as an empty string; callers can
// tell the receiver "not given" and "empty" apart this way.
void setText(MGeneric* record, int i, const MCHAR* text)
{
    if (text)
        record->setSTRING(i, text);
}

}  // namespace

PeloxMLC::PeloxMLC(MWTComponent*) {}

PeloxMLC::~PeloxMLC()
{
    // The cached descriptors are deleted by walking the values, so the clear that follows must
    // leave the values alone and take only the keys.
    HashtableEnumeration e;
    cache.elements(e);
    while (e.hasMoreElements())
        delete static_cast<D*>(e.nextElement());
    cache.clear(true, false);
    // Commands still queued in batch mode and details not yet taken by a paint rule are dropped
    // unsent.
    commandQueue.removeAllElements(true);
    nameQueue.removeAllElements(true);
    pendingDetails.removeAllElements(true);
}

bool PeloxMLC::instanceof(int classId) const { return classId == OID_PELOXMLC || MLCAnswerCollector::instanceof(classId); }

// Takes ownership of name on each path: it is deleted on a cache hit or an unknown name, and
// otherwise becomes the key of the new cache entry. The descriptor returned stays the cache's, so
// a caller must neither delete it nor give it to a record; newRecord copies it for that reason.
MGenericDescriptor* PeloxMLC::createMLCDescriptor(String* name)
{
    if (!name)
        return nullptr;
    if (D* cached = static_cast<D*>(cache.get(name))) {
        delete name;
        return cached;
    }
    // The first row whose name matches without regard to case wins. The fields are added in row
    // order, and that order is a contract: the builders below set fields by index, so inserting a
    // column in a row shifts the indexes they use.
    for (const Entry& entry : REGISTRY) {
        if (!name->equalsIgnoreCase(entry.name))
            continue;
        D* d = new D;
        for (const FieldSpec& f : entry.fields)
            d->addField(f.name, f.type, nullptr);
        // From here the cache holds name as its key, so this path must not delete it.
        cache.put(name, d, true, false);
        return d;
    }
    delete name;
    logError(String(u"requested an unknown Descriptor, returning zero"));
    return nullptr;
}

MGenericDescriptor* PeloxMLC::createDescriptor(const MCHAR* name) { return createMLCDescriptor(new String(name)); }

// Does not return null: an unknown name gives a record without fields, which is why many builders
// check getFieldCount before they set anything by index. The record gets a copy of the descriptor
// because it may outlive this object, whose destructor deletes the cached one.
MGeneric* PeloxMLC::newRecord(const MCHAR* name)
{
    D* d = createDescriptor(name);
    return new MGeneric(d ? copyOf(d) : new D, nullptr, 0);
}

// The components are stored as given, with no range check; opaque blue is 0, 0, 255, 255. The
// caller owns the record until it is set into another one.
MGeneric* PeloxMLC::createColor(int red, int green, int blue, int alpha)
{
    MGeneric* c = newRecord(u"Color");
    if (c->getFieldCount() < 4)
        return c;
    c->setINT(0, red);
    c->setINT(1, green);
    c->setINT(2, blue);
    c->setINT(3, alpha);
    return c;
}

// A null colour gives a null record, which the builders store as it is, so "no colour" travels as
// an empty field and not as black.
MGeneric* PeloxMLC::colorRecord(const Color* colour)
{
    return colour ? createColor(colour->getRed(), colour->getGreen(), colour->getBlue(), colour->getAlpha()) : nullptr;
}

// Longitude comes first, here and in each coordinate pair this class builds.
MGeneric* PeloxMLC::createCoordinate(double longitude, double latitude)
{
    MGeneric* c = newRecord(u"Coordinate");
    c->setDOUBLE(0, longitude);
    c->setDOUBLE(1, latitude);
    return c;
}

// The array is created even for a count of 0, so the field is then present but empty. A null text
// becomes an empty string instead of being skipped, which keeps the positions: "a", null, "b" is
// stored as "a", "", "b".
void PeloxMLC::setStrings(MGeneric* record, int i, const MCHAR* const* texts, int count)
{
    record->setARR(i, new Vector(count > 0 ? count : 1));
    for (int e = 0; e < count; e++)
        record->setARRSTRING(texts[e] ? texts[e] : u"", i, e);
}

// The envelope holds the head in fields 0 to 2, the command's record in field 3 under the
// command's own name, and the id in field 4. An id of 0 means none: the field is then left out of
// the descriptor, so both tests of commandID must stay the same. The record passes to the
// envelope. The id is returned even when no listener was there to take the command.
int PeloxMLC::sendCommand(MGeneric* record, const MCHAR* commandName, int commandID)
{
    D* d = new D;
    d->addField(u"answerCode", D::BYTE, nullptr);
    d->addField(u"empty", D::INT, nullptr);
    d->addField(u"componentName", D::STRING, nullptr);
    d->addField(commandName, D::MGENERIC, nullptr);
    if (commandID != 0)
        d->addField(u"commandID", D::INT, nullptr);
    VLKNamedRecord* envelope = new VLKNamedRecord(String(u"MLC"), d, true);
    envelope->setBYTE(0, 13);
    envelope->setINT(1, 0);
    envelope->setSTRING(2, u"MRC");
    envelope->setMGENERIC(3, record);
    if (commandID != 0)
        envelope->setINT(4, commandID);
    handOver(envelope);
    return commandID;
}

void PeloxMLC::handOver(MGeneric* envelope)
{
    // A record no listener takes is not left behind.
    listenerLock.lock();
    // The lock covers only the look at the list and is released before the listeners are called.
    const bool heard = listeners.size() > 0;
    listenerLock.unlock();
    if (!heard) {
        delete envelope;
        return;
    }
    // The envelope travels as a pointer in the second word and belongs to the receiving side from
    // here on; neither this method nor its callers may touch it afterwards.
    notifyListeners(0, reinterpret_cast<MWORD>(envelope), 0, 0, 0, 0);
}

// Common exit of the command builders. In batch mode the record and its name go into two queues
// that must grow together, since sendBatch pairs them by index. The command id is not queued, so a
// batched command answers 0.
int PeloxMLC::send(MGeneric* record, const MCHAR* commandName, int commandID)
{
    if (!batchMode)
        return sendCommand(record, commandName, commandID);
    commandQueue.addElement(record);
    nameQueue.addElement(new String(commandName));
    return 0;
}

// Packs the queued commands into one envelope in the order they were queued: with two commands,
// they sit in fields 3 and 4 behind the three head fields. Returns the number of commands. An
// empty queue still sends an envelope, with the head alone. batchMode is left as it is.
int PeloxMLC::sendBatch()
{
    MASSERT_MSG(commandQueue.size() == nameQueue.size(), "commandQueue.size() == nameQueue.size()");
    const int n = commandQueue.size();
    D* d = new D;
    d->addField(u"answerCode", D::BYTE, nullptr);
    d->addField(u"empty", D::INT, nullptr);
    d->addField(u"componentName", D::STRING, nullptr);
    for (int i = 0; i < n; i++)
        d->addField(*static_cast<String*>(nameQueue.elementAt(i)), D::MGENERIC, nullptr);
    // The names were needed only to build the descriptor; the records are matched to them by
    // position, so commandQueue must not change between the two loops.
    nameQueue.removeAllElements(true);
    VLKNamedRecord* envelope = new VLKNamedRecord(String(u"MLC"), d, true);
    envelope->setBYTE(0, 13);
    envelope->setINT(1, 0);
    envelope->setSTRING(2, u"MRC");
    for (int i = 0; i < n; i++)
        envelope->setMGENERIC(3 + i, static_cast<MGeneric*>(commandQueue.elementAt(i)));
    // The records now belong to the envelope, so only the pointers are dropped; deleting the
    // elements here would leave the envelope with dangling records.
    commandQueue.removeAllElements(false);
    handOver(envelope);
    return n;
}

// Takes over the vector and its strings and frees both. A null or empty vector sends an empty
// array. Field 1 is a BYTE here, unlike the INT in the command envelopes, so its setter differs
// too. The batch queue is bypassed: this goes out at once.
void PeloxMLC::sendDMEPs(Vector* names, int add)
{
    D* d = new D;
    d->addField(u"answerCode", D::BYTE, nullptr);
    d->addField(u"empty", D::BYTE, nullptr);
    d->addField(u"componentName", D::STRING, nullptr);
    d->addField(u"DMEPs", D::STRING_ARR, nullptr);
    d->addField(u"add", D::INT, nullptr);
    VLKNamedRecord* envelope = new VLKNamedRecord(String(u"MLC"), d, true);
    envelope->setBYTE(0, 13);
    envelope->setBYTE(1, 0);
    envelope->setSTRING(2, u"MRC");
    // The record keeps its strings as its own terminated copies.
    envelope->setARR(3, new Vector(names && names->size() > 0 ? names->size() : 1));
    for (int i = 0; names && i < names->size(); i++)
        envelope->setARRSTRING(*static_cast<String*>(names->elementAt(i)), 3, i);
    if (names)
        names->removeAllElements(true);
    delete names;
    envelope->setINT(4, add);
    handOver(envelope);
}

// Copies the caller's texts into a vector that sendDMEPs frees, so the array passed in stays the
// caller's. A null name becomes an empty string.
void PeloxMLC::setDMEPs(const MCHAR* const* names, int count, int add)
{
    Vector* list = new Vector(count > 0 ? count : 1);
    for (int i = 0; i < count; i++)
        list->addElement(new String(names[i] ? names[i] : u""));
    sendDMEPs(list, add);
}

// This envelope has a single field and none of the usual head, so a receiver cannot read it by the
// positions of a command envelope.
void PeloxMLC::sendCMD()
{
    D* d = new D;
    d->addField(u"CMD", D::UBYTE, nullptr);
    VLKNamedRecord* envelope = new VLKNamedRecord(String(u"MLC"), d, true);
    envelope->setUBYTE(0, 1);
    handOver(envelope);
}

int PeloxMLC::notImplemented()
{
    logError(String(u"NI"));
    return 0;
}

// Corrects the range in place. Afterwards minMPP is at least 0, maxMPP at least 1 and minMPP not
// above maxMPP. The exchange has to come first: 50 and 0 become 0 and 50, whereas testing maxMPP
// beforehand would have replaced its 0 by 1000000.
void PeloxMLC::checkMPP(int& minMPP, int& maxMPP)
{
    // Equal values need no exchange: that case has its own message below.
    if (minMPP > maxMPP) {
        logError(String(u"minMPP should be < maxMPP, values are exchanged"));
        int low = maxMPP;
        maxMPP = minMPP;
        minMPP = low;
    }
    // Only logged, not corrected: 7 and 7 pass unchanged. For 0 and 0 the message appears too, but
    // the last step then widens the range to 0 to 1000000.
    if (minMPP == maxMPP)
        logError(String(u"minMPP == maxMPP, the Location will most likely never be visible"));
    if (minMPP < 0) {
        logError(String(u"minMPP should be positive, value will be set to 0"));
        minMPP = 0;
    }
    if (maxMPP < 1) {
        logError(String(u"maxMPP should be > 0, value will be set to 1000000"));
        maxMPP = 1000000;
    }
}

// The range is corrected before it is stored. Null texts leave their fields unset. The answer is
// commandID, or 0 while batching.
int PeloxMLC::declareLocation(const MCHAR* id, double longitude, double latitude, const MCHAR* logoURL, int symbolID,
                              const MCHAR* description, const MCHAR* url, const MCHAR* targetFrame, int minMPP,
                              int maxMPP, int transparency, int commandID)
{
    checkMPP(minMPP, maxMPP);
    MGeneric* r = newRecord(u"Location");
    if (r->getFieldCount() >= 10) {
        setText(r, 0, id);
        r->setMGENERIC(1, createCoordinate(longitude, latitude));
        setText(r, 2, logoURL);
        r->setINT(3, symbolID);
        setText(r, 4, description);
        setText(r, 5, url);
        setText(r, 6, targetFrame);
        r->setINT(7, minMPP);
        r->setINT(8, maxMPP);
        r->setINT(9, transparency);
    }
    return send(r, u"DeclarePeloxLocation", commandID);
}

// Sends only the properties whose bit is set in mask, applied to all the ids given. The descriptor
// is built for the call, so a property has no fixed index: with the first and third bits set, the
// fields are MapObjectID, Coordinate and SymbolID at 0, 1 and 2. Arguments whose bit is clear are
// ignored, apart from the range check.
int PeloxMLC::updateLocations(const MCHAR* const* ids, int count, double longitude, double latitude,
                              const MCHAR* logoURL, int symbolID, const MCHAR* description, const MCHAR* url,
                              const MCHAR* targetFrame, int minMPP, int maxMPP, int transparency, int mask,
                              int commandID)
{
    // A 0 in either bound skips the check, so the values go as given. Otherwise 200 with a maxMPP
    // of 0 would be exchanged, and an update of one bound alone would send the other one's value.
    if (minMPP != 0 && maxMPP != 0)
        checkMPP(minMPP, maxMPP);
    D* d = new D;
    d->addField(u"MapObjectID", D::STRING_ARR, nullptr);
    // The row number is the bit number: the constants in the switch below have to follow this
    // order, or a value would be set into a field of another type.
    static const FieldSpec chosen[] = {{u"Coordinate", R}, {u"LogoURL", S}, {u"SymbolID", I},
                                       {u"Description", S}, {u"URL", S}, {u"TargetFrame", S},
                                       {u"MinMPP", I}, {u"MaxMPP", I}, {u"Transparency", I}};
    for (int bit = 0; bit < 9; bit++) {
        if (mask & (1 << bit))
            d->addField(chosen[bit].name, chosen[bit].type, nullptr);
    }
    MGeneric* r = new MGeneric(d, nullptr, 0);
    setStrings(r, 0, ids, count);
    // Field 0 holds the ids. The index moves on only for chosen bits, in the same order in which
    // the descriptor was built.
    int i = 1;
    for (int bit = 0; bit < 9; bit++) {
        if (!(mask & (1 << bit)))
            continue;
        switch (1 << bit) {
        case COORDINATE:
            r->setMGENERIC(i, createCoordinate(longitude, latitude));
            break;
        case LOGO_URL:
            setText(r, i, logoURL);
            break;
        case SYMBOL_ID:
            r->setINT(i, symbolID);
            break;
        case DESCRIPTION:
            setText(r, i, description);
            break;
        case URL:
            setText(r, i, url);
            break;
        case TARGET_FRAME:
            setText(r, i, targetFrame);
            break;
        case MIN_MPP:
            r->setINT(i, minMPP);
            break;
        case MAX_MPP:
            r->setINT(i, maxMPP);
            break;
        default:
            r->setINT(i, transparency);
            break;
        }
        i++;
    }
    return send(r, u"UpdatePeloxLocation", commandID);
}

int PeloxMLC::declareLabel(const MCHAR* id, double longitude, double latitude, const MCHAR* const* texts, int count,
                           const Color* inscriptionColour, const Color* backgroundColour, const Color* frameColour,
                           int xOffset, int yOffset, int horizontal, int vertical, int commandID)
{
    MGeneric* r = newRecord(u"Label");
    if (r->getFieldCount() >= 9) {
        setText(r, 0, id);
        r->setMGENERIC(1, createCoordinate(longitude, latitude));
        setStrings(r, 2, texts, count);
        r->setMGENERIC(3, colorRecord(inscriptionColour));
        r->setMGENERIC(4, colorRecord(backgroundColour));
        r->setMGENERIC(5, colorRecord(frameColour));
        r->setINT(6, xOffset);
        r->setINT(7, yOffset);
        // The comma belongs to the vertical part: 1 and 2 give "WEST,SOUTH", 0 and 1 give
        // ",NORTH", and two other values give an empty anchor. A reader must therefore expect an
        // empty part before the comma.
        String anchor(horizontal == 1 ? u"WEST" : horizontal == 2 ? u"EAST" : u"");
        anchor.append(vertical == 1 ? u",NORTH" : vertical == 2 ? u",SOUTH" : u"");
        r->setSTRING(8, anchor);
    }
    return send(r, u"DeclarePeloxLabel", commandID);
}

// The MPP range goes out as given, without the correction declareLocation makes. Null colours
// travel as empty fields.
int PeloxMLC::declareOval(const MCHAR* id, double longitude, double latitude, int width, int height,
                          const Color* fillColour, const Color* borderColour, const MCHAR* description, int minMPP,
                          int maxMPP, int commandID)
{
    MGeneric* r = newRecord(u"Oval");
    if (r->getFieldCount() >= 9) {
        setText(r, 0, id);
        r->setMGENERIC(1, createCoordinate(longitude, latitude));
        r->setINT(2, width);
        r->setINT(3, height);
        r->setMGENERIC(4, colorRecord(fillColour));
        r->setMGENERIC(5, colorRecord(borderColour));
        setText(r, 6, description);
        r->setINT(7, minMPP);
        r->setINT(8, maxMPP);
    }
    return send(r, u"DeclarePeloxOval", commandID);
}

namespace {

// "Polyline" and "Polygon" share their layout: id, points, description, range, colour, two empty rule arrays.
void fillLine(PeloxMLC& mlc, MGeneric* r, const MCHAR* id, const double* longitudes, const double* latitudes,
              int count, MGeneric* colour, const MCHAR* description, int minMPP, int maxMPP)
{
    // The colour was handed over by the caller, so it is freed here when there is no field to put
    // it in.
    if (r->getFieldCount() < 8) {
        delete colour;
        return;
    }
    setText(r, 0, id);
    // The descriptor from createDescriptor belongs to the cache, so the points record gets its own
    // copy.
    MGeneric* points = new MGeneric(copyOf(mlc.createDescriptor(u"Coordinates")), nullptr, 0);
    points->setARR(0, new Vector(count > 0 ? count : 1));
    points->setARR(1, new Vector(count > 0 ? count : 1));
    for (int i = 0; i < count; i++) {
        // The array setters take the value first, then the field, then the index. Point i is
        // longitudes[i] with latitudes[i], so both arrays need at least count entries.
        points->setARRDOUBLE(longitudes[i], 0, i);
        points->setARRDOUBLE(latitudes[i], 1, i);
    }
    r->setMGENERIC(1, points);
    setText(r, 2, description);
    r->setINT(3, minMPP);
    r->setINT(4, maxMPP);
    r->setMGENERIC(5, colour);
    r->setARR(6, new Vector(1));
    r->setARR(7, new Vector(1));
}

}  // namespace

int PeloxMLC::declarePolyline(const MCHAR* id, const double* longitudes, const double* latitudes, int count,
                              const Color* colour, const MCHAR* description, int minMPP, int maxMPP, int commandID)
{
    MGeneric* r = newRecord(u"Polyline");
    fillLine(*this, r, id, longitudes, latitudes, count, colorRecord(colour), description, minMPP, maxMPP);
    return send(r, u"DeclarePeloxPolyline", commandID);
}

// The fill colour lands in field 5, where a polyline has its line colour. The points are sent as
// given; no closing point is added.
int PeloxMLC::declarePolygon(const MCHAR* id, const double* longitudes, const double* latitudes, int count,
                             const Color* fillColour, const MCHAR* description, int minMPP, int maxMPP, int commandID)
{
    MGeneric* r = newRecord(u"Polygon");
    fillLine(*this, r, id, longitudes, latitudes, count, colorRecord(fillColour), description, minMPP, maxMPP);
    return send(r, u"DeclarePeloxPolygon", commandID);
}

// Reduces the points to their bounding box and sends its two corners, lowest first: (8, 50), (10,
// 48) and (9, 51) become (8, 48) and (10, 51). A single point gives two equal corners. With a
// count of 0 the clipping and the corners stay unset and the view is described by the object ids
// alone. Home and current view share one record layout and differ in the command name.
int PeloxMLC::setView(int minimumWidth, double viewPercentage, const double* longitudes, const double* latitudes,
                      int count, const MCHAR* const* ids, int idCount, bool home, int commandID)
{
    MGeneric* r = newRecord(u"SetMapView");
    if (r->getFieldCount() >= 3 && count != 0) {
        // The start values lie far outside any longitude or latitude in degrees, so the first
        // point replaces all four.
        double minLon = 1000000000, minLat = 1000000000, maxLon = -1000000000, maxLat = -1000000000;
        for (int i = 0; i < count; i++) {
            minLon = longitudes[i] < minLon ? longitudes[i] : minLon;
            maxLon = longitudes[i] > maxLon ? longitudes[i] : maxLon;
            minLat = latitudes[i] < minLat ? latitudes[i] : minLat;
            maxLat = latitudes[i] > maxLat ? latitudes[i] : maxLat;
        }
        MGeneric* clipping = newRecord(u"minWidthViewPerc");
        if (clipping->getFieldCount() >= 2) {
            clipping->setINT(0, minimumWidth);
            clipping->setDOUBLE(1, viewPercentage);
        }
        r->setMGENERIC(0, clipping);
        r->setARR(1, new Vector(2));
        r->setARRMGENERIC(createCoordinate(minLon, minLat), 1, 0);
        r->setARRMGENERIC(createCoordinate(maxLon, maxLat), 1, 1);
    }
    if (r->getFieldCount() >= 3 && idCount > 0)
        setStrings(r, 2, ids, idCount);
    return send(r, home ? u"SetHomeView" : u"SetMapView", commandID);
}

int PeloxMLC::setMapView(int minimumWidth, double viewPercentage, const double* longitudes, const double* latitudes,
                         int count, const MCHAR* const* ids, int idCount, int commandID)
{
    return setView(minimumWidth, viewPercentage, longitudes, latitudes, count, ids, idCount, false, commandID);
}

// A home view is described by points alone; no object ids are passed on.
int PeloxMLC::setHomeView(int minimumWidth, double viewPercentage, const double* longitudes, const double* latitudes,
                          int count, int commandID)
{
    return setView(minimumWidth, viewPercentage, longitudes, latitudes, count, nullptr, 0, true, commandID);
}

// With a count of 0 or less the command is still sent, its id array left unset.
int PeloxMLC::removeMapObject(const MCHAR* const* ids, int count, int commandID)
{
    MGeneric* r = newRecord(u"RemoveMapObject");
    if (r->getFieldCount() >= 1 && count > 0)
        setStrings(r, 0, ids, count);
    return send(r, u"RemoveMapObject", commandID);
}

namespace {

// Null for an unknown control; both callers then log it and send nothing. The names are literals,
// so the pointer stays valid.
const MCHAR* controlName(int control)
{
    switch (control) {
    case PeloxMLC::ENABLE:
        return u"ENABLE";
    case PeloxMLC::DISABLE:
        return u"DISABLE";
    case PeloxMLC::SHOW:
        return u"SHOW";
    case PeloxMLC::HIDE:
        return u"HIDE";
    default:
        return nullptr;
    }
}

bool given(const Vector* v) { return v && v->size() > 0; }

// Null when there is nothing to copy, which given() treats like an empty list, so the matching
// field is left out. The caller owns the vector and its strings.
Vector* stringVector(const MCHAR* const* texts, int count)
{
    if (!texts || count <= 0)
        return nullptr;
    Vector* v = new Vector(count);
    for (int i = 0; i < count; i++)
        v->addElement(new String(texts[i] ? texts[i] : u""));
    return v;
}

}  // namespace

// The record has a field only for each list that is not empty: with layers and groups but no
// objects, LayerIDs is field 1 and GroupIDs field 2. The receiver has to go by the names. The
// lists are read and stay the caller's. An unknown control answers 0 without sending.
int PeloxMLC::controlMapObjects(int control, const Vector* ids, const Vector* layerIDs, const Vector* groupIDs,
                                int commandID)
{
    const MCHAR* name = controlName(control);
    if (!name) {
        logError(String(u"illegal command in controlMapObjects :") + control);
        return 0;
    }
    D* d = new D;
    d->addField(u"command", D::STRING, nullptr);
    const Vector* lists[3] = {ids, layerIDs, groupIDs};
    const MCHAR* names[3] = {u"MapObjectIDs", u"LayerIDs", u"GroupIDs"};
    for (int k = 0; k < 3; k++) {
        if (given(lists[k]))
            d->addField(names[k], D::STRING_ARR, nullptr);
    }
    MGeneric* r = new MGeneric(d, nullptr, 0);
    r->setSTRING(0, name);
    // Counts the fields really present, so this loop must skip lists by the same test as the one
    // that built the descriptor.
    int i = 1;
    for (const Vector* list : lists) {
        if (!given(list))
            continue;
        for (int e = 0; e < list->size(); e++)
            r->setARRSTRING(*static_cast<String*>(list->elementAt(e)), i, e);
        i++;
    }
    return send(r, u"ControlMapObject", commandID);
}

// Wraps the arrays in temporary vectors for the overload above. They can be freed right after the
// call, even while batching, because the record keeps its own copies of the strings.
int PeloxMLC::controlMapObjects(int control, const MCHAR* const* ids, int idCount, const MCHAR* const* layerIDs,
                                int layerCount, const MCHAR* const* groupIDs, int groupCount, int commandID)
{
    Vector* lists[3] = {stringVector(ids, idCount), stringVector(layerIDs, layerCount),
                        stringVector(groupIDs, groupCount)};
    int answer = controlMapObjects(control, lists[0], lists[1], lists[2], commandID);
    for (Vector* list : lists) {
        if (list)
            list->removeAllElements(true);
        delete list;
    }
    return answer;
}

// Without layers nothing is sent and 0 is returned, before the control is even looked at, so a
// wrong control is not logged then.
int PeloxMLC::controlLayers(int control, const MCHAR* const* layerIDs, int count, bool peloxLayers, int commandID)
{
    if (count < 1)
        return 0;
    const MCHAR* name = controlName(control);
    if (!name) {
        logError(String(u"illegal command in controlMapObjects"));
        return 0;
    }
    MGeneric* r = newRecord(u"ControlLayer");
    if (r->getFieldCount() >= 3) {
        r->setSTRING(0, name);
        setStrings(r, 1, layerIDs, count);
        r->setINT(2, peloxLayers ? 1 : 0);
    }
    return send(r, u"ControlLayer", commandID);
}

// Takes over command: it becomes field 2, or is deleted when the record has no place for it. These
// modifications carry no command id, so the answer is 0.
int PeloxMLC::modifyPeloxLocation(const MCHAR* commandName, const MCHAR* id, MGeneric* command)
{
    MGeneric* r = newRecord(u"ModifyPeloxLocation");
    if (r->getFieldCount() < 3) {
        delete command;
        return send(r, u"ModifyPeloxLocation", 0);
    }
    setText(r, 0, commandName);
    setText(r, 1, id);
    r->setMGENERIC(2, command);
    return send(r, u"ModifyPeloxLocation", 0);
}

// Empties pendingDetails into the rule's array field. A detail is accepted when its descriptor has
// the shape of detailName and then belongs to the rule; the others are logged and deleted.
// Accepted ones are packed without gaps: stroke, fill, stroke with StrokeDetail wanted fills slots
// 0 and 1.
void PeloxMLC::takeDetails(MGeneric* rule, int field, const MCHAR* detailName, const char* wrongType)
{
    const D* wanted = createDescriptor(detailName);
    int used = 0;
    if (rule->getFieldCount() > field)
        rule->setARR(field, new Vector(pendingDetails.size() > 0 ? pendingDetails.size() : 1));
    for (int i = 0; i < pendingDetails.size(); i++) {
        MGeneric* detail = static_cast<MGeneric*>(pendingDetails.elementAt(i));
        if (rule->getFieldCount() > field && sameShape(detail->getDescriptor(), wanted)) {
            rule->setARRMGENERIC(detail, field, used++);
            continue;
        }
        logError(String(wrongType));
        delete detail;
    }
    // Each detail was either moved into the rule or deleted above, so only the pointers are
    // dropped.
    pendingDetails.removeAllElements(false);
}

// Details are collected into a PaintRule, which goes into the modification for its kind, which
// goes into a ModifyPeloxLocation command. kind indexes both tables, so STROKE, FILL and ICON must
// keep their order. An unknown kind returns before the details are taken, so they stay pending for
// the next rule.
void PeloxMLC::modifyPaintRule(int kind, const MCHAR* id, int index, const MCHAR* drawPhase, int maxMPP)
{
    static const MCHAR* const records[3] = {u"ModifyStrokePaintRule", u"ModifyFillPaintRule", u"ModifyIconPaintRule"};
    static const MCHAR* const details[3] = {u"StrokeDetail", u"FillDetail", u"IconDetail"};
    if (kind < STROKE || kind > ICON) {
        logError(String(u"unknown paintrule type"));
        return;
    }
    MGeneric* rule = newRecord(u"PaintRule");
    takeDetails(rule, 2, details[kind], "ignoring detail, because it has the wrong type");
    if (rule->getFieldCount() >= 3) {
        setText(rule, 0, drawPhase);
        rule->setINT(1, maxMPP);
    }
    // The modification owns the rule once it is set; without a place for it, the rule and the
    // details inside it are freed here.
    MGeneric* modification = newRecord(records[kind]);
    if (modification->getFieldCount() >= 3) {
        modification->setINT(0, index);
        modification->setSTRING(1, u"ADD");
        modification->setMGENERIC(2, rule);
    } else {
        delete rule;
    }
    modifyPeloxLocation(u"ModifyPaintRules", id, modification);
}

void PeloxMLC::modifyStrokePaintRule(const MCHAR* id, int index, const MCHAR* drawPhase, int maxMPP)
{
    modifyPaintRule(STROKE, id, index, drawPhase, maxMPP);
}

void PeloxMLC::modifyFillPaintRule(const MCHAR* id, int index, const MCHAR* drawPhase, int maxMPP)
{
    modifyPaintRule(FILL, id, index, drawPhase, maxMPP);
}

void PeloxMLC::modifyIconPaintRule(const MCHAR* id, int index, const MCHAR* drawPhase, int maxMPP)
{
    modifyPaintRule(ICON, id, index, drawPhase, maxMPP);
}

// Works like modifyPaintRule but expects AnimationStep records in the same pending list. Stroke,
// fill or icon details still waiting there are dropped by this call, so the steps of one rule
// should be added directly before it.
void PeloxMLC::modifyAnimationPaintRule(const MCHAR* id, int index, int minMPP, int symbolID, const MCHAR* logoURL,
                                        double minScaleFactor, double maxScaleFactor)
{
    MGeneric* rule = newRecord(u"AnimationPaintrule");
    takeDetails(rule, 5, u"AnimationStep", "ignoring step, because it has the wrong type");
    if (rule->getFieldCount() >= 6) {
        rule->setINT(0, minMPP);
        setText(rule, 1, logoURL);
        rule->setINT(2, symbolID);
        rule->setDOUBLE(3, minScaleFactor);
        rule->setDOUBLE(4, maxScaleFactor);
    }
    MGeneric* modification = newRecord(u"ModifyMRCLocationPaintRule");
    if (modification->getFieldCount() >= 3) {
        modification->setINT(0, index);
        modification->setSTRING(1, u"ADD");
        modification->setMGENERIC(2, rule);
    } else {
        delete rule;
    }
    modifyPeloxLocation(u"ModifyPaintRules", id, modification);
}

// Sends nothing itself: the detail waits in pendingDetails, in the order added, until the next
// paint rule call takes the whole list. Add all details of a rule first, then call
// modifyStrokePaintRule once.
void PeloxMLC::addStrokeDetail(int minMPP, int width, const Color* colour, int offset)
{
    MGeneric* d = newRecord(u"StrokeDetail");
    d->setINT(0, minMPP);
    d->setINT(1, width);
    d->setMGENERIC(2, colorRecord(colour));
    d->setINT(3, offset);
    pendingDetails.addElement(d);
}

// Waits for modifyFillPaintRule; a call for another kind of rule would discard it as the wrong
// type.
void PeloxMLC::addFillDetail(int minMPP, const Color* colour)
{
    MGeneric* d = newRecord(u"FillDetail");
    d->setINT(0, minMPP);
    d->setMGENERIC(1, colorRecord(colour));
    pendingDetails.addElement(d);
}

// A null logoURL leaves field 3 unset; the symbol id is sent either way.
void PeloxMLC::addIconDetail(int minMPP, int width, int symbolID, const MCHAR* logoURL, int distance, int offset)
{
    MGeneric* d = newRecord(u"IconDetail");
    d->setINT(0, minMPP);
    d->setINT(1, width);
    d->setINT(2, symbolID);
    setText(d, 3, logoURL);
    d->setINT(4, distance);
    d->setINT(5, offset);
    pendingDetails.addElement(d);
}

// The record has the logo before the symbol, the reverse of the parameters. The steps keep the
// order in which they were added, and modifyAnimationPaintRule collects them.
void PeloxMLC::addAnimationStep(int symbolID, const MCHAR* logoURL, int duration)
{
    MGeneric* d = newRecord(u"AnimationStep");
    setText(d, 0, logoURL);
    d->setINT(1, symbolID);
    d->setINT(2, duration);
    pendingDetails.addElement(d);
}
