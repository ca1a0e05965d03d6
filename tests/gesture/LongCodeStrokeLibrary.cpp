// A stroke-recognition library for tests that fills the whole code buffer it is given, with no terminator: every
// stroke is "to the right", and the action answers 3 for a text of at most 259 codes, else -1.
#include <cstdint>

namespace {

constexpr int kCodeCapacity = 268;
constexpr int kJoinedLimit = 259;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int Stroke_Init(int, int, int, int) { return 1; }

__attribute__((visibility("default"))) int Stroke_DoRecognize(const int32_t*, int count, char16_t* codes)
{
    for (int i = 0; i < kCodeCapacity; ++i)
        codes[i] = u'D';
    return count > 0;
}

__attribute__((visibility("default"))) int Stroke_TakeAction(const char16_t* codes)
{
    int length = 0;
    while (codes[length])
        ++length;
    return length <= kJoinedLimit ? 3 : -1;
}

__attribute__((visibility("default"))) void Stroke_DeInit() {}

}  // extern "C"
