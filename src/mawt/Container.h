// A component with children (not owned) and keyboard focus traversal among them.
#pragma once

#include <mutex>
#include <vector>

#include "mawt/Component.h"
#include "mbase/Vector.h"

struct FocusCycle;

class Container : public Component {
public:
    Container();
    // Deletes the focus cycle; the children stay.
    ~Container() override;

    bool instanceof(int id) const override;

    virtual void setFocusOwner(Component* component);
    virtual Component* getFocusedComponent();
    virtual Component* getFocusOwner();
    virtual bool focusNext(Component* from);
    virtual bool focusPrevious(Component* from);
    // Tab and Shift+Tab move the focus; key releases without other modifiers than SHIFT are consumed.
    virtual bool handleFocusKeys(Event& event);

    void addNotify() override;
    void removeNotify() override;
    // Does not hand events to the parent: own handling, focus keys, then the dispatch by id.
    bool postEvent(Event& event) override;
    void createPeer() override;

    void add(Component* c);
    void add(const String& name, Component* c);
    // An index beyond the children or below -1 appends.
    void insert(Component* c, int index);
    void remove(Component* c);
    void removeAll();
    int getComponentCount() const { return children.size(); }
    Component* getComponent(int i) const;
    Vector* getComponents() { return &children; }
    void makeFocusCycleRoot();

    // Gives the focus to the first visible, traversable, enabled descendant of k (children in order, containers
    // searched before going on); false when there is none.
    static bool focusFirstIn(Container* k);

    // Changed by the thread that changes the tree under childrenLock; the UI thread's focus search walks a copy.
    Vector children;
    FocusCycle* focusCycle = nullptr;

private:
    // The children as they are now, taken under the lock.
    std::vector<Component*> currentChildren() const;

    mutable std::mutex childrenLock;
    // Focuses k when it takes the focus, else the first focusable descendant of k; false when neither.
    static bool focusOnOrIn(Component* k);
    // The search of a focus cycle from a component, forward or backward; it stops at the cycle's root.
    bool search(Component* from, bool forward);
};
