// Test fixture for the widgets of the widget package: the test application, a box widget with a skin file of its own
// (written by the test, sharing the root's image strip) in which the widgets under test are declared, and events
// handed to the root skin panel as its peer hands them.
#pragma once

#include <string>
#include <vector>

#include "mawt/Event.h"
#include "mbase/System.h"
#include "platform/display/InputEvent.h"
#include "platform/ui/WindowSystem.h"
#include "support/SkinAppRuntime.h"

// The box: records every event that reaches it (its children report to it as their parent or listener).
class WidgetBox : public TestLabel {
public:
    WidgetBox() { block = false; }
    struct Report {
        int id;
        MWTComponent* source;
        int x;
        int y;
        bool flag;
        // The text of a String argument, else empty; argIs: the argument itself.
        std::u16string text;
        Object* argIs;
        // Valid only during the call.
        Event* event;
        // The text of a String argument of the event record, else empty.
        std::u16string eventText;
    };
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        String* s = dynamic_cast<String*>(arg);
        String* es = event ? dynamic_cast<String*>(event->arg) : nullptr;
        reports.push_back({id, source, x, y, flag, s ? std::u16string(s->c_str()) : std::u16string(), arg, event,
                           es ? std::u16string(es->c_str()) : std::u16string()});
        return TestLabel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    std::vector<Report> reportsOf(int id) const
    {
        std::vector<Report> out;
        for (const Report& r : reports)
            if (r.id == id)
                out.push_back(r);
        return out;
    }
    std::vector<Report> reports;
};

class WidgetSkinTest : public SkinAppRuntimeTest {
protected:
    // The box's skin file "box.prop": IMAGE=none and the given lines.
    void openBox(const std::string& lines)
    {
        root.write("app/skin/box.prop", "IMAGE=none\n" + lines);
        openApp();
        panel->lock();
        box = new WidgetBox;
        box->setLayer(1);
        box->home.set(0, 0, 240, 295);
        String skinName(u"box");
        box->initSkin(top, &skinName);
        top->addChild(box, -1);
        box->setVisible(true);
        panel->unlock();
        pump();
    }
    void TearDown() override
    {
        if (panel) {
            panel->lock();
            delete box;
            panel->unlock();
        }
        SkinAppRuntimeTest::TearDown();
    }
    // A declared child of the box, created, shown and laid out.
    template <class T>
    T* make(const char16_t* name)
    {
        panel->lock();
        MWTComponent* w = box->findCreatedChild(String(name), true);
        if (w)
            w->setVisible(true);
        panel->unlock();
        return dynamic_cast<T*>(w);
    }
    // Hands an event to the panel as its peer does (on this, the UI thread).
    bool send(int id, int x, int y, int key = 0, int modifiers = 0, int clickCount = 0)
    {
        Event e(static_cast<Component*>(panel), System::currentTimeMillis(), id, x, y, 0, key, modifiers);
        e.clickCount = clickCount;
        return panel->handleEvent(e);
    }
    void key(int k, int modifiers = 0)
    {
        send(Event::KEY_PRESSED, 0, 0, k, modifiers);
        send(Event::KEY_RELEASED, 0, 0, k, modifiers);
    }
    void type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            key(*p);
    }
    // Stylus down and up at a point of the panel.
    void tapAt(int x, int y)
    {
        send(501, x, y);
        send(502, x, y);
    }
    // The stylus at a point of the panel, through the platform's input.
    void stylus(plat::InputEvent::Type type, int x, int y)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        plat::injectStylus(type, r.left + x, r.top + y);
        pump();
    }
    // Shows or hides a widget under the panel's lock.
    void setShown(MWTComponent* w, bool shown)
    {
        panel->lock();
        w->setVisible(shown);
        panel->unlock();
    }
    // The position of a widget in the panel.
    static void placeOf(MWTComponent* w, int& x, int& y)
    {
        x = y = 0;
        for (MWTComponent* c = w; c && c->parent; c = c->parent) {
            x += c->bounds.x;
            y += c->bounds.y;
        }
    }

    WidgetBox* box = nullptr;
};
