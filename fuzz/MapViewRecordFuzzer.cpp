// fuzz-libs: mwtmaplet mbase platform
// Fuzz target: the kept map view record read from arbitrary bytes as the map panel reads its view file; a record
// read whole must write back to exactly its 52 bytes, and the checks of its values must answer for any bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Exception.h"
#include "mwtmaplet/MapViewRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 12)
        return 0;
    // An exact-size copy, so that a read past the end is seen.
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    DataInputStream in(new ByteArrayInputStream(copy, (int)size, false), true);
    MapViewRecord record;
    Exception* err = nullptr;
    bool read = record.read(in, err);
    if (read != (size >= (size_t)MapViewRecord::SIZE) || read == (err != nullptr))
        std::abort();
    delete err;
    if (read) {
        // Whatever the values, the checks answer without trapping.
        bool usable = record.viewIsValid();
        bool fits = record.windowFits(240, 320);
        (void)usable;
        (void)fits;
        ByteArrayOutputStream* bytes = new ByteArrayOutputStream;
        DataOutputStream out(bytes, true);
        record.write(out, err);
        if (err || bytes->size() != MapViewRecord::SIZE ||
            std::memcmp(bytes->getBuffer(), copy, MapViewRecord::SIZE) != 0)
            std::abort();
    }
    std::free(copy);
    return 0;
}
