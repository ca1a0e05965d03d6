// The command behind the e-mail send dialog when a picture of the map goes along: the route and the map, as a JPEG
// file, go by e-mail to the addresses the user typed.
#pragma once

#include <cstdint>

#include "app/UISendEmail.h"

class MapCanvas;

class UISendEmailMap : public UISendEmail {
public:
    // The picture's quality on the JPEG scale.
    static const int PICTURE_QUALITY = 85;

    explicit UISendEmailMap(CommandPanel* panel) : UISendEmail(panel) {}
    // Frees a picture that was not sent.
    ~UISendEmailMap() override;

    // As every send command's, and the size of the map's picture.
    void setTexts(String* route, String* from, String* to, int width, int height);
    // Takes the picture of what the canvas shows at the command's size and keeps it as a JPEG file, so that the
    // map goes as the user saw it when asking to send it. False (logged, no picture kept) when the canvas has none
    // to give or the picture cannot be encoded: the mail then goes with an empty attachment.
    bool takeMapPicture(MapCanvas* canvas);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // The JPEG file kept for sending (C heap, the command's until it is sent), null without one.
    const uint8_t* getPicture() const { return picture; }
    int getPictureBytes() const { return pictureBytes; }

    UISendEmailMap(const UISendEmailMap&) = delete;
    UISendEmailMap& operator=(const UISendEmailMap&) = delete;

protected:
    // Hands the picture over to the phone services, which free it.
    void send(plat::WindowHandle window, const String& addresses) override;

private:
    int width = 0;
    int height = 0;
    uint8_t* picture = nullptr;
    int pictureBytes = 0;
};
