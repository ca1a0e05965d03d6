// The map widget that brings raster tiles into a map panel: it holds the tile modules, switches between the three
// tiling modes (off, tiles under the vector map, tiles only), runs the trigger "TilesComponentTrigger" that
// repaints, trims memory and follows the view once a second, and asks the map service once where the tile server
// is, turning the answer into the base URLs of every tile request.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "maplet/ObjectPainter.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mtiles/30/TileBaseUrls.h"
#include "mutil/Listener.h"
#include "mutil/TriggerClient.h"
#include "mwtmaplet/MapletComponent.h"

class MapCanvas;
class MapTransform;
class MGeneric;
class Request;
class TileMemoryMonitor;
class TileModule;
class Trigger;

// Threads: modes, visibility and skin set-up on the UI thread; firings on the component's own trigger thread;
// canvas notifications on the render thread and the provider's answer on the session's dispatch thread. The flags
// are atomic; the update lock is held while the modules update, the repaint lock guards the repaint request and
// its time (order: update lock, then repaint lock). The session lock guards the session data and the hosts, which the
// UI thread sets and the answer reads; nothing else is taken while it is held.
class TilesComponent : public MapletComponent, public Listener, public ObjectPainter, public TriggerClient {
public:
    static constexpr int MODE_OFF = 0;
    static constexpr int MODE_UNDER = 1;
    static constexpr int MODE_TILES_ONLY = 2;
    static constexpr int PERIOD_MS = 1000;
    // Repaints are more than this far apart, view updates at least UPDATE_GAP_MS.
    static constexpr int REPAINT_GAP_MS = 1000;
    static constexpr int UPDATE_GAP_MS = 2000;
    // Share of the memory cache's limit a trim aims at.
    static constexpr double TRIM_FRACTION = 0.7;

    TilesComponent();
    // Leaves the canvas and the trigger, withdraws the provider request, disables and deletes the modules.
    ~TilesComponent() override;
    TilesComponent(const TilesComponent&) = delete;
    TilesComponent& operator=(const TilesComponent&) = delete;

    bool instanceof(int classId) const override;

    // Map context; the settings "peloxagentid", "mid", "sid", "memcachesize", and those of the tile hosts; the
    // memory monitor.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Each module's layer leaves the canvas and, when visible, comes back; the component listens to the canvas
    // while visible.
    void setVisible(bool visible) override;

    void setSessionData(const String& mid, const String& sid, const String& host, const String& agent);
    // With MID, SID, host and agent set, makes the tile service and initialises every module.
    void initTileService();

    int getTilingMode() const { return tilingMode.load(); }
    void setTilingMode(int mode);
    bool isVectorMapShown() const { return vectorMapShown.load(); }
    void setVectorMapShown(bool shown);
    void toggleVectorMapShown();

    // Listener face: canvas views and the provider's answer.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Object painter face: the component takes no input.
    int handleObjectEvent(VLKObject* object, int eventId, int x, int y, bool rightButton, int clickCount,
                          int modifiers) override;
    int handleKeyEvent(VLKObject* object, int eventId, int key, int modifiers) override;
    int getInterval() override { return PERIOD_MS; }
    void onTrigger() override;

    // Asks the service once for the tile server (only with a protocol client).
    void requestImageProvider();
    // The provider's answer (once, for "getImageProvider" only): base URLs for every module, then a forced update.
    void onProviderAnswer(const String& method, MGeneric* result);
    // With force, or when the view changed: the modules follow the canvas's view.
    void updateTiles(bool force);

    // Called by the modules.
    TileMemoryMonitor* getMemoryMonitor() const { return memoryMonitor; }
    void setViewChanged() { viewChanged = true; }
    void requestRepaint();
    bool isViewChanged() const { return viewChanged.load(); }
    bool isRepaintRequested();

    // A flat, north-up view drawn in one band (or no view at all).
    static bool isSupportedView(MapTransform* view);

    // Settings read at skin set-up.
    const String& getAgent() const { return agent; }
    const String& getMid() const { return mid; }
    const String& getSid() const { return sid; }
    const TileBaseUrls::Hosts& getHosts() const { return hosts; }
    int moduleCount() const { return static_cast<int>(modules.size()); }
    TileModule* moduleAt(int i) const { return modules[i]; }
    Trigger* getTrigger() const { return trigger; }
    bool isProviderAnswered() const { return providerAnswered.load(); }
    // The canvas this component draws on (the maplet's).
    MapCanvas* getCanvas() const { return canvas; }

private:
    void enableLayers(bool on, int level);
    // A setting through the application, or fallback.
    String parameter(const char16_t* key, const char16_t* fallback);
    // A number setting through the application (AppContext::getIntParameter), or fallback.
    int intParameter(const char16_t* key, int fallback);
    void repaintCanvas();
    // Takes the request out of the session and drops it.
    void withdraw(Request* request);
    // The provider call's notification, under providerLock.
    int handleProviderAnswer(ListenerSupport* source, MWORD result);

    TileMemoryMonitor* memoryMonitor = nullptr;
    std::atomic<bool> vectorMapShown{true};
    Mutex updateLock;
    Mutex repaintLock;
    Mutex sessionLock;
    // Held while the provider call's answer is handled: once the handling has taken the call from providerRequest,
    // the component's deletion no longer finds it to withdraw, and waits for this lock instead.
    Mutex providerLock;
    MWTComponent* parentComponent = nullptr;
    String sid;
    String mid;
    String agent;
    String host;
    TileBaseUrls::Hosts hosts;
    std::vector<TileModule*> modules;
    // The provider's base URLs once answered (under the update lock).
    String** baseUrls = nullptr;
    bool repaintRequested = false;
    std::atomic<bool> viewChanged{true};
    int64_t lastRepaint = -1;
    std::atomic<int64_t> lastViewUpdate{-1};
    std::atomic<int> requestCounter{0};
    std::atomic<bool> providerAnswered{false};
    std::atomic<bool> providerRequested{false};
    std::atomic<int> tilingMode{MODE_OFF};
    int tickInterval = 1;
    int tickCounter = 0;
    Trigger* trigger = nullptr;
    std::atomic<bool> shuttingDown{false};
    MapCanvas* canvas = nullptr;
    // The provider request while it is out.
    std::atomic<Request*> providerRequest{nullptr};
    bool listening = false;
};
