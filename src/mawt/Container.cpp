// A component with children (not owned) and keyboard focus traversal among them.
#include "mawt/Container.h"

#include "mawt/Event.h"
#include "mawt/FocusCycle.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Toolkit.h"
#include "mbase/Assert.h"

namespace {

bool takesFocus(Component* k) { return k->isVisible() && k->isFocusTraversable() && k->isEnabled(); }

} // namespace

Container::Container() : children(0) { focusable = false; }

Container::~Container()
{
    // The false keeps the vector from deleting the children, which the container does not own.
    children.removeAllElements(false);
    delete focusCycle;
}

bool Container::instanceof(int id) const { return id == OID_CONTAINER || Component::instanceof(id); }

// Climbs to the nearest container that has a focus cycle and records the owner there; with none up
// to the top, nothing is recorded. It changes only the record and does not move the focus.
void Container::setFocusOwner(Component* component)
{
    if (focusCycle)
        focusCycle->owner = component;
    else if (Container* up = parent)
        up->setFocusOwner(component);
}

Component* Container::getFocusedComponent()
{
    Component* owner = getFocusOwner();
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    // The cycle's owner is what the cycle remembers; it counts as focused only while the toolkit
    // names the same component.
    return toolkit && owner == toolkit->focused ? owner : nullptr;
}

Component* Container::getFocusOwner()
{
    if (focusCycle)
        return focusCycle->owner;
    Container* up = parent;
    // Without a cycle of its own a container asks its parent for the focused component, so the
    // answer is null unless the owner really has the focus. The container with the cycle returns
    // its owner in either case.
    return up ? up->getFocusedComponent() : nullptr;
}

bool Container::focusNext(Component* from)
{
    if (focusCycle)
        return search(from, true);
    Container* up = parent;
    // With no cycle up to the top the answer is true although no focus has moved.
    return up ? up->focusNext(from) : true;
}

bool Container::focusPrevious(Component* from)
{
    if (focusCycle)
        return search(from, false);
    Container* up = parent;
    return up ? up->focusPrevious(from) : true;
}

bool Container::handleFocusKeys(Event& event)
{
    if (event.id != Event::KEY_PRESSED && event.id != Event::KEY_RELEASED)
        return false;
    // Control, Alt or Meta leaves the key to the dispatch that follows in postEvent.
    if (event.modifiers & ~Event::SHIFT_MASK)
        return false;
    if (event.id == Event::KEY_RELEASED)
        return true;
    if (event.key != 9 || !focusCycle)
        return false;
    // False when the search finds nobody; the Tab press then goes on to dispatchById.
    return search(focusCycle->owner, !event.isShiftDown());
}

std::vector<Component*> Container::currentChildren() const
{
    // The lock covers only the copying. The search calls requestFocus on the copy without it, so
    // code run from there may change the children without blocking on this mutex.
    std::lock_guard<std::mutex> held(childrenLock);
    std::vector<Component*> now;
    now.reserve((size_t)children.size());
    for (int i = 0; i < children.size(); i++)
        now.push_back(static_cast<Component*>(children.elementAt(i)));
    return now;
}

bool Container::focusFirstIn(Container* k)
{
    // Depth first: a child container is searched to its end before the next sibling is tried.
    for (Component* c : k->currentChildren())
        if (focusOnOrIn(c))
            return true;
    return false;
}

bool Container::focusOnOrIn(Component* k)
{
    if (takesFocus(k)) {
        k->requestFocus();
        return true;
    }
    // A container, met forward or backward, gives its first focusable descendant.
    Container* inner = dynamic_cast<Container*>(k);
    return inner && focusFirstIn(inner);
}

