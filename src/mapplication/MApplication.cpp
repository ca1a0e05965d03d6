// The base of the application object: resources, images, parameters, trigger and frame.
#include "mapplication/MApplication.h"

#include "mapplication/ErrorFrame.h"
#include "mapplication/MApplicationFrame.h"
#include "mawt/Component.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mawt/Window.h"
#include "mbase/Exception.h"
#include "mbase/FileInputStream.h"
#include "mbase/FileInputStreamDictionary.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/Properties.h"
#include "mbase/SettingsFile.h"
#include "mbase/System.h"
#include "mbase/Thread.h"
#include "mnet/URL.h"
#include "mutil/Request.h"
#include "mutil/UtilContext.h"
#include "mwt/ImageResource.h"

namespace {

// Loads property tables and images by name through a shared table, and owns the sources they come
// from. An image name not yet in the table gets a pending Request there; the file is then read by
// the caller or by a loader thread fed from loadQueue, and finishLoad completes that request and
// those chained behind it. resourceLock guards the table, the queue and the loader count. Loaders
// reach the application through loaderShared and its gate, which they take before resourceLock, so
// code holding resourceLock must not wait for the gate.
constexpr int LOG_ERROR = 4;

// One queued asynchronous load: the name, the suffix and the pending request, on which the loader holds a
// reference of its own.
struct LoadJob {
    String key;
    // A copy owned by the job, or null for the default suffix; whoever takes the job off the queue
    // deletes both.
    String* suffix;
    Request* pending;
};

// Web names, plain or secure: they go to the URL source only, never to a folder.
bool isHttpName(const String& name) { return name.startsWith(u"http://") || name.startsWith(u"https://"); }

// Resource names stay below their source: no absolute paths, drive prefixes, file URLs or ".." steps.
bool isSafeName(const String& name)
{
    if (isHttpName(name))
        return true;
    if (name.startsWith(u"file:") || name.charAt(0) == u'\\' || name.charAt(0) == u'/' || name.charAt(1) == u':')
        return false;
    int start = 0;
    for (int i = 0; i <= name.length(); ++i) {
        // The loop runs one step past the end so that the last part is checked too. In "a/../b"
        // the part from 2 to 4 is two dots and the name is refused, while "a..b" is a single part
        // of four characters and passes.
        if (i < name.length() && name[i] != u'\\' && name[i] != u'/')
            continue;
        if (i - start == 2 && name[start] == u'.' && name[start + 1] == u'.')
            return false;
        start = i + 1;
    }
    return true;
}

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

// userData[0] has two meanings: the next waiting request while the load is pending, and the image
// or null once finishLoad has completed it. Follow the chain only under resourceLock and before
// completion.
Request* nextInChain(Request* r) { return reinterpret_cast<Request*>(r->userData[0]); }

} // namespace

MApplication::MApplication()
    : resources(50, 1.5), trigger(50, String(u"NATRI")), defaultSuffix(u".gif")
{
    String folder;
    System::getAppDirectory(folder);
    folderSource = new FileInputStreamDictionary(folder);
    // Both pointers name one object until setResourceSource replaces it, so code that deletes a
    // source compares them first.
    resourceSource = folderSource;
}

void MApplication::joinTrigger() { trigger.registerClient(this, true); }

void MApplication::leaveTrigger() { trigger.registerClient(this, false); }

