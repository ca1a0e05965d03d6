// Widget benchmarks' application: skin properties held in memory and one image strip for every image asked for.
#pragma once

#include "mbase/Properties.h"
#include "mbase/String.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "mwt/MWTComponent.h"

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
