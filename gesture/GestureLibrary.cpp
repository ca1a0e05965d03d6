// The gesture library's process-wide state behind its four exports: the stroke library, the observed windows,
// the tuning values and the recogniser. Used on the host's UI thread only.
#include "GestureLibrary.h"

#include <vector>

// Holds the single object behind the library's entry points and keeps one record for each observed
// window, owning the binding whose sink delivers pen events. init readies the stroke library,
// loads the settings and walks the window tree; enable then destroys or rebuilds bindings over the
// same records, and deinit drops everything. The sink pointer kept in a record is the key by which
// the recogniser finds its way back to a window. recognize needs no init, as it can bind the
// stroke library for the length of one call.
GestureLibrary& GestureLibrary::instance()
{
    static GestureLibrary library;
    return library;
}

int GestureLibrary::init(plat::WindowHandle window, int mode, int flag)
{
    if (flag != 1 || !plat::isWindow(window))
        return 1;
    if (!windows_.empty())
        return 1;
    if (!strokes_.bind())
        return 1;
    if (mode == 0 || mode == 1)
        mode_ = mode;
    GestureSettings::writeVersion();
    // The values must be read before attachTree, which hands traceLine to each binding it creates.
    settings_.read();
    plat::GdiRect screen;
    if (!plat::getWindowRect(window, screen))
        return 1;
    strokes_.init(screen.left, screen.top, screen.right, screen.bottom);
    attachTree(window, window);
    return 0;
}

// Goes depth first, a window before its children, while target stays the root so that the whole
// tree reports to it. A window whose binding fails gets no record, but its children are still
// visited.
void GestureLibrary::attachTree(plat::WindowHandle window, plat::WindowHandle target)
{
    auto binding = std::make_unique<GestureBinding>();
    if (binding->create(window, target, settings_.traceLine)) {
        auto record = std::make_unique<GestureWindow>();
        record->window = window;
        record->target = target;
        record->sinkKey = binding->sink();
        record->binding = std::move(binding);
        windows_.push_back(std::move(record));
    }
    // The count is of all children, also those beyond the room given: asked again with room for them all.
    std::vector<plat::WindowHandle> children(16);
    int count;
    while ((count = plat::getChildren(window, children.data(), (int)children.size())) > (int)children.size())
        children.resize(count);
    children.resize(count);
    for (plat::WindowHandle child : children)
        attachTree(child, target);
}

// The recogniser drops its pointers to the sink before the binding goes, so a timer that fires
// later finds no window through them.
void GestureLibrary::destroyBinding(GestureWindow& record)
{
    recognizer_.forgetSink(record.sinkKey);
    record.binding.reset();
    record.sinkKey = nullptr;
}

int GestureLibrary::enable(int on)
{
    if (!on) {
        for (auto& record : windows_)
            destroyBinding(*record);
        return 0;
    }
    recognizer_.clearReported();
    for (auto& record : windows_) {
        // A binding on the first record ends the loop at once, so enabling twice rebuilds nothing.
        if (record->binding)
            break;
        record->binding = std::make_unique<GestureBinding>();
        // A binding that cannot be made stays without a sink: its window reports nothing.
        if (record->binding->create(record->window, record->target, settings_.traceLine))
            record->sinkKey = record->binding->sink();
    }
    return 0;
}

void GestureLibrary::deinit()
{
    if (strokes_.isBound())
        strokes_.deInit();
    strokes_.unbind();
    for (auto& record : windows_)
        destroyBinding(*record);
    windows_.clear();
    recognizer_.reset();
}

int GestureLibrary::recognize(plat::WindowHandle window, const int32_t* points, int count)
{
    if (!plat::isWindow(window) || !points || count < 1)
        return -1;
    // Remembers who bound the library: only a binding made by this call is undone at its end.
    const bool bindHere = !strokes_.isBound();
    if (bindHere) {
        if (!strokes_.bind())
            return -1;
        plat::GdiRect screen;
        if (!plat::getWindowRect(window, screen) ||
            strokes_.init(screen.left, screen.top, screen.right, screen.bottom) == 0) {
            strokes_.unbind();
            return -1;
        }
    }
    char16_t codes[StrokeLibrary::kCodeCapacity] = {};
    int code = -1;
    if (strokes_.recognize(points, count, codes)) {
        codes[StrokeLibrary::kCodeCapacity - 1] = 0;
        code = strokes_.takeAction(codes);
    }
    if (bindHere) {
        strokes_.deInit();
        strokes_.unbind();
    }
    return code;
}

const GestureWindow* GestureLibrary::findRecord(const GestureSink* sink) const
{
    // Records without a working binding hold a null key, so a null sink would otherwise match one
    // of them.
    if (!sink)
        return nullptr;
    for (const auto& record : windows_)
        if (record->sinkKey == sink)
            return record.get();
    return nullptr;
}

void GestureLibrary::clearAllInk()
{
    for (auto& record : windows_)
        if (record->sinkKey)
            record->sinkKey->overlay()->clearInk();
}