MApplication::~MApplication()
{
    leaveTrigger();
    // Loads still queued are completed as failed; the running one ends when it finds the queue closed.
    resourceLock.lock();
    failQueuedLoads();
    loadQueue.close();
    resourceLock.unlock();
    // Waits without resourceLock, because a loader needs that lock to finish its load and leave.
    const bool left = reapLoaders(true);
    {
        // A loader left running finds the application gone once it has read its file.
        std::lock_guard<std::mutex> held(loaderShared->gate);
        // Loaders touch the application only while they hold the gate, so once this block ends
        // none of them uses it again.
        loaderShared->app = nullptr;
    }
    if (left) {
        // Its load fails now, rather than leave its requests waiting; the sources it may still read from go with
        // the last loader.
        std::vector<std::pair<String, Request*>> pending;
        resourceLock.lock();
        HashtableEnumeration keys;
        resources.keys(keys);
        // The requests are collected first because finishLoad removes their entries from the table
        // being walked. The added reference keeps each one alive after finishLoad has dropped the
        // table's.
        while (keys.hasMoreElements()) {
            String* key = static_cast<String*>(keys.nextElement());
            Object* value = resources.get(key);
            if (value->instanceof(OID_MREQUEST)) {
                static_cast<Request*>(value)->addRef();
                pending.emplace_back(*key, static_cast<Request*>(value));
            }
        }
        resourceLock.unlock();
        for (auto& [key, request] : pending) {
            finishLoad(key, request, nullptr, 0);
            request->release();
        }
        std::lock_guard<std::mutex> held(loaderShared->gate);
        for (InputStreamDictionary* source : {resourceSource, folderSource, urlSource})
            if (source && (source != resourceSource || resourceSource != folderSource))
                loaderShared->kept.push_back(source);
        resourceSource = folderSource = urlSource = nullptr;
    }
    // Pending requests hold a reference of the cache; the rest belongs to it.
    HashtableEnumeration entries;
    resources.elements(entries);
    while (entries.hasMoreElements()) {
        Object* value = entries.nextElement();
        if (value->instanceof(OID_MREQUEST))
            static_cast<Request*>(value)->release();
    }
    HashtableEnumeration keys;
    resources.keys(keys);
    while (keys.hasMoreElements()) {
        Object* key = keys.nextElement();
        if (!resources.get(key)->instanceof(OID_MREQUEST))
            delete resources.get(key);
    }
    resources.clear(true, false);
    delete parameters;
    // Without its own source, the application holds the folder source under both names, and it may
    // be deleted only once.
    if (resourceSource != folderSource)
        delete resourceSource;
    delete folderSource;
    delete urlSource;
    if (errorFrame)
        static_cast<Window*>(errorFrame)->dispose();
    delete errorFrame;
    delete frame;
}

// Runs when the last holder of the shared part lets go, whether that is the application or a
// loader that outlived it.
MApplication::LoaderShared::~LoaderShared()
{
    for (InputStreamDictionary* source : kept)
        delete source;
}

bool MApplication::instanceof(int classId) const
{
    return classId == OID_MAPPLICATION || AppContext::instanceof(classId);
}

// Takes ownership of source. The previous one is deleted unless it is the folder source, which
// folderSource still holds.
void MApplication::setResourceSource(InputStreamDictionary* source)
{
    if (resourceSource != folderSource)
        delete resourceSource;
    resourceSource = source;
}

void MApplication::setUrlSource(InputStreamDictionary* source)
{
    delete urlSource;
    urlSource = source;
}

// The file is read without the lock, so two threads may load the same table at once. Even with
// cache false the result may be a table that the cache owns, so callers give it back through
// releaseProperties instead of deleting it.
Properties* MApplication::loadProperties(const String& name, bool withVariant, bool cache)
{
    String key(name);
    // An empty variant adds nothing: "x" stays "x.prop".
    if (withVariant && !name.endsWith(u".all") && variant.length() > 0)
        key.append(u'.').append(variant);
    key.append(u".prop");
    resourceLock.lock();
    Object* cached = resources.get(&key);
    resourceLock.unlock();
    if (cached && cached->instanceof(OID_PROPERTIES))
        return static_cast<Properties*>(cached);
    Exception* error = nullptr;
    InputStream* in = nullptr;
    // Web names are refused here although isSafeName lets them pass: tables are read from the
    // resource source only.
    if (!isSafeName(key) || isHttpName(key))
        error = new Exception(String(u"name not allowed"));
    else
        in = resourceSource->open(key, error);
    Properties* table = nullptr;
    if (in) {
        table = new Properties;
        table->load(in, error);
        Exception* closeError = nullptr;
        in->close(closeError);
        delete closeError;
        delete in;
    }
    // Covers a failed open and a failed parse alike, so a half-filled table is not returned or
    // cached.
    if (error) {
        logError(String(u"MApplication::loadProperties() error loading file ") + key + u": " + error->getMessage());
        delete error;
        delete table;
        return nullptr;
    }
    if (!cache)
        return table;
    resourceLock.lock();
    // Another thread may have cached the same file meanwhile: its table is kept.
    Object* raced = resources.get(&key);
    if (raced && raced->instanceof(OID_PROPERTIES)) {
        delete table;
        table = static_cast<Properties*>(raced);
    } else {
        resources.put(new String(key), table, true, false);
    }
    resourceLock.unlock();
    return table;
}

