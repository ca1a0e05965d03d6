// fuzz-libs: mwt mawt mutil mbase platform
// Fuzz target: a skin file's typed entries (rectangles, colours, child declarations) parsed from arbitrary settings
// text, every value read as a widget's argument list with "\u" escapes, and then a small widget tree built from the
// text as a root widget's own skin: its declared children made and shown, laid out, painted headless into an image,
// hit-tested and pressed with the stylus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSkinApp.h"
#include "mawt/Color.h"
#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Properties.h"
#include "mbase/String.h"
#include "mwt/AppContext.h"
#include "mwt/ChildSpec.h"
#include "mwt/ImageResource.h"
#include "mwt/MWTComponent.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"

namespace {

constexpr int WIDTH = 120;
constexpr int HEIGHT = 160;
// Declared children made per input: enough for layers, tiles and nesting, few enough to stay fast.
constexpr int MAX_CHILDREN = 16;

struct Tree {
    FuzzApp app;
    SkinRP* panel = nullptr;
};

Tree& tree() {
    static Tree* t = [] {
        startWidgetRuntime();
        Tree* made = new Tree;
        made->panel = new SkinRP(&made->app);
        return made;
    }();
    return *t;
}

void checkTypedEntries(Properties* props) {
    Skin skin;
    skin.props = props;
    skin.parseTypedEntries(nullptr);
    int declared = 0;
    HashtableEnumeration keys;
    props->keys(keys);
    MWTComponent widget;
    while (keys.hasMoreElements()) {
        const String* key = static_cast<const String*>(keys.nextElement());
        const String* value = props->getProperty(*key);
        if (key->length() >= 2 && key->charAt(1) == u'_') {
            String name = key->substring(2);
            if (key->charAt(0) == u'C') ++declared;
            // Every rectangle entry is there and reads as a colour.
            if (key->charAt(0) == u'R' && !skin.getColor(name)) std::abort();
        }
        widget.setArgs(value, u",");
        for (int i = 0; i < 64; ++i) {
            const String* arg = widget.nextArg();
            if (!arg || arg->length() > value->length()) std::abort();
            if (arg->length() == 0) break;
        }
    }
    if (declared != skin.children.size()) std::abort();
    skin.props = nullptr;
}

// Every widget of the tree keeps its layer in range and a paint records a bounded number of drawn parts (nine
// for the nine-part surface, one more for a message box's icon), however large the widget and small its tiles.
void checkPainted(const MWTComponent* w) {
    if (w->getLayer() < -8 || w->getLayer() > 7 || w->drawnCount > 16) std::abort();
    for (int i = 0; i < w->children.size(); ++i)
        checkPainted(static_cast<const MWTComponent*>(w->children.elementAt(i)));
}

void buildLayOutAndPaint(Properties* props) {
    Tree& t = tree();
    SkinRP* panel = t.panel;
    t.app.skin = props;
    panel->lock();
    MWTComponent* root = new MWTComponent;
    root->skinRP = panel;
    String skinName(u"fuzz");
    root->initSkin(nullptr, &skinName);
    panel->root = root;
    root->setVisible(true);
    const int declared = root->skin ? root->skin->children.size() : 0;
    for (int i = 0; i < declared && i < MAX_CHILDREN; ++i) {
        const String name = static_cast<ChildSpec*>(root->skin->children.elementAt(i))->name;
        if (MWTComponent* child = root->findCreatedChild(name, true)) child->setVisible(true);
    }
    root->setBounds(0, 0, WIDTH, HEIGHT);
    if (Image* image = Image::createImage(WIDTH, HEIGHT, 0)) {
        if (Graphics* g = image->getGraphics(nullptr)) {
            root->update(*g, true);
            delete g;
            checkPainted(root);
        }
        delete image;
    }
    for (int i = 0; i < root->children.size(); ++i) {
        MWTComponent* c = static_cast<MWTComponent*>(root->children.elementAt(i));
        c->contains(0, 0);
        c->contains(c->bounds.width / 2, c->bounds.height / 2);
        c->contains(c->bounds.width - 1, c->bounds.height - 1);
    }
    panel->unlock();
    for (int id : {Event::MOUSE_DOWN, Event::MOUSE_UP}) {
        Event e(static_cast<Component*>(panel), 0, id, WIDTH / 3, HEIGHT / 3);
        panel->handleEvent(e);
    }
    panel->lock();
    panel->root = nullptr;
    panel->focusOwner = nullptr;
    delete root;
    panel->unlock();
    t.app.skin = nullptr;
    // Fonts the input named go with it.
    panel->cacheLock.lock();
    panel->fontCache.clear(true, true);
    panel->cacheLock.unlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    tree();
    Properties* props = new Properties;
    ByteArrayInputStream in(data, static_cast<int>(size), false);
    Exception* err = nullptr;
    props->load(&in, err);
    if (err) std::abort();
    checkTypedEntries(props);
    buildLayOutAndPaint(props);
    delete props;
    return 0;
}
