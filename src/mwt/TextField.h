// The skin-drawn single-line text editor: text, caret and selection, horizontal scrolling that keeps the caret in
// view, editing by keys and stylus, the application's clipboard text and a blinking caret.
#pragma once

#include <cstdint>

#include "mawt/Color.h"
#include "mbase/String.h"
#include "mwt/MWTComponent.h"

class FontMetrics;

class TextField : public MWTComponent {
public:
    TextField() = default;
    ~TextField() override;

    void initSkin(MWTComponent* parent, const String* skinName) override;
    void paint(Graphics& g) override;
    void setBounds(int x, int y, int w, int h) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Blinks the caret of the focused field.
    void animate(SkinRP* caller) override;

    // Caret and anchor go to the end.
    void setText(const String& s);
    const String& getText() const { return text; }

    String text;
    bool caretVisible = false;
    int64_t lastBlink = 0;
    Rectangle* insets = nullptr;
    Color selectionBackground;
    Color selectionForeground;
    int visibleWidth = 0;
    int visibleHeight = 0;
    int scroll = 0;
    int caretX = 0;
    int caret = 0;
    int anchor = 0;
    int selectionStart = 0;
    int selectionLength = 0;
    int selectionX = 0;
    int selectionWidth = 0;
    FontMetrics* metrics = nullptr;
    bool textBelow = false;
    bool ownsInsets = false;

private:
    void updateCaret();
    int indexAt(int x);
    bool deleteSelection();
    void insert(const String& s);
    // True when the key was one of the editing keys.
    bool editByKey(Event& event);
    bool isFocusOwner() const;
};
