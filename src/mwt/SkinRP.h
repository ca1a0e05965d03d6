// The root skin panel: the one toolkit panel that carries a tree of skin-driven widgets. It paints the tree through a
// back buffer, turns the toolkit's events into widget events, keeps the focus owner and the pointer position, shows
// tooltips, drives sliding widgets, caches the widgets' fonts and runs the "SkinRP" thread for posted events.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "mawt/Panel.h"
#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Thread.h"
#include "mutil/MsgPipe.h"
#include "mutil/UITriggerClient.h"

class AppContext;
class Font;
class FontMetrics;
class Frame;
class Graphics;
class Image;
class MWTComponent;
class ToolTipPanel;

class SkinRP : public Panel, public Thread, public UITriggerClient {
public:
    // Commands of the event pipe.
    enum { CMD_STOP_LOOP = 0, CMD_EVENT = 1, CMD_CLOSE = -1 };
    // Toolkit key codes of the soft keys and the keys mapped onto them.
    enum {
        KEY_MENU_FIRST = 1103,
        KEY_MENU_SECOND = 1104,
        KEY_F1 = 1008,
        KEY_F2 = 1009,
        KEY_ACTION = 167,
        KEY_SOFT1 = 164,
        KEY_SOFT2 = 165,
    };

    // An event handed to the "SkinRP" thread by MWTComponent::postEvent.
    struct PostedEvent {
        MWTComponent* target;
        int id;
        MWTComponent* source;
        int x;
        int y;
        bool flag;
        Object* arg;
        Event* event;
        // The panel that keeps the record among the waiting ones.
        SkinRP* panel;
    };

    // What the "SkinRP" thread uses: it stays with a thread that the destructor had to leave.
    struct Shared {
        // Records still waiting go with it.
        ~Shared();
        MsgPipe eventPipe;
        std::mutex postedLock;
        std::unordered_set<PostedEvent*> waitingPosts;
        // The widget whose event the thread is handling, taken with its record under postedLock, and the thread.
        const MWTComponent* handling = nullptr;
        std::thread::id handlingThread;
        std::condition_variable handled;
    };
    // The longest the destructor waits for the thread; one held longer by a handler is left running (logged).
    static constexpr int STOP_WAIT_MS = 5000;

    // Registers the widget factory with appContext (making it when the package has none) and the panel with the
    // application's trigger.
    explicit SkinRP(AppContext* appContext);
    // Stops the thread, gives back the trigger registration, the buffers, the caches and the widget factory. A
    // thread held beyond STOP_WAIT_MS goes on alone with the shared part and ends at its next step.
    ~SkinRP() override;
    bool instanceof(int classId) const override;

    // Under the lock: the widget becomes the root of this panel and sets up its skin.
    void setRoot(MWTComponent* widget);
    // The application trigger's lock, then the panel's own; every change of the widget tree holds both.
    void lock();
    // Both locks when no other thread holds either; false at once (holding neither) otherwise.
    bool tryLock();
    void unlock();

    void setBounds(int x, int y, int w, int h) override;
    // An embedded toolkit component that took the focus gives it to the widget that owns it.
    void setFocusOwner(Component* component) override;
    // Tab in an embedded toolkit component travels on in the widget tree, which takes the toolkit focus with it.
    bool focusNext(Component* from) override;
    bool focusPrevious(Component* from) override;
    void update(Graphics& g) override;
    bool handleEvent(Event& event) override;
    // Cached; the cache keeps them.
    FontMetrics* getFontMetrics(const Font& font) override;
    virtual Font* getFont(const String& name, int style, int size);
    virtual void releaseFont(Font* font);
    virtual void releaseFontMetrics(FontMetrics* metrics);

    void run() override;
    void requestStop() override;
    int getInterval() override;
    // UI thread, with the application trigger's lock held.
    void onTrigger() override;

    // Pushes a posted event for the "SkinRP" thread; answers the push result.
    int pushEvent(PostedEvent* posted);
    // Posted records wait in the event pipe or in the UI thread's queue. A record is kept among the waiting ones
    // from its post until it arrives; a widget that is deleted takes the records that would be handed to it out,
    // so that they arrive as nothing. Any thread.
    void keepPosted(PostedEvent* posted);
    // Takes the record out of the waiting ones: false when its widget went meanwhile (then it is not delivered).
    bool claimPosted(PostedEvent* posted);
    // The records waiting for widget are delivered to nobody.
    void forgetPosted(const MWTComponent* widget);
    // Waits, at most ms, until the "SkinRP" thread handles no event for widget (at once on that thread itself);
    // false when one still runs. The caller holds no lock that the handler may take.
    bool awaitHandled(const MWTComponent* widget, int ms);
    // The tooltip window (a toolkit child of this panel).
    ToolTipPanel* getToolTip() const { return tooltip; }

    AppContext* appContext;
    Image* backBuffer = nullptr;
    Graphics* bufferGraphics = nullptr;
    Frame* frame = nullptr;
    MWTComponent* focusOwner = nullptr;
    MWTComponent* root = nullptr;
    int lastX = -1;
    int lastY = -1;
    String skinFolder;
    String defaultPackage;
    int tooltipDelay = 600;
    std::shared_ptr<Shared> shared;
    MsgPipe& eventPipe;
    ToolTipPanel* tooltip = nullptr;
    Stopwatch tooltipTimer;
    bool threadStarted = false;
    int tooltipMoves = 0;
    Mutex panelLock;
    String scratchKey;
    // Toolkit component to the widget that owns it.
    Hashtable nativeOwners;
    // getFont keys ("FONT|" name "|" style "|" size) to Font, getFontMetrics keys ("METRICS|" ...) to FontMetrics.
    Hashtable fontCache;
    Mutex cacheLock;
    int focusDepth = 0;
    Image* metricsImage = nullptr;
    Graphics* metricsGraphics = nullptr;
    int caretBlinkInterval = 500;
    // Times of the soft keys last made from menu commands.
    int64_t firstSoftKeyTime = 0;
    int64_t secondSoftKeyTime = 0;

private:
    // Maps the soft keys; false when the event is to be dropped with the answer in result.
    bool mapSoftKeys(Event& event, bool& result);
    void trackPointer(Event& event);
    bool deliver(Event& event);
    // The lock fully released around a hide of the tooltip.
    void hideToolTip();
    // The widget that owns the toolkit component c or one of its parents, or null.
    MWTComponent* nativeOwnerOf(Component* c);
    // Under the lock: the widget that owns c gets the focus, unless focus forwarding already runs 5 deep.
    void focusNativeOwner(Component* c);
    // Hands a Tab from an embedded component to the widget owning it; false when no widget owns it.
    bool tabFromNative(Component* from, bool backwards);
    void dispatchAt(int id, int x, int y);
    // Takes the record out of the waiting ones and frees it.
    void discardPosted(PostedEvent* posted);
    static bool claim(Shared& s, PostedEvent* posted);
    // claim, and on success the record's widget is marked as being handled by the calling thread.
    static bool claimForHandling(Shared& s, PostedEvent* posted);
    static void endHandling(Shared& s);
    static void discard(Shared& s, PostedEvent* posted);
};
