// The stroke-recognition library's entry points, looked up by name.
#include <cstdint>
#include <type_traits>

#include "StrokeRecognizer.h"
#include "gesture/StrokeLibrary.h"

namespace {

// Set by Stroke_Init with a screen rectangle that has an area.
bool ready = false;

}  // namespace

extern "C" {

// A rectangle without area, such as left 10 and right 10, returns 0 and also clears an earlier
// ready state.
__attribute__((visibility("default"))) int Stroke_Init(int left, int top, int right, int bottom)
{
    ready = right > left && bottom > top;
    return ready ? 1 : 0;
}

__attribute__((visibility("default"))) int Stroke_DoRecognize(const int32_t* points, int count, char16_t* codes)
{
    // Until Stroke_Init succeeds, the && skips recognize, so codes is left unwritten.
    return ready && StrokeRecognizer::recognize(points, count, codes) ? 1 : 0;
}

__attribute__((visibility("default"))) int Stroke_TakeAction(const char16_t* codes)
{
    // Does not depend on ready: "AA" gives 0 (UP), while the mixed "AB" gives -1.
    return StrokeRecognizer::takeAction(codes);
}

__attribute__((visibility("default"))) void Stroke_DeInit() { ready = false; }

}  // extern "C"

// StrokeLibrary::bind casts the looked-up symbols to these types unchecked, so a signature changed
// on one side must fail here.
static_assert(std::is_same<decltype(&Stroke_Init), StrokeLibrary::InitEntry>::value, "Stroke_Init");
static_assert(std::is_same<decltype(&Stroke_DoRecognize), StrokeLibrary::RecognizeEntry>::value, "Stroke_DoRecognize");
static_assert(std::is_same<decltype(&Stroke_TakeAction), StrokeLibrary::TakeActionEntry>::value, "Stroke_TakeAction");
static_assert(std::is_same<decltype(&Stroke_DeInit), StrokeLibrary::DeInitEntry>::value, "Stroke_DeInit");
