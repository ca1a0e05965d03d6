// test-labels: threads
// The global context's registry and slots, the system information and the runtime start and end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RuntimeTestSupport.h"
#include "support/TempDir.h"
#include "mbase/GlobalContext.h"
#include "mbase/Integer.h"
#include "mbase/StandardColors.h"
#include "mbase/String.h"
#include "mbase/SystemContext.h"
#include "mbase/SystemInfo.h"
#include "platform/fs/DevicePath.h"
#include "platform/text/Utf8.h"

namespace {

// Counts its destructions so that the registry's ownership can be checked.
class Tracked : public Object {
public:
    // The counter is held by reference and must outlive the object, because it is written in the
    // destructor.
    explicit Tracked(int& deaths) : deaths(deaths) {}
    ~Tracked() override { ++deaths; }
    int& deaths;
};

// Stops its worker when deleted and waits a bounded time for the worker's end, as the tile file cache does for its
// jobs.
class EndsItsWorker : public Object {
public:
    EndsItsWorker(Thread* worker, bool& ended) : worker(worker), ended(ended) {}
    ~EndsItsWorker() override {
        // The stop request has to come first; otherwise join could use up its 2000 ms on a worker
        // that was not told to end.
        worker->requestStop();
        ended = worker->join(2000);
    }
    Thread* worker;
    // A reference to the test's variable, since this object is gone by the time the result is
    // read.
    bool& ended;
};

std::string utf8(const String& s) { return plat::toUtf8(s.c_str()); }

}  // namespace

using GlobalContextTest = RuntimeTest;

TEST_F(GlobalContextTest, putReplacesAndDeletesTheOldValue) {
    int deaths = 0;
    Tracked* first = new Tracked(deaths);
    // The registry takes over both the key and the value. Lookup goes by the text of the key, so a
    // different String with the same text finds the entry.
    GlobalContext::putObject(new String("StatusPainter"), first);
    EXPECT_EQ(first, GlobalContext::getObject(String("StatusPainter")));

    Tracked* second = new Tracked(deaths);
    GlobalContext::putObject(new String("StatusPainter"), second);
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(second, GlobalContext::getObject(String("StatusPainter")));
}

TEST_F(GlobalContextTest, putOfNullRemovesAndDeletes) {
    int deaths = 0;
    GlobalContext::putObject(new String("k"), new Tracked(deaths));
    // A null value is not stored: it takes the entry out and deletes the old value.
    GlobalContext::putObject(new String("k"), nullptr);
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(nullptr, GlobalContext::getObject(String("k")));
}

// Given the key object that is already stored, put and remove delete it once (it was deleted twice).
TEST_F(GlobalContextTest, theStoredKeyObjectItselfIsDeletedOnce) {
    int deaths = 0;
    String* key = new String("PoiLayer");
    GlobalContext::putObject(key, new Tracked(deaths));
    // The key passed in is the one the entry already holds. Deleting it as a spare would leave the
    // entry with a dangling key, so only the old value may go.
    GlobalContext::putObject(key, new Tracked(deaths));
    EXPECT_EQ(1, deaths);
    // This removes the entry together with its key, so the pointer must not be used afterwards.
    GlobalContext::putObject(key, nullptr);
    EXPECT_EQ(2, deaths);
    EXPECT_EQ(nullptr, GlobalContext::getObject(String("PoiLayer")));
    // A key that names nothing is still the registry's to delete.
    GlobalContext::putObject(new String("absent"), nullptr);
}

TEST_F(GlobalContextTest, removeDeletesTheValueOnlyWhenAsked) {
    int deaths = 0;
    // This object lives on the stack, so the registry must let go of it without deleting it, which
    // the false below asks for.
    Tracked kept(deaths);
    GlobalContext::putObject(new String("kept"), &kept);
    GlobalContext::removeObject(String("kept"), false);
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(nullptr, GlobalContext::getObject(String("kept")));

    GlobalContext::putObject(new String("gone"), new Tracked(deaths));
    GlobalContext::removeObject(String("gone"), true);
    EXPECT_EQ(1, deaths);
    // Removing a name that is not there does nothing.
    GlobalContext::removeObject(String("absent"), true);
}

TEST_F(GlobalContextTest, teardownDeletesWhatIsLeftInTheRegistry) {
    int deaths = 0;
    GlobalContext::putObject(new String("FileCacheSingleton"), new Tracked(deaths));
    System::deinit();
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(nullptr, GlobalContext::getInstance());
    // Brings the runtime back up, as it was when the test began.
    System::init();
}

