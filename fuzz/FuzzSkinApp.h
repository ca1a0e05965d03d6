// Fuzzing helper: the runtime and the application services of a widget tree built from a fuzzed skin.
#pragma once

#include "ImageRuntime.h"
#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mbase/Log.h"
#include "mbase/NullOutputStream.h"
#include "mbase/Properties.h"
#include "mbase/String.h"
#include "mutil/UtilContext.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "mwt/MWTPackage.h"

// The application services of the tree: the input is the skin named "fuzz"; every skin shares one image strip
// (blue, red and green parts on the transparent magenta corner colour).
class FuzzApp : public AppContext {
public:
    FuzzApp() {
        Image* image = Image::createImage(48, 16, 0);
        if (Graphics* g = image ? image->getGraphics(nullptr) : nullptr) {
            g->setColor(Color(255, 0, 255, 255));
            g->fillRect(0, 0, 48, 16);
            g->setColor(Color(0, 0, 255, 255));
            g->fillRect(0, 0, 16, 16);
            g->setColor(Color(255, 0, 0, 255));
            g->fillRect(20, 4, 8, 8);
            g->setColor(Color(0, 128, 0, 255));
            g->fillRect(32, 0, 8, 16);
            delete g;
        }
        strip = new ImageResource(image, 3, String(u"strip"));
    }
    Properties* loadProperties(const String& name, bool, bool) override {
        return name.equals(u"fuzz") ? skin : nullptr;
    }
    void releaseProperties(Properties*) override {}
    ImageResource* getImage(const String&, const String*, bool, int, int, Request*) override { return strip; }
    void releaseImage(ImageResource*) override {}
    String clipboardText(const String* newText) override {
        if (newText) clipboard = *newText;
        return clipboard;
    }
    const String* getParameter(const String&, const String* defaultValue) override { return defaultValue; }
    Trigger* getTrigger() override { return nullptr; }

    Properties* skin = nullptr;
    ImageResource* strip = nullptr;
    String clipboard;
};

// The image runtime, a log that drops its lines, the utility context and the widget package, started once.
inline void startWidgetRuntime() {
    startImageRuntime();
    new Log(new NullOutputStream);  // installs itself as the process log
    UtilContext::create();
    MWTPackage::init();
}