// Ownership is settled by looking for the pointer among the cached values: a table found there
// stays for later callers, another one is deleted. Null is ignored.
void MApplication::releaseProperties(Properties* properties)
{
    if (!properties)
        return;
    bool cached = false;
    resourceLock.lock();
    HashtableEnumeration entries;
    resources.elements(entries);
    while (!cached && entries.hasMoreElements())
        cached = entries.nextElement() == properties;
    resourceLock.unlock();
    if (!cached)
        delete properties;
}

// Successive files load into the one parameters table. A failure deletes that table along with
// what earlier calls put there, and getParameter then answers its defaults. The result belongs to
// the application.
Properties* MApplication::loadIniFile(const String& name)
{
    String path;
    System::getAppDirectory(path);
    path.append(name).append(u".ini");
    if (!parameters)
        parameters = new Properties;
    Exception* error = nullptr;
    if (!isSafeName(name) || isHttpName(name))
        error = new Exception(String(u"name not allowed"));
    // The file is opened only when the name check has left no error.
    FileInputStream* in = error ? nullptr : new FileInputStream(path, error);
    if (!error)
        SettingsFile::load(*parameters, in, error);
    if (in) {
        Exception* closeError = nullptr;
        in->close(closeError);
        delete closeError;
        delete in;
    }
    if (!error)
        return parameters;
    logError(String(u"MApplication::loadIniFile(): error loading file ") + path + u": " + error->getMessage());
    delete error;
    delete parameters;
    parameters = nullptr;
    return nullptr;
}

// The default is handed back as the same pointer, so it must live as long as the caller uses the
// result; it may be null.
const String* MApplication::getParameter(const String& key, const String* defaultValue)
{
    const String* value = parameters ? parameters->getProperty(key) : nullptr;
    return value ? value : defaultValue;
}

// Storing and copying happen under one lock, so the caller gets the text it has just set and not
// another thread's. A null newText only reads.
String MApplication::clipboardText(const String* newText)
{
    resourceLock.lock();
    if (newText)
        clipboard = *newText;
    String copy(clipboard);
    resourceLock.unlock();
    return copy;
}

Trigger* MApplication::getTrigger() { return &trigger; }

