// fuzz-libs: mwt mawt mutil mbase platform
// Fuzz target: a skin file's typed entries (rectangles, colours, child declarations) parsed from arbitrary settings
// text, and every value read as a widget's argument list with "\u" escapes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mawt/Color.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Properties.h"
#include "mbase/String.h"
#include "mwt/MWTComponent.h"
#include "mwt/Skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    Skin skin;
    Properties* props = new Properties;
    ByteArrayInputStream in(data, static_cast<int>(size), false);
    Exception* err = nullptr;
    props->load(&in, err);
    if (err) std::abort();
    skin.props = props;
    skin.parseTypedEntries(nullptr);

    int declared = 0;
    HashtableEnumeration keys;
    props->keys(keys);
    MWTComponent widget;
    while (keys.hasMoreElements()) {
        const String* key = static_cast<const String*>(keys.nextElement());
        const String* value = props->getProperty(*key);
        if (key->length() >= 2 && key->charAt(1) == u'_') {
            String name = key->substring(2);
            if (key->charAt(0) == u'C') ++declared;
            // Every rectangle entry is there and reads as a colour.
            if (key->charAt(0) == u'R' && !skin.getColor(name)) std::abort();
        }
        widget.setArgs(value, u",");
        for (int i = 0; i < 64; ++i) {
            const String* arg = widget.nextArg();
            if (!arg || arg->length() > value->length()) std::abort();
            if (arg->length() == 0) break;
        }
    }
    if (declared != skin.children.size()) std::abort();
    delete props;
    return 0;
}
