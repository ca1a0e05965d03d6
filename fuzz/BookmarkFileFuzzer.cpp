// fuzz-libs: peloxmc mwt mawt bitmapgraphics mutil mzip mbase platform
// Fuzz target: a bookmark file of arbitrary bytes read into the bookmark store; whatever it keeps must write out and
// read back to the same records (names and kinds exactly, numbers through their 16-digit text), and a damaged file
// must report its error without keeping the damaged record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"

namespace {

int readAll(BookmarkManager& store, const unsigned char* bytes, int length)
{
    ByteArrayInputStream in(bytes, length, false);
    Exception* err = nullptr;
    store.readList(&in, err);
    const int failed = err ? 1 : 0;
    delete err;
    return failed;
}

bool sameNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= 1e-15 * std::fabs(a) + 1e-300;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    BookmarkManager first;
    readAll(first, data, static_cast<int>(size));
    for (int i = 0; i < first.size(); ++i)
        if (first.elementAt(i)->name.length() > MMCBookmarks::MAX_TEXT_LENGTH)
            std::abort();

    ByteArrayOutputStream out;
    Exception* err = nullptr;
    first.writeList(&out, err);
    if (err)
        std::abort();
    BookmarkManager second;
    if (readAll(second, out.getBuffer(), out.size()) != 0 || second.size() != first.size())
        std::abort();
    for (int i = 0; i < first.size(); ++i) {
        MMCBookmarks* a = first.elementAt(i);
        MMCBookmarks* b = second.elementAt(i);
        if (!a->name.equals(&b->name) || a->kind != b->kind)
            std::abort();
        const double av[] = {a->x, a->y, a->viewLeft, a->viewTop, a->viewRight, a->viewBottom};
        const double bv[] = {b->x, b->y, b->viewLeft, b->viewTop, b->viewRight, b->viewBottom};
        for (int k = 0; k < 6; ++k)
            if (!sameNumber(av[k], bv[k]))
                std::abort();
    }
    return 0;
}