// With a request, the outcome arrives through that request and null may just mean that the load is
// queued. Without one, the call blocks until the image is there or has failed. A request passed in
// must have a null userData[0], since a value there would be followed as the next request in the
// chain.
ImageResource* MApplication::getImage(const String& name, const String* suffix, bool withVariant, int, int cells,
                                      Request* request)
{
    String key(name);
    if (withVariant && variant.length() > 0)
        key.append(u'.').append(variant);
    resourceLock.lock();
    Object* entry = resources.get(&key);
    if (!entry) {
        Request* pending = new Request;
        pending->userData[0] = reinterpret_cast<MWORD>(request);
        // The pending entry goes in before the lock is released, so a second caller for the same
        // name joins this load instead of starting another.
        resources.put(new String(key), pending, true, false);
        if (!request) {
            // The caller loads it now; its reference keeps the pending entry alive meanwhile.
            pending->addRef();
            resourceLock.unlock();
            ImageResource* image = readImage(key, suffix, cells);
            // The last argument counts this caller's own use, as no waiting request stands for it.
            finishLoad(key, pending, image, 1);
            pending->release();
            return image;
        }
        // The job's reference comes on top of the table's, so the request survives until the
        // loader is done even if its entry has been removed.
        pending->addRef();
        LoadJob* job = new LoadJob{key, suffix ? new String(*suffix) : nullptr, pending};
        // cells travels as the command's cmd and the job as its arg1, which is where runLoads
        // picks them up.
        if (loadQueue.push(cells, 0, reinterpret_cast<MWORD>(job), 0) < 0) {
            resourceLock.unlock();
            delete job->suffix;
            delete job;
            // The caller's request hangs behind pending, so this fails both and removes the entry;
            // a later call can then try again.
            finishLoad(key, pending, nullptr, 0);
            pending->release();
            return nullptr;
        }
        // A further loader starts with each queued load until maxLoaders are running; each of them
        // keeps taking jobs until the queue is empty.
        if (runningLoaders < maxLoaders) {
            ++runningLoaders;
            auto* work = new LoaderRun(loaderShared);
            Thread* loader = new Thread(work, String(u"RESLOADER"));
            loader->start();
            // A loader that runs needs this lock before it can end: one not running now was never made.
            if (loader->isAlive()) {
                loaders.push_back(loader);
            } else {
                --runningLoaders;
                delete loader;
                // LoaderRun deletes itself at the end of run, which did not happen here.
                delete work;
                logError(String(u"MApplication::getImage() no loader thread"));
                // Without a loader the queued loads would wait for ever, and every reader of their names with them.
                if (runningLoaders == 0)
                    failQueuedLoads();
            }
        }
        resourceLock.unlock();
        return nullptr;
    }
    if (entry->instanceof(OID_STRING)) {
        resourceLock.unlock();
        if (request)
            request->setProcessed(-1, nullptr);
        return nullptr;
    }
    if (entry->instanceof(OID_MIMAGELIB)) {
        ImageResource* image = static_cast<ImageResource*>(entry);
        // Counted under the lock, as releaseImage could otherwise drop the last use and delete the
        // image in between.
        ++image->useCount;
        resourceLock.unlock();
        if (request) {
            request->userData[0] = reinterpret_cast<MWORD>(image);
            request->setProcessed(0, image);
        }
        return image;
    }
    if (!entry->instanceof(OID_MREQUEST)) {
        // Another kind of entry under the name (a cached property table) is left alone; the request fails
        // rather than wait for a load that never comes.
        resourceLock.unlock();
        logError(String(u"MApplication::getImage() unexpected cache entry for ") + key);
        if (request)
            request->setProcessed(-1, nullptr);
        return nullptr;
    }
    // A load of this name is under way: join its chain of waiting requests.
    Request* own = request;
    if (!own) {
        own = new Request;
        // A second reference, so that the request has one for the chain and one for this caller.
        own->addRef();
    }
    Request* last = static_cast<Request*>(entry);
    // New requests go to the tail: with A and B already waiting behind the entry, this one is
    // linked from B.
    while (nextInChain(last))
        last = nextInChain(last);
    last->userData[0] = reinterpret_cast<MWORD>(own);
    resourceLock.unlock();
    if (request)
        return nullptr;
    // The lock has to be free by now, because finishLoad needs it to complete the request.
    own->waitProcessed(-1);
    ImageResource* image = reinterpret_cast<ImageResource*>(own->userData[0]);
    // Both references are dropped here, as finishLoad does not release the requests that wait in
    // the chain. The use of the image was already counted there.
    own->release();
    own->release();
    return image;
}

// Gives back one use. Counting down and deleting share the lock with getImage, so an image on its
// way out cannot be handed to another caller.
void MApplication::releaseImage(ImageResource* image)
{
    if (!image)
        return;
    resourceLock.lock();
    if (--image->useCount == 0) {
        // Only the image's own entry goes: a new load of the same name may be pending under it.
        if (resources.get(&image->name) == image)
            resources.remove(&image->name, true, false);
        delete image;
    }
    resourceLock.unlock();
}

ImageResource* MApplication::readImage(const String& name, const String* suffix, int cells)
{
    String path;
    InputStreamDictionary* source = sourceOf(name, suffix, path);
    return readFrom(source, name, path, cells);
}

// Picks the source and builds the path without reading anything, so a loader can do this under the
// locks and read after releasing them. With the suffix ".gif", "logo" gives "logo.gif". A refused
// name yields null, which readFrom reports as a failed load.
InputStreamDictionary* MApplication::sourceOf(const String& name, const String* suffix, String& path)
{
    path = name + (suffix ? *suffix : defaultSuffix);
    if (!isSafeName(name))
        return nullptr;
    return isHttpName(name) ? urlSource : resourceSource;
}

