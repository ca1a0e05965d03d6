// test-labels: threads
// The application base: property, ini and image files from the program folder and from a zip archive, the image
// cache with its use counts, the "RESLOADER" thread and the chain of waiting requests, names that must stay in
// their folder, the start parameters and the trigger "NATRI".
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "mbase/Exception.h"
#include "mbase/FileInputStreamDictionary.h"
#include "mbase/IOException.h"
#include "mbase/Properties.h"
#include "mutil/Request.h"
#include "mwt/ImageResource.h"
#include "mzip/ZipInputStreamDictionary.h"
#include "platform/os/Threads.h"
#include "support/SkinAppRuntime.h"
#include "support/Within.h"

namespace {

// A source that records the names opened and the threads that opened them, and can hold every opening until
// released.
class GatedSource : public InputStreamDictionary {
public:
    explicit GatedSource(InputStreamDictionary* inner) : inner(inner) {}
    ~GatedSource() override
    {
        delete inner;
        if (gone)
            *gone = true;
    }
    InputStream* open(const String& name, Exception*& err) override
    {
        std::unique_lock<std::mutex> held(lock);
        char buffer[128] = {};
        int n = 0;
        for (int i = 0; i < name.length() && n < 127; ++i)
            buffer[n++] = (char)name[i];
        names.push_back(buffer);
        Thread* t = Thread::currentThread();
        threads.push_back(t ? std::string(t->getName().length() ? "named" : "") : "");
        threadNames.push_back(t ? t->getName() : String());
        // Only the loader thread is held when asked: another reader of the same file goes through meanwhile.
        if (loaderOnly && !(t && t->getName().equals(u"RESLOADER"))) {
            held.unlock();
            return inner->open(name, err);
        }
        ++waiting;
        changed.notify_all();
        changed.wait(held, [this] { return open_; });
        --waiting;
        held.unlock();
        return inner->open(name, err);
    }
    void close()
    {
        std::lock_guard<std::mutex> held(lock);
        open_ = false;
    }
    void release()
    {
        std::lock_guard<std::mutex> held(lock);
        open_ = true;
        changed.notify_all();
    }
    void waitForOpening()
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return waiting > 0; });
    }
    InputStreamDictionary* inner;
    std::mutex lock;
    std::condition_variable changed;
    bool open_ = true;
    bool loaderOnly = false;
    int waiting = 0;
    std::vector<std::string> names;
    std::vector<std::string> threads;
    std::vector<String> threadNames;
    // Set when the source is freed, when given.
    std::atomic<bool>* gone = nullptr;
};

class MApplicationTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        bare = new MApplication;
    }
    void TearDown() override
    {
        delete bare;
        bare = nullptr;
        SkinAppRuntimeTest::TearDown();
    }
    GatedSource* gate()
    {
        GatedSource* g = new GatedSource(new FileInputStreamDictionary(String(u"\\app\\skin\\")));
        bare->setResourceSource(g);
        return g;
    }
    int count(const std::string& text)
    {
        std::string log = logText();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    MApplication* bare = nullptr;
};

TEST_F(MApplicationTest, PropertiesComeFromTheProgramFolderAndAreCachedWhenAsked)
{
    Properties* p = bare->loadProperties(String(u"skin\\root"), true, true);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->getProperty(String(u"TTOK")));
    EXPECT_TRUE(p->getProperty(String(u"TTOK"))->equals(u"Press OK"));
    EXPECT_EQ(p, bare->loadProperties(String(u"skin\\root"), true, false));
    // Not cached: each call reads a table of its own, which the caller deletes.
    Properties* fresh = bare->loadProperties(String(u"skin\\side"), false, false);
    Properties* other = bare->loadProperties(String(u"skin\\side"), false, false);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(fresh, other);
    delete fresh;
    delete other;
}

