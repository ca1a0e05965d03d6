// fuzz-libs: peloxmc mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: the account server's answer as arbitrary bytes, decoded as UTF-8 and imported into a store holding
// one bookmark of the user and one imported before. The import answers one of its four results; the user's bookmark
// always stays; a failure leaves the store as it was; a success leaves at most the allowed number of imported
// bookmarks, all at finite places. Every quoted field read from the whole text as one line stays within that line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mbase/String.h"
#include "mbase/System.h"
#include "peloxmc/AccountAnswer.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"

namespace {

struct Runtime {
    Runtime() { System::init(); }
};

void add(BookmarkManager& store, const char16_t* name, int32_t kind)
{
    MMCBookmarks* b = new MMCBookmarks(String(name), 1.0, 2.0, 0.0, 0.0, 0.0, 0.0);
    b->kind = kind;
    store.insertSorted(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    if (size > 262144)
        return 0;
    String text;
    text.fromUTF8(data, static_cast<int>(size));

    BookmarkManager store;
    add(store, u"own", MMCBookmarks::KIND_DEVICE);
    add(store, u"imported", MMCBookmarks::KIND_ACCOUNT);
    const int result = AccountAnswer::importAddresses(&store, text);
    if (result != AccountAnswer::OK && result != AccountAnswer::HEADER_ERROR &&
        result != AccountAnswer::SERVER_ERROR && result != AccountAnswer::ADDRESS_ERROR)
        std::abort();
    int own = 0, imported = 0;
    for (int i = 0; i < store.size(); ++i) {
        MMCBookmarks* b = store.elementAt(i);
        if (b->kind == MMCBookmarks::KIND_DEVICE) {
            ++own;
            continue;
        }
        ++imported;
        if (!std::isfinite(b->x) || !std::isfinite(b->y))
            std::abort();
    }
    if (own != 1 || imported > AccountAnswer::MAX_ADDRESSES)
        std::abort();
    if (result != AccountAnswer::OK && (imported != 1 || !store.findByName(String(u"imported"))))
        std::abort();

    String field;
    const int end = text.length();
    int pos = 0;
    while (AccountAnswer::readQuotedField(field, text, pos, end)) {
        if (pos > end || field.length() > end)
            std::abort();
    }
    if (pos > end)
        std::abort();
    return 0;
}
