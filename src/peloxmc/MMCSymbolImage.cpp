// The symbol icon of a found place: one cell of a symbol strip that the application loads from its resources.
#include "peloxmc/MMCSymbolImage.h"

#include "maplet/Maplet.h"
#include "mbase/Integer.h"
#include "mutil/MImageLib.h"
#include "mwt/AppContext.h"
#include "mwt/MWTComponent.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "mwtmaplet/MapletComponent.h"
#include "peloxmc/MMCSymbolImageLib.h"

namespace {

// The application parameter under key, else fallback.
String parameter(SkinRP* owner, const MCHAR* key, const MCHAR* fallback) {
    const String defaultValue(fallback);
    const String* value = owner && owner->appContext ? owner->appContext->getParameter(String(key), &defaultValue)
                                                     : &defaultValue;
    return value ? *value : defaultValue;
}

// The maplet of the map panel at the root of owner's widget tree, or null.
Maplet* rootMaplet(SkinRP* owner) {
    if (!owner || !owner->root || !owner->root->instanceof(OID_MAPLETCOMPONENT)) return nullptr;
    return static_cast<MapletComponent*>(owner->root)->maplet;
}

}  // namespace

MMCSymbolImage::~MMCSymbolImage() { delete wrapper; }

void MMCSymbolImage::attachTo(MWTComponent* widget) {
    Skin* skin = widget ? widget->skin : nullptr;
    // One stand-in serves every item of a skin.
    if (wrapper || !skin || !skin->image || skin->image->instanceof(OID_MMCSYMBOLIMAGELIB)) return;
    wrapper = new MMCSymbolImageLib(&skin->image, this);
}

bool MMCSymbolImage::instanceof(int classId) const {
    return classId == OID_MMCSYMBOLIMAGE || Rectangle::instanceof(classId);
}

void MMCSymbolImage::init(SkinRP* owner, int symbol) {
    this->owner = owner;
    if (symbol >= 0) this->symbol = static_cast<int16_t>(symbol);
    // A strip held for an earlier number is not this one's.
    image = nullptr;
    resourceName.clear();
    // A negative number has no cell in any strip: no name, so nothing is asked for and nothing is shown.
    if (this->symbol >= 0) {
        resourceName.append(parameter(owner, u"res", u"resUnified"));
        resourceName.append(u'\\');
        resourceName.append(parameter(owner, u"psym", u"symNT"));
        Integer::appendTo(resourceName, this->symbol / CELLS);
    }
    load();
}

MImageLib* MMCSymbolImage::getImage() {
    if (!image) load();
    return image;
}

Maplet* MMCSymbolImage::resourceMaplet() const { return rootMaplet(owner); }

void MMCSymbolImage::load() {
    // A negative number names no cell of any strip.
    if (symbol < 0 || resourceName.length() <= 5) return;
    Maplet* maplet = rootMaplet(owner);
    if (!maplet) return;
    MImageLib* strip = maplet->getResourceImage(resourceName, nullptr, false, 0, CELLS);
    if (!strip) return;
    image = strip;
    const int cell = symbol % CELLS;
    setBounds(cell * strip->cellWidth, 0, strip->getContentSize(cell, false), strip->getContentSize(cell, true));
}
