// Test fixture for the widgets: the test application of SkinAppRuntime with the widget gallery (skin
// "gallery", strip gallery.gif made by tests/data/mwt/make_gallery.sh) filling the root widget, and helpers that
// drive it by injected stylus and keys and read the screen at places given in a widget's own coordinates.
#pragma once

#include <string>

#include "mwt/MWTComponent.h"
#include "platform/display/InputEvent.h"
#include "support/SkinAppRuntime.h"

// A widget of the tests' own that records the skin events its children report to it.
class GalleryWidget : public TestLabel {
public:
    GalleryWidget() { block = false; }
};

class WidgetGalleryTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        for (const char* name : {"skin/gallery.prop", "skin/gallery.gif"})
            root.write(std::string("app/") + name, fixture(name));
        openApp();
        panel->lock();
        // The root's own test widgets would lie over the gallery.
        for (int i = top->children.size() - 1; i >= 0; --i)
            static_cast<MWTComponent*>(top->children.elementAt(i))->setVisible(false);
        gallery = new GalleryWidget;
        // Deleted with the root widget, after the panel's thread has ended.
        top->createdChildren.addElement(gallery);
        gallery->setLayer(1);
        gallery->setHAnchor(3);
        gallery->setVAnchor(3);
        String skin(u"gallery");
        gallery->initSkin(top, &skin);
        top->addChild(gallery, -1);
        gallery->setVisible(true);
        panel->unlock();
        show();
    }

    // Repaints the panel and lets the loop show it.
    void show()
    {
        panel->repaint();
        pump();
    }
    MWTComponent* widget(const char* name) { return gallery->findChild(String(name)); }
    // The screen position of a point in w's coordinates.
    int screenX(MWTComponent* w, int x)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        for (MWTComponent* c = w; c && c->parent; c = c->parent)
            x += c->bounds.x;
        return r.left + x;
    }
    int screenY(MWTComponent* w, int y)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        for (MWTComponent* c = w; c && c->parent; c = c->parent)
            y += c->bounds.y;
        return r.top + y;
    }
    // The screen's colour at a point of w as 0xRRGGBB.
    uint32_t colourAt(MWTComponent* w, int x, int y)
    {
        uint32_t p = pixel(screenX(w, x), screenY(w, y));
        return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    // Stylus actions at points of w.
    void stylus(plat::InputEvent::Type type, MWTComponent* w, int x, int y)
    {
        plat::injectStylus(type, screenX(w, x), screenY(w, y));
        pump();
    }
    void down(MWTComponent* w, int x, int y) { stylus(plat::InputEvent::STYLUS_DOWN, w, x, y); }
    void drag(MWTComponent* w, int x, int y) { stylus(plat::InputEvent::STYLUS_MOVE, w, x, y); }
    void up(MWTComponent* w, int x, int y) { stylus(plat::InputEvent::STYLUS_UP, w, x, y); }
    void click(MWTComponent* w, int x, int y)
    {
        down(w, x, y);
        up(w, x, y);
    }
    // The skin events the gallery received from its children, of one id.
    std::vector<TestLabel::Seen> reports(int id) { return gallery->seenOf(id); }

    static constexpr uint32_t GREEN = 0x00A000, RED = 0xFF0000, GREY = 0xC8C8C8, BLUE = 0x0000FF,
                              YELLOW = 0xFFFF00, WHITE = 0xFFFFFF, CYAN = 0x00FFFF, ORANGE = 0xFF8000;
    GalleryWidget* gallery = nullptr;
};