// A table given back is freed unless the cache keeps it; the cached one is answered again, also without cache.
TEST_F(MApplicationTest, AGivenBackTableIsFreedUnlessTheCacheKeepsIt)
{
    Properties* own = bare->loadProperties(String(u"skin\\side"), false, false);
    ASSERT_NE(nullptr, own);
    bare->releaseProperties(own);
    Properties* cached = bare->loadProperties(String(u"skin\\root"), false, true);
    ASSERT_NE(nullptr, cached);
    Properties* again = bare->loadProperties(String(u"skin\\root"), false, false);
    EXPECT_EQ(cached, again);
    bare->releaseProperties(again);
    bare->releaseProperties(nullptr);
    ASSERT_EQ(cached, bare->loadProperties(String(u"skin\\root"), false, true));
    EXPECT_TRUE(cached->getProperty(String(u"TTOK"))->equals(u"Press OK"));
}

TEST_F(MApplicationTest, AnEmptyVariantAddsNothingToTheName)
{
    // Without the mend the name became "skin\root..prop" and the file was not found.
    Properties* p = bare->loadProperties(String(u"skin\\root"), true, false);
    EXPECT_NE(nullptr, p);
    delete p;
    EXPECT_EQ(0, count("root..prop"));
    bare->variant = u"high";
    EXPECT_EQ(nullptr, bare->loadProperties(String(u"skin\\root"), true, false));
    EXPECT_EQ(1, count("error loading file skin\\root.high.prop: "));
    EXPECT_EQ(nullptr, bare->loadProperties(String(u"skin\\x.all"), true, false));
    EXPECT_EQ(1, count("error loading file skin\\x.all.prop: "));
}

TEST_F(MApplicationTest, ResourcesComeFromAZipArchiveSetAsSource)
{
    bare->setResourceSource(new ZipInputStreamDictionary(String(u"\\app\\skin.zip")));
    Properties* p = bare->loadProperties(String(u"side"), false, true);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(p->getProperty(String(u"IMAGE"))->equals(u"none"));
    ImageResource* image = bare->getImage(String(u"panel"), nullptr, false, 0, 3, nullptr);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(48, image->width);
    EXPECT_EQ(16, image->height);
    EXPECT_EQ(3, image->cellCount);
    EXPECT_EQ(1, image->useCount);
    EXPECT_TRUE(image->name.equals(u"panel"));
    // The finished load leaves the cache: the next request reads the file again.
    ImageResource* again = bare->getImage(String(u"panel"), nullptr, false, 0, 3, nullptr);
    EXPECT_NE(image, again);
    bare->releaseImage(again);
    bare->releaseImage(image);
}

TEST_F(MApplicationTest, TwoAsynchronousRequestsShareOneReadOnTheLoaderThread)
{
    GatedSource* g = gate();
    g->close();
    Request* first = new Request;
    Request* second = new Request;
    EXPECT_EQ(nullptr, bare->getImage(String(u"panel"), nullptr, false, 0, 1, first));
    g->waitForOpening();
    EXPECT_EQ(nullptr, bare->getImage(String(u"panel"), nullptr, false, 0, 1, second));
    g->release();
    ASSERT_TRUE(first->waitProcessed(10000));
    ASSERT_TRUE(second->waitProcessed(10000));
    ASSERT_EQ(1u, g->names.size());
    EXPECT_EQ("panel.gif", g->names[0]);
    EXPECT_TRUE(g->threadNames[0].equals(u"RESLOADER"));
    EXPECT_EQ(0, first->status);
    EXPECT_EQ(0, second->status);
    ImageResource* image = reinterpret_cast<ImageResource*>(first->userData[0]);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(image, reinterpret_cast<ImageResource*>(second->userData[0]));
    // One use per holder (the count was one short: the first release deleted the image the second still held).
    EXPECT_EQ(2, image->useCount);
    bare->releaseImage(image);
    EXPECT_EQ(1, image->useCount);
    bare->releaseImage(image);
    first->release();
    second->release();
}