// A thread's end takes the global lock: a registry entry that waits for its worker is deleted with the lock free.
TEST_F(GlobalContextTest, teardownLetsARegisteredObjectWaitForItsWorkersEnd) {
    Worker* worker = new Worker;
    worker->start();
    bool ended = false;
    GlobalContext::putObject(new String("FileCacheSingleton"), new EndsItsWorker(worker, ended));
    // The destructor runs on this thread and joins the worker. If the lock were held here, the
    // join would run out after 2000 ms and ended would stay false, so a mistake shows as a failed
    // check and not as a hang.
    GlobalContext::getInstance()->clearRegistry();
    EXPECT_TRUE(ended);
    EXPECT_EQ(nullptr, GlobalContext::getObject(String("FileCacheSingleton")));
    // The worker must have ended before it is deleted, even if the shorter wait in the destructor
    // ran out.
    ASSERT_TRUE(worker->join(5000));
    delete worker;
}

// A value that leaves the registry by a replacement or a removal is deleted with the global lock let go, as at
// teardown: one that waits for its worker, whose end takes that lock, sees the worker end.
TEST_F(GlobalContextTest, aValueLeavingTheRegistryMayWaitForItsWorkersEnd) {
    struct Row {
        const char* name;
        void (*drop)();
    };
    // These are the three ways out of the registry besides teardown. The lambdas capture nothing,
    // so they convert to plain function pointers.
    const Row rows[] = {
        {"replaced by another value",
         [] { GlobalContext::putObject(new String("FileCacheSingleton"), new Integer(1)); }},
        {"removed by a null value", [] { GlobalContext::putObject(new String("FileCacheSingleton"), nullptr); }},
        {"removed and deleted", [] { GlobalContext::removeObject(String("FileCacheSingleton"), true); }},
    };
    for (const Row& row : rows) {
        Worker* worker = new Worker;
        worker->start();
        bool ended = false;
        // In the second row this put also deletes the Integer that the first row left under the
        // same key.
        GlobalContext::putObject(new String("FileCacheSingleton"), new EndsItsWorker(worker, ended));
        row.drop();
        EXPECT_TRUE(ended) << row.name;
        ASSERT_TRUE(worker->join(5000)) << row.name;
        delete worker;
    }
    GlobalContext::removeObject(String("FileCacheSingleton"), true);
}

TEST_F(GlobalContextTest, startFillsOnlyTheSystemSlot) {
    SystemContext* context = System::getSystemContext();
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(context, GlobalContext::getSlot(GlobalContext::SLOT_SYSTEM));
    // Starts one past the first slot, which is the system slot checked above.
    for (int slot = GlobalContext::FIRST_SLOT + 1; slot <= GlobalContext::LAST_SLOT; ++slot) {
        EXPECT_EQ(nullptr, GlobalContext::getSlot(slot)) << slot;
    }
    EXPECT_EQ(nullptr, GlobalContext::getSlot(2));
    EXPECT_EQ(nullptr, GlobalContext::getSlot(40));
    EXPECT_NE(nullptr, context->platformHandle);
    EXPECT_EQ(0, *context->platformHandle);
    EXPECT_EQ(0u, System::getFlags());
}

TEST_F(GlobalContextTest, dateNames) {
    SystemContext* context = System::getSystemContext();
    // Days are indexed from 0 for Sunday and months from 1, as Date::getDay and Date::getMonth
    // count them, so a field can be used as the index directly. Month entry 0 is an empty string.
    EXPECT_EQ("Sun", utf8(context->dayNames[0]));
    EXPECT_EQ("Sat", utf8(context->dayNames[6]));
    EXPECT_EQ("Jan", utf8(context->monthNames[1]));
    EXPECT_EQ("Dec", utf8(context->monthNames[12]));
    EXPECT_EQ(0, context->monthNames[0].length());
}

TEST_F(GlobalContextTest, directoriesGetATrailingSeparator) {
    struct Row {
        const char* name;
        const char* given;
        const char* stored;
    };
    // Either kind of slash at the end counts as a separator and is kept. Only when both are
    // missing is a backslash added, so "a" becomes "a\".
    const Row rows[] = {
        {"plain", "a", "a\\"},
        {"slash kept", "a/", "a/"},
        {"backslash kept", "\\My Documents\\", "\\My Documents\\"},
        {"empty stays empty", "", ""},
    };
    for (const Row& row : rows) {
        System::setUserDirectory(String(row.given));
        String out;
        System::getUserDirectory(out);
        // An empty folder gets no separator, since "\" would name the root. It counts as not set,
        // and the getter answers with the program folder.
        if (row.stored[0] == 0) {
            // An empty user folder falls back to the program folder.
            String app;
            System::getAppDirectory(app);
            EXPECT_EQ(utf8(app), utf8(out)) << row.name;
        } else {
            EXPECT_EQ(row.stored, utf8(out)) << row.name;
        }
    }
    System::setAppDirectory(String("\\Program Files\\App"));
    String app;
    System::getAppDirectory(app);
    EXPECT_EQ("\\Program Files\\App\\", utf8(app));
}

