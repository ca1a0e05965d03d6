// The focus cycle of a focus-cycle root: the container that owns it and the component that last reported the focus.
#pragma once

class Component;
class Container;

struct FocusCycle {
    Container* root;
    Component* owner = nullptr;
};