TEST_F(MApplicationTest, ASynchronousRequestWaitsForThePendingLoadOfItsName)
{
    GatedSource* g = gate();
    g->close();
    Request* async = new Request;
    bare->getImage(String(u"panel"), nullptr, false, 0, 1, async);
    g->waitForOpening();
    ImageResource* got = nullptr;
    Thread* caller = nullptr;
    struct Sync : Runnable {
        MApplication* app;
        ImageResource** out;
        void run() override { *out = app->getImage(String(u"panel"), nullptr, false, 0, 1, nullptr); }
    } sync;
    sync.app = bare;
    sync.out = &got;
    caller = new Thread(&sync, String(u"caller"));
    caller->start();
    // Once the caller has joined the chain behind the pending load, the load may go on.
    String key(u"panel");
    for (bool chained = false; !chained;) {
        bare->resourceLock.lock();
        Request* pending = static_cast<Request*>(bare->resources.get(&key));
        Request* link = pending ? reinterpret_cast<Request*>(pending->userData[0]) : nullptr;
        chained = link && link->userData[0] != 0;
        bare->resourceLock.unlock();
        Thread::yield();
    }
    g->release();
    ASSERT_TRUE(caller->join(10000));
    delete caller;
    ASSERT_TRUE(async->waitProcessed(10000));
    EXPECT_EQ(1u, g->names.size());
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(got, reinterpret_cast<ImageResource*>(async->userData[0]));
    EXPECT_EQ(2, got->useCount);
    bare->releaseImage(got);
    bare->releaseImage(got);
    async->release();
}

// The system makes no loader thread: the queued load fails its request instead of waiting for a loader that never
// comes (a synchronous read of the same name would wait with it), and the next load gets a loader again.
TEST_F(MApplicationTest, ALoadWhoseLoaderCannotBeMadeFailsAndTheNextLoadRuns)
{
    Request* first = new Request;
    plat::failNextThreadCreation(11);
    EXPECT_EQ(nullptr, bare->getImage(String(u"skin\\panel"), nullptr, false, 0, 1, first));
    ASSERT_TRUE(first->waitProcessed(5000));
    EXPECT_EQ(-1, first->status);
    Request* second = new Request;
    EXPECT_EQ(nullptr, bare->getImage(String(u"skin\\panel"), nullptr, false, 0, 1, second));
    ASSERT_TRUE(second->waitProcessed(5000));
    EXPECT_EQ(0, second->status);
    bare->releaseImage(reinterpret_cast<ImageResource*>(second->userData[0]));
    first->release();
    second->release();
}

TEST_F(MApplicationTest, AMissingImageFailsItsRequestAndIsLoggedOnce)
{
    Request* r = new Request;
    EXPECT_EQ(nullptr, bare->getImage(String(u"skin\\missing"), nullptr, false, 0, 1, r));
    ASSERT_TRUE(r->waitProcessed(10000));
    EXPECT_EQ(-1, r->status);
    EXPECT_EQ(1, count("MApplication::loadImageFile() error loading image skin\\missing"));
    EXPECT_EQ(nullptr, bare->getImage(String(u"skin\\missing"), nullptr, false, 0, 1, nullptr));
    r->release();
}

// The cache also holds property tables under their file names: an image asked under such a name fails its
// request instead of leaving it waiting for good.
TEST_F(MApplicationTest, AnImageNameThatNamesOtherCachedDataFailsItsRequest)
{
    ASSERT_NE(nullptr, bare->loadProperties(String(u"skin\\root"), false, true));
    Request* r = new Request;
    EXPECT_EQ(nullptr, bare->getImage(String(u"skin\\root.prop"), nullptr, false, 0, 1, r));
    EXPECT_TRUE(r->isProcessed());
    EXPECT_EQ(-1, r->status);
    EXPECT_EQ(1, count("unexpected cache entry for skin\\root.prop"));
    EXPECT_EQ(nullptr, bare->getImage(String(u"skin\\root.prop"), nullptr, false, 0, 1, nullptr));
    r->release();
}

TEST_F(MApplicationTest, ReleasingAnImageLeavesANewPendingLoadOfTheSameNameAlone)
{
    GatedSource* g = gate();
    ImageResource* old = bare->getImage(String(u"panel"), nullptr, false, 0, 1, nullptr);
    ASSERT_NE(nullptr, old);
    g->close();
    Request* r = new Request;
    bare->getImage(String(u"panel"), nullptr, false, 0, 1, r);
    g->waitForOpening();
    // Before the mend this removed the pending request of the new load, which then failed an assertion.
    bare->releaseImage(old);
    g->release();
    ASSERT_TRUE(r->waitProcessed(10000));
    EXPECT_EQ(0, r->status);
    ImageResource* fresh = reinterpret_cast<ImageResource*>(r->userData[0]);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(1, fresh->useCount);
    bare->releaseImage(fresh);
    r->release();
}

