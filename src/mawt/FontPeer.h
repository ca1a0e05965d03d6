// The shared, reference-counted native font of one font description.
#pragma once

#include <mutex>

#include "mawt/FontDescriptor.h"
#include "mbase/RefCounted.h"

namespace plat {
class GdiFont;
}

class FontPeer : public FontDescriptor, public RefCounted {
public:
    explicit FontPeer(const FontDescriptor& description);
    ~FontPeer() override;

    // The native font, made on first use; null when no face could be loaded.
    plat::GdiFont* getHandle();

    // The face name asked for: the name up to its first ':', logical names mapped when mapNames is set.
    String faceName() const;
    // The angle brought into 0..3599 when negative.
    int nativeAngle() const;

private:
    std::once_flag made;
    plat::GdiFont* handle = nullptr;
};