// Works from its arguments alone, without the application's members, so a loader may be inside it
// while the application is destroyed. Null means failure, which has been logged.
ImageResource* MApplication::readFrom(InputStreamDictionary* source, const String& name, const String& path, int cells)
{
    Exception* error = nullptr;
    InputStream* in = source ? source->open(path, error) : nullptr;
    delete error;
    // A web name's user part and query may carry a password or identifiers.
    const String shown = isHttpName(name) ? MNET::URL::forLog(name) : name;
    if (!in) {
        logError(String(u"MApplication::loadImageFile() error loading image ") + shown);
        return nullptr;
    }
    error = nullptr;
    Image* decoded = Image::createImage(in, 0, error);
    Exception* closeError = nullptr;
    in->close(closeError);
    delete closeError;
    delete in;
    delete error;
    // Success is judged by the decoded image alone; the stream is already closed and deleted on
    // either path.
    if (!decoded) {
        logError(String(u"MApplication::loadImageFile() error loading image ") + shown);
        return nullptr;
    }
    return new ImageResource(decoded, cells, name);
}

// Ends a load once: removes its entry, counts the uses and completes the chain. False means that
// the load had already ended and its requests did not get this image, so the caller must deal with
// it. Callers hold their own reference on pending, since the table's is dropped here.
bool MApplication::finishLoad(const String& name, Request* pending, ImageResource* image, int ownUses)
{
    resourceLock.lock();
    // Another read of the name (loadImageFile) may have ended this load first: its chain's links are images now.
    if (pending->isProcessed()) {
        if (image)
            image->useCount += ownUses;
        resourceLock.unlock();
        return false;
    }
    // The name may have a newer entry by now, which must stay.
    if (resources.get(&name) == pending) {
        resources.remove(&name, true, false);
        pending->release();
    }
    // The waiting requests are counted before the loop below overwrites their links. Two of them
    // with ownUses 1 add 3 uses; pending itself counts for none.
    int waiting = 0;
    for (Request* r = nextInChain(pending); r; r = nextInChain(r))
        ++waiting;
    if (image)
        image->useCount += waiting + ownUses;
    for (Request* r = pending; r;) {
        // Read first: the next line replaces the link by the image, and a completed request may be
        // released by its waiter at once.
        Request* next = nextInChain(r);
        r->userData[0] = reinterpret_cast<MWORD>(image);
        r->setProcessed(image ? 0 : -1, image);
        r = next;
    }
    resourceLock.unlock();
    return true;
}

// Called with resourceLock held. finishLoad takes the lock again, so it must be one that its owner
// can take twice.
void MApplication::failQueuedLoads()
{
    while (loadQueue.size() > 0) {
        MsgPipeCommand* c = loadQueue.pop();
        LoadJob* job = reinterpret_cast<LoadJob*>(c->arg1);
        finishLoad(job->key, job->pending, nullptr, 0);
        job->pending->release();
        delete job->suffix;
        delete job;
        delete c;
    }
}

// Reads the file without looking for an existing image first. If a load of the same name is
// pending, this image completes it, and the loader that comes later finds the request processed
// and deletes its own copy.
ImageResource* MApplication::loadImageFile(const String& name, const String* suffix, int cells)
{
    ImageResource* image = readImage(name, suffix, cells);
    resourceLock.lock();
    Object* entry = resources.get(&name);
    Request* pending = entry && entry->instanceof(OID_MREQUEST) ? static_cast<Request*>(entry) : nullptr;
    // Keeps the request alive once the lock is released, as a loader may finish it and drop the
    // other references.
    if (pending)
        pending->addRef();
    resourceLock.unlock();
    if (pending) {
        finishLoad(name, pending, image, 0);
        pending->release();
    }
    return image;
}

void MApplication::run()
{
    runLoads(loaderShared);
}

void MApplication::LoaderRun::run()
{
    // runLoads works on a reference to this object's member, so the deletion has to come last.
    runLoads(shared);
    delete this;
}

