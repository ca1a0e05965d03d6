// A widget's parsed skin.
#include "mwt/Skin.h"

#include "mawt/Color.h"
#include "mawt/Font.h"
#include "mawt/Rectangle.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Integer.h"
#include "mbase/Properties.h"
#include "mbase/StringTokenizer.h"
#include "mwt/ChildSpec.h"
#include "mwt/SkinRP.h"

// Holds the typed view of a skin's key=value table. parseTypedEntries walks the table once and
// sorts entries by their prefix into rectangles, fonts and child declarations; getColor later
// turns a rectangle entry into a colour on demand. Rectangles, colours and declarations belong to
// the skin, while fonts are borrowed from the panel's cache and must outlive their use here.
Skin::Skin() : values(50, 1.5), fonts(50, 1.5), colours(50, 1.5), children(10) {}

Skin::~Skin()
{
    values.clear(true, true);
    colours.clear(true, true);
    fonts.clear(true, false);
    children.removeAllElements(true);
}

namespace {

void parseRectangle(Hashtable& values, const String& name, const String& text)
{
    StringTokenizer items(text, u",");
    int x = items.nextInt();
    int y = items.nextInt();
    int w = items.nextInt();
    int h = items.nextInt();
    values.put(new String(name), new Rectangle(x, y, w, h), true, true);
}

void parseFont(Hashtable& fonts, SkinRP* rp, const String& name, const String& text)
{
    StringTokenizer items(text, u",");
    String face = items.nextToken(true);
    int style = items.nextInt();
    int size = items.nextInt();
    // Without a panel, or when it yields no font, the entry is left out, so a lookup of that name
    // finds nothing.
    Font* font = rp ? rp->getFont(face, style, size) : nullptr;
    if (font)
        fonts.put(new String(name), font, true, false);
}

ChildSpec* parseChild(Properties* props, const String& name, const String& text)
{
    StringTokenizer items(text, u",");
    ChildSpec* declared = new ChildSpec;
    declared->name = name;
    declared->package = items.nextToken(true);
    declared->className = items.nextToken(true);
    declared->skinName = items.nextToken(true);
    declared->hAnchor = items.nextInt();
    declared->vAnchor = items.nextInt();
    declared->layer = items.nextInt();
    // The slide values sit in entries of their own, named after the child without its "C_": the
    // child BOX reads BOX_AX and BOX_AY. Without them the ChildSpec defaults stay.
    if (String* ax = props->getProperty(name + u"_AX"))
        declared->slideX = Integer::parseInt(*ax, 10);
    if (String* ay = props->getProperty(name + u"_AY"))
        declared->slideY = Integer::parseInt(*ay, 10);
    return declared;
}

} // namespace

void Skin::parseTypedEntries(SkinRP* rp)
{
    if (!props)
        return;
    HashtableEnumeration keys;
    props->keys(keys);
    while (keys.hasMoreElements()) {
        const String* key = static_cast<const String*>(keys.nextElement());
        // The kind is the first character before an underscore: "R_BOX" is a rectangle named BOX.
        // Keys of another form stay plain entries in props.
        if (key->length() < 2 || key->charAt(1) != u'_')
            continue;
        MCHAR kind = key->charAt(0);
        if (kind != u'R' && kind != u'F' && kind != u'C')
            continue;
        String name = key->substring(2);
        const String* text = props->getProperty(*key);
        if (!text)
            continue;
        if (kind == u'R')
            parseRectangle(values, name, *text);
        else if (kind == u'F')
            parseFont(fonts, rp, name, *text);
        else
            children.addElement(parseChild(props, name, *text));
    }
}

Color* Skin::getColor(const String& key)
{
    if (Color* known = static_cast<Color*>(colours.get(&key)))
        return known;
    Rectangle* r = static_cast<Rectangle*>(values.get(&key));
    if (!r)
        return nullptr;
    // An entry "0,255,128,0" gives red 255, green 128 and blue 0; its first number is not used.
    // The skin keeps the colour, so callers must not delete it.
    Color* colour = new Color(r->y, r->width, r->height, 0);
    colours.put(new String(key), colour, true, true);
    return colour;
}