// A loader held in its read when the application goes is waited for only its bound, then logged and left: the
// application returns, its held load fails the request waiting on it, and the loader, released later, reads from
// the source kept for it, frees it and ends without touching the application that is gone.
TEST_F(MApplicationTest, ALoaderThatDoesNotEndIsLeftAndEndsLaterOnItsOwn)
{
    std::atomic<bool> sourceGone{false};
    GatedSource* g = gate();
    g->gone = &sourceGone;
    g->close();
    Request* r = new Request;
    EXPECT_EQ(nullptr, bare->getImage(String(u"panel"), nullptr, false, 0, 1, r));
    g->waitForOpening();
    bare->loaderWaitMs = 200;
    const auto began = std::chrono::steady_clock::now();
    delete bare;
    bare = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5)) << "the bound is 200 ms";
    EXPECT_EQ(1, count("Thread RESLOADER did not end within 200 ms; left running")) << logText();
    ASSERT_TRUE(r->isProcessed()) << "the held load fails its request";
    EXPECT_EQ(-1, r->status);
    r->release();
    EXPECT_FALSE(sourceGone) << "kept while the loader may read from it";
    g->release();
    EXPECT_TRUE(within5s([&] { return sourceGone.load(); }));
}

// An image read on its own while the loader thread reads the same name completes the waiting request; the loader's
// own read then finds its load done and frees the copy nobody holds (it followed the finished chain, whose links
// had become the image, before the mend).
TEST_F(MApplicationTest, AnImageReadWhileItsLoadIsPendingEndsThatLoadOnce)
{
    GatedSource* g = gate();
    g->loaderOnly = true;
    g->close();
    Request* r = new Request;
    EXPECT_EQ(nullptr, bare->getImage(String(u"panel"), nullptr, false, 0, 1, r));
    g->waitForOpening();
    ImageResource* read = bare->loadImageFile(String(u"panel"), nullptr, 1);
    ASSERT_NE(nullptr, read);
    ASSERT_TRUE(r->isProcessed());
    EXPECT_EQ(0, r->status);
    EXPECT_EQ(read, reinterpret_cast<ImageResource*>(r->userData[0]));
    EXPECT_EQ(1, read->useCount) << "the waiting request's use";
    // A load queued behind the held one on the same loader thread ends after it.
    Request* after = new Request;
    EXPECT_EQ(nullptr, bare->getImage(String(u"skin\\missing"), nullptr, false, 0, 1, after));
    g->release();
    ASSERT_TRUE(after->waitProcessed(10000));
    after->release();
    EXPECT_EQ(3u, g->names.size());
    EXPECT_EQ(1, read->useCount);
    String key(u"panel");
    EXPECT_EQ(nullptr, bare->resources.get(&key));
    bare->releaseImage(read);
    r->release();
}

TEST_F(MApplicationTest, NamesThatLeaveTheirFolderAreRefused)
{
    root.write("secret.prop", "a=1\n");
    root.write("secret.gif", fixture("skin/panel.gif"));
    const char* names[] = {"..\\secret", "../secret", "skin\\..\\..\\secret", "\\secret", "/secret", "C:\\secret",
                           "file:///secret", "http://127.0.0.1:9/secret"};
    for (const char* name : names) {
        EXPECT_EQ(nullptr, bare->loadProperties(String(name), false, false)) << name;
        EXPECT_EQ(nullptr, bare->getImage(String(name), nullptr, false, 0, 1, nullptr)) << name;
    }
}

TEST_F(MApplicationTest, WebNamesGoOnlyToAConfiguredUrlSource)
{
    GatedSource* web = new GatedSource(new FileInputStreamDictionary(String(u"\\app\\skin\\")));
    bare->setUrlSource(web);
    // The stand-in web source finds nothing under a URL; what matters is who was asked.
    EXPECT_EQ(nullptr, bare->getImage(String(u"http://127.0.0.1:9/panel"), nullptr, false, 0, 1, nullptr));
    EXPECT_EQ(nullptr, bare->getImage(String(u"https://127.0.0.1:9/panel"), nullptr, false, 0, 1, nullptr));
    ASSERT_EQ(2u, web->names.size());
    EXPECT_EQ("http://127.0.0.1:9/panel.gif", web->names[0]);
    EXPECT_EQ("https://127.0.0.1:9/panel.gif", web->names[1]);
}