// The gate is held except while a file is read. That lets several loaders read at once and lets
// the destructor detach the application without waiting for a slow source.
void MApplication::runLoads(const std::shared_ptr<LoaderShared>& shared)
{
    std::unique_lock<std::mutex> held(shared->gate);
    while (MApplication* app = shared->app) {
        app->resourceLock.lock();
        if (app->loadQueue.size() <= 0) {
            // Finding the queue empty and lowering the count happen under one lock. A load queued
            // right after sees the lower count and can start a new loader, so it is not left to
            // one that is about to end.
            --app->runningLoaders;
            app->resourceLock.unlock();
            return;
        }
        MsgPipeCommand* c = app->loadQueue.pop();
        if (!c) {
            app->resourceLock.unlock();
            continue;
        }
        LoadJob* job = reinterpret_cast<LoadJob*>(c->arg1);
        String path;
        InputStreamDictionary* source = app->sourceOf(job->key, job->suffix, path);
        app->resourceLock.unlock();
        held.unlock();
        ImageResource* image = readFrom(source, job->key, path, c->cmd);
        held.lock();
        // Fetched again because the destructor may have cleared it while the gate was open.
        app = shared->app;
        // A load that was ended meanwhile, or whose application went, leaves this copy to nobody.
        if (!app || !app->finishLoad(job->key, job->pending, image, 0))
            delete image;
        job->pending->release();
        delete job->suffix;
        delete job;
        delete c;
    }
}

// Without wait, only threads that have already ended are collected. True means that a thread did
// not stop in time and may still be reading, in which case the destructor must not delete the
// sources.
bool MApplication::reapLoaders(bool wait)
{
    resourceLock.lock();
    std::vector<Thread*> done;
    // Runs backwards, so erasing an element does not shift those still to be visited.
    for (size_t i = loaders.size(); i-- > 0;) {
        if (!wait && loaders[i]->isAlive())
            continue;
        done.push_back(loaders[i]);
        loaders.erase(loaders.begin() + static_cast<long>(i));
    }
    // Released before the wait below, since a loader cannot end without this lock.
    resourceLock.unlock();
    bool left = false;
    for (Thread* t : done) {
        // One that does not end is left running: what it uses is its own shared part.
        if (!t->stopWithin(loaderWaitMs))
            left = true;
        delete t;
    }
    return left;
}

int MApplication::getInterval() { return 1000; }

// Ended loader threads stay in the list until this call or the destructor deletes them; it does
// not wait for those still working.
void MApplication::onTrigger()
{
    if (UtilContext* util = UtilContext::getInstance())
        util->reaper.purge();
    reapLoaders(false);
}

Frame* MApplication::createErrorFrame(const String& frameTitle, const String& message)
{
    logError(frameTitle + u": " + message);
    return new ErrorFrame(frameTitle, message);
}

// Keeps one error frame at a time: the new one replaces the earlier one, which is disposed and
// deleted. The destructor deletes the last.
void MApplication::showError(const String& frameTitle, const String& message)
{
    Frame* shown = createErrorFrame(frameTitle, message);
    if (errorFrame) {
        static_cast<Window*>(errorFrame)->dispose();
        delete errorFrame;
    }
    errorFrame = shown;
    shown->show();
}

MApplicationFrame* MApplication::newFrame(const String& frameTitle, Rectangle* bounds)
{
    return new MApplicationFrame(frameTitle, bounds);
}

void MApplication::createFrame(Component* component, const String& frameTitle, int flags)
{
    Rectangle bounds(0, 25, 240, 295);
    showInFrame(component, frameTitle, flags, bounds);
}

void MApplication::showInFrame(Component* component, const String& frameTitle, int flags, const Rectangle& bounds)
{
    trigger.setDispatchComponent(component);
    appComponent = component;
    title = frameTitle;
    frameFlags = flags;
    // newFrame takes a pointer it may write through, so it gets a copy and the caller's bounds
    // stay as they are.
    Rectangle frameBounds = bounds;
    MApplicationFrame* made = newFrame(frameTitle, &frameBounds);
    frame = made;
    made->appComponent = component;
    made->add(component);
    made->setFocusOwner(component);
    made->show();
    // The component fills the client area that the shown frame reports, not the outer bounds
    // passed in.
    Rectangle client;
    made->getClientBounds(client);
    component->setBounds(client.x, client.y, client.width, client.height);
}
