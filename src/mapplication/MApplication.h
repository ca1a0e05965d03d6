// The base of the application object: the services widgets use (skin property files, images with a use-counted
// cache and the loader thread "RESLOADER", start parameters, the clipboard text, the trigger "NATRI"), the sources
// resources are read from, and the application frame.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"
#include "mbase/Runnable.h"
#include "mbase/String.h"
#include "mutil/MsgPipe.h"
#include "mutil/Trigger.h"
#include "mutil/TriggerClient.h"
#include "mwt/AppContext.h"

class Component;
class Frame;
class InputStreamDictionary;
class MApplicationFrame;
class Rectangle;

constexpr int OID_MAPPLICATION = 701;

class MApplication : public AppContext, public TriggerClient, public Runnable {
public:
    // The program folder is the resource source. Names starting "http://" or "https://" are refused until
    // setUrlSource names a web source.
    MApplication();
    // Stops the loaders, empties the cache and frees the sources. A loader that does not end within loaderWaitMs is
    // logged and left: the load it runs fails its requests at once, and the sources it may still read from go
    // with it once it ends.
    ~MApplication() override;
    // The trigger starts stepping the application, its thread starting with it. Called once the application is
    // whole: the trigger's thread calls into it from then on.
    void joinTrigger();
    // The trigger stops stepping the application (a step in progress ends first). Derived applications call it
    // first in their destructors: the trigger's thread would otherwise call into them while their parts go.
    void leaveTrigger();
    bool instanceof(int classId) const override;

    Properties* loadProperties(const String& name, bool withVariant, bool cache) override;
    void releaseProperties(Properties* properties) override;
    ImageResource* getImage(const String& name, const String* suffix, bool withVariant, int reserved, int cells,
                            Request* request) override;
    void releaseImage(ImageResource* image) override;
    String clipboardText(const String* newText) override;
    const String* getParameter(const String& key, const String* defaultValue) override;
    Trigger* getTrigger() override;
    // Logs "title: message" and answers a new error frame, not yet shown.
    virtual Frame* createErrorFrame(const String& frameTitle, const String& message);
    // Logs "title: message" and shows the error frame (in place of one shown before), kept until the application
    // goes.
    virtual void showError(const String& frameTitle, const String& message);
    // Shows component in a new application frame (newFrame's) of 240 x 295 at (0, 25).
    virtual void createFrame(Component* component, const String& frameTitle, int flags);
    // The frame createFrame shows: a plain application frame; an application may make its own kind.
    virtual MApplicationFrame* newFrame(const String& frameTitle, Rectangle* bounds);
    // Makes component the trigger's dispatch component and the application component, and shows it filling the
    // client area of a new frame (newFrame's) with the given bounds.
    void showInFrame(Component* component, const String& frameTitle, int flags, const Rectangle& bounds);
    // Reads and decodes the image file name + suffix (or the default suffix) and completes the requests
    // waiting for it; null when it cannot be read.
    virtual ImageResource* loadImageFile(const String& name, const String* suffix, int cells);

    // Replaces the resource source (the folder source is kept, any other is deleted); takes ownership.
    void setResourceSource(InputStreamDictionary* source);
    // The source of names starting "http://" or "https://"; null (the default) refuses them. Takes ownership.
    void setUrlSource(InputStreamDictionary* source);
    // Loads <program folder>\name.ini into the parameter table; null (and no table) when it cannot be read.
    Properties* loadIniFile(const String& name);

    // The language of the user interface: empty until the application or its main panel sets it.
    const String& getLanguage() const { return language; }
    void setLanguage(const String& code) { language = code; }

    // Trigger client: every second, deletes finished loader threads.
    int getInterval() override;
    void onTrigger() override;
    // The loader loop of the "RESLOADER" threads.
    void run() override;

    Frame* frame = nullptr;
    // The error frame showError shows, owned.
    Frame* errorFrame = nullptr;
    int frameFlags = 0;
    String title;
    Component* appComponent = nullptr;
    Properties* parameters = nullptr;
    String variant;
    // Name to pending Request, loaded ImageResource, failure marker String or cached Properties.
    Hashtable resources;
    Mutex resourceLock;
    int runningLoaders = 0;
    int maxLoaders = 1;
    // How long the application's end waits for each loader thread (in poll steps, not on the test clock).
    int loaderWaitMs = 5000;
    String clipboard;
    MsgPipe loadQueue;
    Trigger trigger;
    InputStreamDictionary* resourceSource;
    InputStreamDictionary* folderSource;
    InputStreamDictionary* urlSource = nullptr;
    String defaultSuffix;
    String language;

private:
    // Complete the chain of requests that waits on the pending load of name with image.
    // Reads and decodes the file; no cache change.
    ImageResource* readImage(const String& name, const String* suffix, int cells);
    // The source that holds name (null when none may) and the path to open there.
    InputStreamDictionary* sourceOf(const String& name, const String* suffix, String& path);
    // Reads and decodes path from source as the image name; null when it cannot be read.
    static ImageResource* readFrom(InputStreamDictionary* source, const String& name, const String& path, int cells);
    // Under the lock: takes the pending entry of name out of the cache (when it is still pending) and completes
    // every request waiting on it with image; each waiting request is one use of the image, ownUses more are added.
    // False, only the own uses added, when the load was ended already.
    bool finishLoad(const String& name, Request* pending, ImageResource* image, int ownUses);
    // Under the lock: completes every queued load as failed.
    void failQueuedLoads();
    // Deletes the finished loader threads; with wait, all of them once they end or, after loaderWaitMs, are left.
    // Answers whether one was left running.
    bool reapLoaders(bool wait);

    // What the loader threads share with the application: it while it lives, and the sources a loader left running
    // may still read from once it is gone. A loader uses the application only while it holds gate.
    struct LoaderShared {
        std::mutex gate;
        MApplication* app;
        std::vector<InputStreamDictionary*> kept;
        explicit LoaderShared(MApplication* app) : app(app) {}
        ~LoaderShared();
    };
    // The loader loop: while the application lives and has queued loads, reads the next one outside gate and
    // completes it under gate.
    static void runLoads(const std::shared_ptr<LoaderShared>& shared);
    // What each loader thread runs: it holds the shared part, so that the thread may outlive the application, and
    // frees itself when the loop ends.
    class LoaderRun : public Runnable {
    public:
        explicit LoaderRun(std::shared_ptr<LoaderShared> shared) : shared(std::move(shared)) {}
        void run() override;

    private:
        std::shared_ptr<LoaderShared> shared;
    };
    std::shared_ptr<LoaderShared> loaderShared = std::make_shared<LoaderShared>(this);
    // The loader threads, owned.
    std::vector<Thread*> loaders;
};
