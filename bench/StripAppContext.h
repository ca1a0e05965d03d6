// Widget benchmarks' application (skin properties held in memory, one image strip for every image asked for) and
// the started runtime with a skin panel over it.
#pragma once

#include "mawt/Toolkit.h"
#include "mbase/Properties.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mutil/UtilContext.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "mwt/MWTComponent.h"
#include "mwt/MWTPackage.h"
#include "mwt/SkinRP.h"
#include "platform/display/Display.h"

// A derived context fills props and sets strip, which it then owns.
class StripAppContext : public AppContext {
public:
    ~StripAppContext() override { delete strip; }
    Properties* loadProperties(const String&, bool, bool) override { return &props; }
    void releaseProperties(Properties*) override {}
    ImageResource* getImage(const String&, const String*, bool, int, int, Request*) override { return strip; }
    void releaseImage(ImageResource*) override {}
    String clipboardText(const String*) override { return String(); }
    const String* getParameter(const String&, const String* d) override { return d; }
    Trigger* getTrigger() override { return nullptr; }
    Properties props;
    ImageResource* strip = nullptr;
};

// The root widget of a benchmark tree, skinned by the context's properties under the name "bench".
class BenchRoot : public MWTComponent {
public:
    void initSkin(MWTComponent* parent, const String*) override
    {
        String own(u"bench");
        MWTComponent::initSkin(parent, &own);
    }
};

// Starts the runtime on a 480 x 640 screen, then a skin panel over a new Context with a visible benchmark root.
template <class Context>
struct BenchPanel {
    BenchPanel()
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
        System::init();
        Toolkit::init(0);
        UtilContext::create();
        MWTPackage::init();
        context = new Context;
        panel = new SkinRP(context);
        root = new BenchRoot;
        panel->setRoot(root);
        root->setVisible(true);
    }
    MWTComponent* root;
    SkinRP* panel;
    Context* context;
};