TEST_F(GlobalContextTest, userDirectoryDefaultsToTheProgramFolder) {
    System::setAppDirectory(String("\\Program Files\\App\\"));
    String user;
    // No user folder has been set in this test, so the answer has to come from the program folder.
    System::getUserDirectory(user);
    EXPECT_EQ("\\Program Files\\App\\", utf8(user));
}

// Without a device root set in code, the host's root is the device root.
TEST(GlobalContextRootTest, programFolderFromTheModulePath) {
    // These tests use no fixture and start the runtime themselves, because the device root has to
    // be in place before init works out the program folder.
    plat::setDeviceRoot("");
    System::init();
    String app;
    System::getAppDirectory(app);
    const std::string text = utf8(app);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ('\\', text.back());
    // The path is in device form, with a leading backslash and no host slashes at its ends.
    EXPECT_EQ('\\', text.front());
    System::deinit();
}

TEST(GlobalContextRootTest, programInTheRootFolderHasAnEmptyFolder) {
    // The link leads to the running test program. Cutting at the last slash leaves its folder
    // without a trailing slash.
    std::string folder = std::filesystem::read_symlink("/proc/self/exe").string();
    folder.resize(folder.rfind('/'));
    plat::setDeviceRoot(folder);
    System::init();
    String app;
    System::getAppDirectory(app);
    // With the program directly in the device root, the folder is the empty string and not a lone
    // backslash.
    EXPECT_EQ(0, app.length());
    System::deinit();

    // Now the root is one level higher: for a program /build/bin/test the root is /build and the
    // expected folder is \bin\.
    plat::setDeviceRoot(folder.substr(0, folder.rfind('/')));
    System::init();
    System::getAppDirectory(app);
    EXPECT_EQ("\\" + folder.substr(folder.rfind('/') + 1) + "\\", utf8(app));
    System::deinit();
    // The device root outlasts deinit, so it is set back for the tests that run later in this
    // process.
    plat::setDeviceRoot("");
}

TEST_F(GlobalContextTest, flags) {
    EXPECT_FALSE(System::isFlagSet(40));
    // Flag 40 has no bit of its own and the call has to be ignored. A shift that wrapped at 32
    // would set flag 8 instead.
    System::setFlag(40, true);
    EXPECT_EQ(0u, System::getFlags());
    // toggleFlag returns the new state, not the old one. Flag 3 is bit 3, hence the value 8.
    EXPECT_TRUE(System::toggleFlag(3));
    EXPECT_TRUE(System::isFlagSet(3));
    EXPECT_EQ(8u, System::getFlags());
    EXPECT_FALSE(System::toggleFlag(3));
    // The top bit, where signed arithmetic in the flag word could go wrong.
    System::setFlag(31, true);
    EXPECT_TRUE(System::isFlagSet(31));
    System::setFlag(31, false);
    EXPECT_EQ(0u, System::getFlags());
}

TEST_F(GlobalContextTest, standardColours) {
    StandardColors colors;
    struct Row {
        const char* name;
        // Refers to the member of colors, so colors must outlive the rows.
        const Color& color;
        uint32_t rgb;
    };
    // The two markers differ from black by a single step in one channel, so they look black but
    // must stay distinct from it and from each other.
    const Row rows[] = {
        {"white", colors.white, 0xFFFFFF},      {"light gray", colors.lightGray, 0xC0C0C0},
        {"gray", colors.gray, 0x808080},        {"dark gray", colors.darkGray, 0x404040},
        {"black", colors.black, 0x000000},      {"red", colors.red, 0xFF0000},
        {"pink", colors.pink, 0xFFAFAF},        {"orange", colors.orange, 0xFFC800},
        {"yellow", colors.yellow, 0xFFFF00},    {"green", colors.green, 0x00FF00},
        {"magenta", colors.magenta, 0xFF00FF},  {"cyan", colors.cyan, 0x00FFFF},
        {"blue", colors.blue, 0x0000FF},        {"unset marker", colors.unsetMarker, 0x000100},
        {"parent marker", colors.parentMarker, 0x010000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.rgb, row.color.value) << row.name;  // alpha 0
    }
    EXPECT_EQ(nullptr, colors.toolkit);
    EXPECT_EQ(nullptr, colors.imageFactory);
}

TEST_F(GlobalContextTest, platformQueries) {
    String name, vendor, version;
    System::getOSInfo(name, vendor, version);
    // rfind with start 0 can match only at the beginning, so 0 means that the name starts with
    // this prefix.
    EXPECT_EQ(0, utf8(name).rfind("WinCE ", 0));
    EXPECT_EQ("Microsoft", utf8(vendor));
    EXPECT_NE(std::string::npos, utf8(version).find('.'));
    EXPECT_GT(System::freeMemory(), 0);
    String placeholder;
    System::getPlaceholderText(placeholder);
    EXPECT_EQ("_none", utf8(placeholder));
}
