// The focus cycle of a focus-cycle root: the container that owns it and the component that last reported the focus.
#pragma once

#include "mbase/AtomicPointer.h"

class Component;
class Container;

struct FocusCycle {
    Container* root;
    // Set by the UI thread's focus changes and by threads that take components out of the tree.
    AtomicPointer<Component> owner;
};
