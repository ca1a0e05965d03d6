// Test fixture for the demo service's call answers: requests built as the client writes them, answers decoded.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pelox/ServiceCallFixture.h"
#include "support/DemoMapLayers.h"

class DemoCallFixture : public ServiceCallFixture {
protected:
    void SetUp() override {
        ServiceCallFixture::SetUp();
        mapservice::serveDemoTown(demoService, town);
    }

    static vorlinkpeer::Value named(const std::string& name, const std::string& text) {
        vorlinkpeer::Value v;
        v.name = name;
        v.text = text;
        return v;
    }

    // A position field at raster point (x, y) of the demo map, in world arc minutes as the client writes them.
    vorlinkpeer::Value at(const std::string& name, int x, int y) const {
        vorlinkpeer::Value position;
        position.fields = {named("Longitude", number(demoService.originX + x * demoService.scaleX)),
                           named("Latitude", number(demoService.originY +
                                                    (demoService.rasterHeight - y) * demoService.scaleY))};
        vorlinkpeer::Value v;
        v.name = name;
        v.fields = {position};
        return v;
    }

    // A service call whose request record (named requestName) holds requestFields.
    static mapservice::GenericCall call(const std::vector<vorlinkpeer::Value>& requestFields,
                                        const std::string& requestName = "Request") {
        mapservice::GenericCall c;
        c.wrapped = true;
        c.fields.resize(7);
        c.fields[6].name = requestName;
        c.fields[6].fields = requestFields;
        return c;
    }

    demo::DemoTown town;
    mapservice::MapServiceScript demoService;

private:
    static std::string number(double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9f", v);
        return buf;
    }
};
