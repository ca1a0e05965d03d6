// The image runtime of the demo programs that draw pictures.
#include "demo/DemoImaging.h"

#include "bitmapgraphics/DibImage.h"
#include "mawt/Toolkit.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "support/MapServiceScript.h"

// Sets up process-wide state in layers, the image factory last, so an instance must exist before
// the first picture is drawn and outlive the last.
DemoImaging::DemoImaging() {
    plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
    System::init();
    Toolkit::init(0);
    DibImage::installFactory(0);
}

DemoImaging::~DemoImaging() {
    DibImage::installFactory(-1);
    Toolkit::deinit();
    System::deinit();
}

DemoTileRenderer::Placement DemoImaging::placementOf(const mapservice::MapServiceScript& service) {
    // The values are matched by position to Placement's fields, so their order matters.
    return {service.originX, service.originY, service.scaleX, service.scaleY, service.rasterHeight};
}
