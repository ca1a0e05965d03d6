// Test fixture for the application base and the skin-driven widgets: the toolkit runtime with the utility context
// and the widget package, the test skin (tests/data/mwt) copied below the device root into the program folder
// "\app\", and helpers that build a test application with a root skin panel and a root widget.
#pragma once

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "mapplication/MApplication.h"
#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mbase/System.h"
#include "mutil/UtilContext.h"
#include "mwt/ClassFactory.h"
#include "mwt/MWTComponent.h"
#include "mwt/MWTPackage.h"
#include "mwt/SkinRP.h"
#include "mzip/ZipInputStreamDictionary.h"
#include "support/ToolkitRuntime.h"

// A widget of the tests' own package "test.widgets": paints its surface, then a 20 x 10 block in its foreground
// colour at (2, 2) (the root widget draws none), and records the events it handles with the thread that handled them.
class TestLabel : public MWTComponent {
public:
    void paint(Graphics& g) override
    {
        MWTComponent::paint(g);
        if (!block)
            return;
        g.setColor(*foreground);
        g.fillRect(2, 2, 20, 10);
    }
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        {
            std::lock_guard<std::mutex> held(seenLock);
            Thread* t = Thread::currentThread();
            seen.push_back({id, x, y, flag, Thread::currentThreadID(),
                            t ? std::u16string(t->getName().c_str()) : std::u16string(), event ? event->key : 0});
        }
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    struct Seen {
        int id;
        int x;
        int y;
        bool flag;
        uint32_t thread;
        // The name of the system's thread that handled it; empty for threads it did not start.
        std::u16string threadName;
        int key;
    };
    std::vector<Seen> seenOf(int id)
    {
        std::lock_guard<std::mutex> held(seenLock);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.id == id)
                out.push_back(s);
        return out;
    }
    std::mutex seenLock;
    std::vector<Seen> seen;
    bool block = true;
};

// The factory of "test.widgets.TestLabel".
class TestWidgetFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.widgets.TestLabel") ? new TestLabel : nullptr;
    }
};

// The root widget: its skin is "root" unless one is named.
class TestRoot : public TestLabel {
public:
    TestRoot() { block = false; }
    void initSkin(MWTComponent* parent, const String* skinName) override
    {
        String own(u"root");
        MWTComponent::initSkin(parent, skinName ? skinName : &own);
    }
};

class SkinAppRuntimeTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        for (const char* name : {"skin/root.prop", "skin/side.prop", "skin/panel.gif", "skin.zip"})
            root.write(std::string("app/") + name, fixture(name));
        System::setAppDirectory(String(u"\\app\\"));
    }
    void TearDown() override
    {
        closeApp();
        ToolkitRuntimeTest::TearDown();
    }
    void startPackages() override
    {
        ToolkitRuntimeTest::startPackages();
        UtilContext::create();
        MWTPackage::init();
    }
    void stopPackages() override
    {
        MWTPackage::deinit();
        UtilContext::destroy();
        ToolkitRuntimeTest::stopPackages();
    }

    static std::string fixture(const std::string& name)
    {
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mwt/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The application with the skin folder "skin\", its panel with the root widget, shown in the application
    // frame (240 x 295 at 0, 25) and painted.
    // With zipped, the skin comes from the archive "\app\skin.zip" instead of the folder.
    void openApp(bool zipped = false) { openAppWith(newApplication(), zipped); }
    // As openApp, with application (taken over) in place of the one newApplication makes.
    void openAppWith(MApplication* application, bool zipped = false)
    {
        app = application;
        if (zipped)
            app->setResourceSource(new ZipInputStreamDictionary(String(u"\\app\\skin.zip")));
        app->registerFactory(&testWidgets, true);
        panel = new SkinRP(app);
        panel->skinFolder = zipped ? u"" : u"skin\\";
        panel->defaultPackage = u"test.widgets";
        top = new TestRoot;
        panel->setRoot(top);
        top->setVisible(true);
        app->createFrame(panel, String(u"Ostrel"), 0);
        pump();
    }
    // The application object openApp makes; a test of a client's panel makes the client's own.
    virtual MApplication* newApplication() { return new MApplication; }
    void closeApp()
    {
        if (!app)
            return;
        if (app->frame)
            static_cast<Window*>(app->frame)->dispose();
        pump();
        // Posted events may still be running on the panel's thread: it ends before the widgets go.
        panel->requestStop();
        panel->join(-1);
        delete top;
        delete panel;
        app->registerFactory(&testWidgets, false);
        delete app;
        app = nullptr;
    }
    // Runs the panel's trigger work as the application trigger does: on this (the UI) thread, its lock held.
    void fireTrigger()
    {
        Mutex& lock = app->getTrigger()->getClientLock();
        lock.lock();
        panel->onTrigger();
        lock.unlock();
    }
    MWTComponent* child(const char* name) { return top->findChild(String(name)); }

    TestWidgetFactory testWidgets;
    MApplication* app = nullptr;
    SkinRP* panel = nullptr;
    TestRoot* top = nullptr;
};