// Looks at the siblings beyond the start, then climbs to the parent and looks beyond that, up to
// the cycle's root, without wrapping round. It needs focusCycle to be set, which each caller tests
// first.
bool Container::search(Component* from, bool forward)
{
    if (!from || !from->getParent())
        return false;
    const int step = forward ? 1 : -1;
    for (Component* c = from;;) {
        Container* p = c->getParent();
        // Another thread may take c out meanwhile: the search then ends.
        if (!p)
            return false;
        std::vector<Component*> siblings = p->currentChildren();
        int at = -1;
        for (int i = (int)siblings.size() - 1; i >= 0 && at < 0; i--)
            if (siblings[(size_t)i] == c)
                at = i;
        // From B among A, B and C the position is 1: forward tries C, backward tries A. If c has
        // left the list meanwhile the position is -1, so forward starts at the first child and
        // backward tries nothing.
        for (int i = at + step; i >= 0 && i < (int)siblings.size(); i += step)
            if (focusOnOrIn(siblings[(size_t)i]))
                return true;
        if (p == focusCycle->root || !p->getParent())
            return false;
        // Going on from the container itself skips the children already tried.
        c = p;
    }
}

void Container::addNotify()
{
    // The container goes first, because child windows are created under the parent's window.
    // removeNotify runs in the opposite order.
    Component::addNotify();
    for (int i = 0; i < children.size(); i++)
        static_cast<Component*>(children.elementAt(i))->addNotify();
}

void Container::removeNotify()
{
    for (int i = 0; i < children.size(); i++)
        static_cast<Component*>(children.elementAt(i))->removeNotify();
    Component::removeNotify();
}

bool Container::postEvent(Event& event)
{
    if (handleEvent(event))
        return true;
    if (handleFocusKeys(event))
        return true;
    return Component::dispatchById(event);
}

void Container::createPeer() { Component::createPeer(); }

void Container::add(Component* c) { insert(c, -1); }

void Container::add(const String&, Component* c) { insert(c, -1); }

void Container::insert(Component* c, int index)
{
    // Out-of-range indexes become -1, which appends. The index is compared again after c has left
    // its old place: moving the first of three children to index 3 passes here, then finds two
    // children left and appends.
    if (index > children.size() || index < -1)
        index = -1;
    if (dynamic_cast<Container*>(c)) {
        // A container must not be put into itself or into one of its descendants: the parent chain
        // would become a ring and the loops that climb it would not end.
        for (Component* p = this; p; p = p->getParent())
            if (p == c)
                assertionFailed(__FILE__, __LINE__, "false", String());
    }
    if (Container* old = c->getParent()) {
        // The peer goes while c still has its old parent. The old cycle's owner is then reset to
        // the container, so that it does not go on naming a component that has left.
        if (old->peer)
            c->removeNotify();
        old->setFocusOwner(old);
        {
            std::lock_guard<std::mutex> held(old->childrenLock);
            old->children.removeElement(c, false);
        }
        c->parent = nullptr;
    }
    {
        std::lock_guard<std::mutex> held(childrenLock);
        // A child inserted again into its own container has just left it: an index past the children that remain
        // appends.
        if (index == -1 || index > children.size())
            children.addElement(c);
        else
            children.insertElementAt(c, index);
    }
    // The parent is set before addNotify, since the child's window is created under the parent's.
    // If this container has no peer yet, the child gets its turn in Container::addNotify.
    c->parent = this;
    if (peer)
        c->addNotify();
}

void Container::remove(Component* c)
{
    // A null or another container's child is ignored.
    if (!c || c->getParent() != this)
        return;
    if (peer)
        c->removeNotify();
    setFocusOwner(this);
    {
        std::lock_guard<std::mutex> held(childrenLock);
        int at = children.lastIndexOf(c);
        if (at >= 0)
            children.removeElementAt(at, false);
    }
    c->parent = nullptr;
}

void Container::removeAll()
{
    // Children go from the end, so none has to shift. The lock is left to remove, which takes it
    // for each child; holding it here as well would deadlock.
    while (children.size() > 0)
        remove(static_cast<Component*>(children.elementAt(children.size() - 1)));
}

Component* Container::getComponent(int i) const
{
    Component* c = static_cast<Component*>(children.elementAt(i));
    if (!c)
        assertionFailed(__FILE__, __LINE__, "c", String());
    return c;
}

void Container::makeFocusCycleRoot()
{
    // A second call keeps the existing cycle and its owner. The destructor deletes it.
    if (!focusCycle)
        focusCycle = new FocusCycle{this};
}
