// A found place's symbol item as result lists and tables hold it: the symbol icon and whether a loader waits for it.
#include "peloxmc/MMCLocation.h"

#include "mwt/MWTComponent.h"

MImageLib* MMCLocation::getImage() {
    MImageLib* strip = MMCSymbolImage::getImage();
    if (!strip && widget) widget->setVisible(false);
    return strip;
}

void MMCLocation::attachTo(MWTComponent* widget) {
    if (widget && !image && pending) {
        this->widget = widget;
        widget->setVisible(false);
    }
    MMCSymbolImage::attachTo(widget);
}