// A web image that cannot be read is logged by scheme, host and path: its user part, query and fragment may carry
// a password or identifiers.
TEST_F(MApplicationTest, AWebImageThatFailsIsLoggedWithoutUserPartOrQuery)
{
    bare->setUrlSource(new GatedSource(new FileInputStreamDictionary(String(u"\\app\\skin\\"))));
    EXPECT_EQ(nullptr, bare->getImage(String(u"http://reader:pw98765@maps.example.test/logo?key=k24680#f13579"),
                                      nullptr, false, 0, 1, nullptr));
    EXPECT_EQ(1, count("MApplication::loadImageFile() error loading image http://maps.example.test/logo\n"));
    for (const char* secret : {"pw98765", "reader", "k24680", "f13579"})
        EXPECT_EQ(0, count(secret)) << secret;
    // A local resource name is logged as it is.
    EXPECT_EQ(nullptr, bare->getImage(String(u"skin\\missing"), nullptr, false, 0, 1, nullptr));
    EXPECT_EQ(1, count("MApplication::loadImageFile() error loading image skin\\missing\n"));
}

TEST_F(MApplicationTest, IniFileFillsTheStartParameters)
{
    String fallback(u"none");
    EXPECT_EQ(&fallback, bare->getParameter(String(u"server"), &fallback));
    EXPECT_EQ(nullptr, bare->loadIniFile(String(u"ostrel")));
    EXPECT_EQ(1, count("MApplication::loadIniFile(): error loading file \\app\\ostrel.ini: "));
    root.write("app/ostrel.ini", "server=maps.example\nport=4711\n");
    ASSERT_NE(nullptr, bare->loadIniFile(String(u"ostrel")));
    EXPECT_TRUE(bare->getParameter(String(u"server"), &fallback)->equals(u"maps.example"));
    EXPECT_TRUE(bare->getParameter(String(u"port"), &fallback)->equals(u"4711"));
    EXPECT_EQ(nullptr, bare->loadIniFile(String(u"..\\ostrel")));
}

// The trigger steps the application only once it joins: a derived application is still being built after the
// base's constructor, and the trigger's thread must not call into it then.
TEST_F(MApplicationTest, TheTriggerStepsTheApplicationOnlyOnceItJoins)
{
    struct Stepped : MApplication {
        int getInterval() override
        {
            ++asked;
            return MApplication::getInterval();
        }
        std::atomic<int> asked{0};
    };
    struct Tick : TriggerClient {
        int getInterval() override
        {
            ++cycles;
            return 1000;
        }
        void onTrigger() override {}
        std::atomic<int> cycles{0};
    };
    auto* app = new Stepped;
    Tick tick;
    app->getTrigger()->registerClient(&tick, true);
    ASSERT_TRUE(within5s([&] { return tick.cycles.load() >= 3; }));
    EXPECT_EQ(0, app->asked.load());
    app->joinTrigger();
    EXPECT_TRUE(within5s([&] { return app->asked.load() >= 3; }));
    app->getTrigger()->registerClient(&tick, false);
    delete app;
}

TEST_F(MApplicationTest, ClipboardTriggerAndClassIds)
{
    EXPECT_EQ(0, bare->clipboardText(nullptr).length());
    String text(u"Hauptstrasse 1");
    EXPECT_TRUE(bare->clipboardText(&text).equals(u"Hauptstrasse 1"));
    EXPECT_TRUE(bare->clipboardText(nullptr).equals(u"Hauptstrasse 1"));
    ASSERT_NE(nullptr, bare->getTrigger());
    EXPECT_TRUE(bare->getTrigger()->getName().equals(u"NATRI"));
    EXPECT_FALSE(bare->getTrigger()->isAlive());
    bare->joinTrigger();
    EXPECT_TRUE(bare->getTrigger()->isAlive());
    EXPECT_TRUE(bare->instanceof(701));
    EXPECT_TRUE(bare->instanceof(261));
    EXPECT_FALSE(bare->instanceof(602));
}

} // namespace
