// Dictionary that decorates names before asking the dictionary it wraps.
#include "mbase/PrefixedInputStreamDictionary.h"

#include "mbase/InputStream.h"

PrefixedInputStreamDictionary::PrefixedInputStreamDictionary(InputStreamDictionary* inner, bool ownsInner,
                                                             const String& prefix, const String& suffix)
    : inner(inner), ownsInner(ownsInner), prefix(prefix), suffix(suffix) {}

// A dictionary that is not owned must outlive this object, since open uses it on each call.
PrefixedInputStreamDictionary::~PrefixedInputStreamDictionary() {
    if (ownsInner && inner)
        delete inner;
}

// With prefix "a/" and suffix ".txt", the name "b" is looked up as "a/b.txt". inner must not be
// null here.
InputStream* PrefixedInputStreamDictionary::open(const String& name, Exception*& err) {
    return inner->open(prefix + name + suffix, err);
}
