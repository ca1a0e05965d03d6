// The face through which an object picked on the map gives its info text.
#pragma once

class String;
class VLKObject;

// Only ever called through this face, never deleted through it.
class ObjectInfoProvider {
public:
    static constexpr int MODE_SELECTION = 0;
    static constexpr int MODE_TOOLTIP = 1;
    static constexpr int MODE_LABEL = 2;

    virtual bool instanceof(int classId) const;
    // Writes the text of object for mode into text (left empty when the object has none).
    virtual void getObjectInfo(int mode, VLKObject* object, String& text) = 0;

protected:
    ~ObjectInfoProvider() = default;
};
