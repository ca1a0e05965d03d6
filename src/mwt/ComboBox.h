// A field showing the selected item of a list that opens below it as a pop-up; items and the first selection can come
// from the skin, and selections are reported to the listener as 701.
#pragma once

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mwt/MWTComponent.h"

class List;
class Rectangle;

class ComboBox : public MWTComponent {
public:
    enum { SELECTED_EVENT = 701, KEY_ACTION = 167 };

    ComboBox();
    ~ComboBox() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The field and the extra part take over the box's highlight and disabled state; the field's image is the
    // selected item's.
    void update(Graphics& g, bool force) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // image: a skin image rectangle or null; not owned.
    void addItem(const String& text, Rectangle* image);
    // An index outside the items clears the selection and shows the empty text and image.
    void select(int index, bool notify);
    void selectItem(const Object* object, bool notify);
    void clear(bool notify);
    void setHidesNative(bool on) { hidesNative = on; }
    bool isOpen() const;
    void open();
    // focusLeaving: the pop-up is losing the focus to a widget that takes it, which neither the box nor its
    // parent then takes on the way.
    void close(bool focusLeaving = false);

    int selected = -1;
    String emptyText;
    // The image shown without a selection: a skin image rectangle or null (not owned).
    Rectangle* emptyImage = nullptr;
    // A created child, in the parent's children only while open.
    List* popup = nullptr;
    // Pixels; -n: n rows.
    int popupHeight = 0;
    MWTComponent* field = nullptr;
    MWTComponent* focusField = nullptr;
    MWTComponent* currentField = nullptr;
    MWTComponent* extra = nullptr;
    bool hidesNative = true;
    // The image the field shows (not owned).
    Rectangle* currentImage = nullptr;
    // Copies of the skin's item images, owned.
    Vector ownedImages;

private:
    String arg();
    void showText(const String& text);
};
