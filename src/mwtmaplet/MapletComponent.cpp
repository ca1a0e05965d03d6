// The base of every map widget: a skin widget that knows its map context (application, session holder, owning map
// panel and maplet), taken from the nearest map widget above it while its skin is set up.
#include "mwtmaplet/MapletComponent.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "maplet/Maplet.h"
#include "maplet/ViewAnimator.h"
#include "mwtmaplet/MapWidgetClassIds.h"

MapletComponent::MapletComponent() = default;

MapletComponent::~MapletComponent()
{
    sessionHolder = nullptr;
    panel = nullptr;
}

bool MapletComponent::instanceof(int classId) const
{
    return classId == OID_MAPLETCOMPONENT || MWTComponent::instanceof(classId);
}

void MapletComponent::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent* above = newParent;
    while (above && !above->instanceof(OID_MAPLETCOMPONENT))
        above = above->parent;
    // A map widget above that is itself outside a panel has no context to give.
    MapletComponent* owner = above ? static_cast<MapletComponent*>(above)->panel : nullptr;
    if (owner) {
        panel = owner;
        sessionHolder = owner->sessionHolder;
        maplet = owner->maplet;
        application = owner->application;
    }
    MWTComponent::initSkin(newParent, skinName);
}

MapTransform* MapletComponent::getMapView()
{
    if (!maplet || !maplet->canvas)
        return nullptr;
    return maplet->canvas->getMapView();
}

void MapletComponent::setMapView(MapTransform* view)
{
    if (!maplet || !maplet->canvas) {
        delete view;
        return;
    }
    maplet->canvas->setMapView(view, maplet->animator, nullptr);
}
