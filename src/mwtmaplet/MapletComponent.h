// The base of every map widget: a skin widget that knows its map context (application, session holder, owning map
// panel and maplet), taken from the nearest map widget above it while its skin is set up.
#pragma once

#include "mwt/MWTComponent.h"

class AppContext;
class MapTransform;
class Maplet;
class SessionHolder;

class MapletComponent : public MWTComponent {
public:
    // No map context until initSkin runs inside a map panel's tree.
    MapletComponent();
    ~MapletComponent() override;
    bool instanceof(int classId) const override;

    // Copies the context of the nearest map widget among parent and its ancestors (kept when there is none, or
    // when that widget has no panel itself), then sets up the skin.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A copy of the canvas's current view, owned by the caller; null without maplet or view.
    MapTransform* getMapView();
    // Hands view to the canvas (which takes it over; deleted here without maplet) to move or animate to it.
    void setMapView(MapTransform* view);

    // Not owned.
    AppContext* application = nullptr;
    // Not owned (the map panel owns it).
    SessionHolder* sessionHolder = nullptr;
    // The owning map panel; a panel points to itself.
    MapletComponent* panel = nullptr;
    // Not owned.
    Maplet* maplet = nullptr;
};
