// fuzz-libs: mbase platform
// Fuzz target: Properties::load over arbitrary bytes; whatever table it gives must store and load back to
// exactly the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Properties.h"
#include "mbase/String.h"

namespace {

int entries(Properties& p) {
    HashtableEnumeration e;
    p.keys(e);
    int n = 0;
    for (; e.hasMoreElements(); e.nextElement()) ++n;
    return n;
}

// Streams over memory never fail.
void load(Properties& p, const unsigned char* bytes, int length) {
    ByteArrayInputStream in(bytes, length, false);
    Exception* err = nullptr;
    p.load(&in, err);
    if (err) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    Properties first;
    load(first, data, static_cast<int>(size));

    ByteArrayOutputStream out;
    Exception* err = nullptr;
    first.store(&out, nullptr, err);
    if (err) std::abort();
    Properties second;
    load(second, out.getBuffer(), out.size());

    if (entries(first) != entries(second)) std::abort();
    HashtableEnumeration e;
    first.keys(e);
    while (e.hasMoreElements()) {
        const String* key = static_cast<const String*>(e.nextElement());
        const String* a = first.getProperty(*key);
        const String* b = second.getProperty(*key);
        if (!a || !b || !a->equals(b)) std::abort();
    }
    return 0;
}
