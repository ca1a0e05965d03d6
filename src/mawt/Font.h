// A font value: shares the font peer of its description from the toolkit's font cache.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class FontPeer;

namespace plat {
class GdiFont;
}

class Font : public Object {
public:
    // The default description: empty name, style 0, size 0, angle 0, no name mapping.
    Font();
    Font(const MCHAR* name, int style, int size, int angle, bool mapNames);
    Font(const Font& other);
    Font& operator=(const Font& other);
    ~Font() override;

    bool instanceof(int classId) const override;
    // Equal descriptions.
    bool equals(const Object* other) const override;
    int hashCode() const override;

    // Takes the shared peer of this description, making it when the cache has none.
    void setFont(const MCHAR* name, int style, int size, int angle, bool mapNames);

    const String& getName() const;
    int getStyle() const;
    int getSize() const;
    int getAngle() const;
    bool isPlain() const { return getStyle() == 0; }
    bool isBold() const { return (getStyle() & 1) != 0; }
    bool isItalic() const { return (getStyle() & 2) != 0; }
    // The native font; null when no face could be loaded.
    plat::GdiFont* getHandle() const;
    FontPeer* getPeer() const { return peer; }

private:
    FontPeer* peer = nullptr;
};
