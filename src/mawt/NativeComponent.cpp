// A component backed by a control of the window system; a class of its own that nothing creates.
#include "mawt/NativeComponent.h"

#include "mawt/MawtClassIds.h"

bool NativeComponent::instanceof(int id) const { return id == OID_NATIVECOMPONENT || Component::instanceof(id); }
