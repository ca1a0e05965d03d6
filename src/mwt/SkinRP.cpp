// The root skin panel: painting, event translation, tooltips, sliding, the font cache and the "SkinRP" thread.
#include "mwt/SkinRP.h"

#include <chrono>

#include "mawt/ComponentPeer.h"
#include "mawt/Event.h"
#include "mawt/FontMetrics.h"
#include "mawt/Frame.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/MawtClassIds.h"
#include "mawt/Rectangle.h"
#include "mawt/Toolkit.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "mwt/MWTClassFactory.h"
#include "mwt/MWTComponent.h"
#include "mwt/MWTPackage.h"
#include "mwt/MwtClassIds.h"
#include "mwt/ToolTipPanel.h"

namespace {

// Joins a widget tree to the toolkit panel that hosts it. Toolkit events pass through handleEvent,
// which maps soft keys, tracks the pointer and hands them to the tree under the lock; painting
// goes through a back buffer. onTrigger starts the thread, asks for tooltips and animates the
// tree. Events posted by pushEvent travel through a pipe to that thread, and a set of waiting
// posts decides who may still handle them. Pipe and set live in a shared part that the thread also
// holds, so they outlast the panel if need be.
constexpr int SOFT_KEY_REPEAT_MS = 1500;
constexpr int TOOLTIP_QUERY = 555;
constexpr int POINTER_LEFT_POSITION = 556;

} // namespace

// Runs when both the panel and its thread have let go. A claimed post has already left the set, so
// it is not deleted twice.
SkinRP::Shared::~Shared()
{
    for (PostedEvent* p : waitingPosts)
        delete p;
}

// eventPipe is initialised from shared, and members are built in the order of their declaration,
// so shared must stay declared before it.
SkinRP::SkinRP(AppContext* appContext)
    : Thread(String(u"SkinRP")), appContext(appContext), shared(std::make_shared<Shared>()),
      eventPipe(shared->eventPipe), nativeOwners(50, 1.5), fontCache(50, 1.5)
{
    if (MWTPackage* package = MWTPackage::getInstance()) {
        if (!package->factory)
            package->factory = new MWTClassFactory;
        appContext->registerFactory(package->factory, true);
    }
    enabled = true;
    // The panel takes the toolkit focus whenever its widget tree takes the focus: keys then come to the tree, not
    // to an embedded control that had the focus before.
    focusable = true;
    if (Trigger* trigger = appContext->getTrigger())
        trigger->registerClient(this, true);
    tooltip = new ToolTipPanel;
    add(tooltip);
    // The tiny image is there to supply a Graphics for measuring fonts. Without it, getFontMetrics
    // returns null for any font not yet cached.
    metricsImage = Image::createImage(1, 1, 0);
    metricsGraphics = metricsImage ? metricsImage->getGraphics(nullptr) : nullptr;
}

SkinRP::~SkinRP()
{
    // The trigger is left before the fields that onTrigger uses are torn down.
    leaveTrigger();
    if (isAlive()) {
        requestStop();
        // The wait is bounded, so a handler that does not return cannot block the deletion for
        // good.
        if (!join(STOP_WAIT_MS) && leave()) {
            // A handler holds the thread: it ends at its next step, with the shared part alone.
            Log::getLog()->log(String(u"SkinRP: the thread did not stop, left running"), 4);
        }
    } else if (eventPipe.size() >= 0) {
        // Events posted to a thread that never ran.
        while (eventPipe.size() > 0) {
            MsgPipeCommand* c = eventPipe.pop();
            if (c->cmd == CMD_EVENT)
                discardPosted(reinterpret_cast<PostedEvent*>(c->arg1));
            delete c;
        }
    }
    // What is left waits for the UI thread, whose messages went with the panel's window.
    if (Toolkit* toolkit = Toolkit::getDefaultToolkit(); toolkit && peer)
        toolkit->forgetWindow(peer->window);
    // The graphics goes before the image it draws into.
    delete bufferGraphics;
    delete backBuffer;
    cacheLock.lock();
    // The cache owns its fonts and metrics: pointers handed out by getFont and getFontMetrics end
    // here.
    fontCache.clear(true, true);
    cacheLock.unlock();
    remove(tooltip);
    delete tooltip;
    delete metricsGraphics;
    delete metricsImage;
    if (MWTPackage* package = MWTPackage::getInstance()) {
        if (package->factory) {
            appContext->registerFactory(package->factory, false);
            delete package->factory;
            package->factory = nullptr;
        }
    }
}

bool SkinRP::instanceof(int classId) const
{
    return classId == OID_SKINRP || Panel::instanceof(classId) || UITriggerClient::instanceof(classId);
}

void SkinRP::lock()
{
    // The order is fixed: the trigger's client lock first, then the panel lock. Taking them the
    // other way round elsewhere could deadlock with this.
    if (Trigger* trigger = appContext->getTrigger())
        trigger->getClientLock().lock();
    panelLock.lock();
}

bool SkinRP::tryLock()
{
    Trigger* trigger = appContext->getTrigger();
    if (trigger && !trigger->getClientLock().tryLock())
        return false;
    if (panelLock.tryLock())
        return true;
    // The client lock is given back when the panel lock is busy, so a failed attempt holds
    // neither.
    if (trigger)
        trigger->getClientLock().unlock();
    return false;
}

void SkinRP::unlock()
{
    panelLock.unlock();
    if (Trigger* trigger = appContext->getTrigger())
        trigger->getClientLock().unlock();
}

void SkinRP::setRoot(MWTComponent* widget)
{
    lock();
    root = widget;
    // The panel is set before initSkin, so that the widget already knows it while its skin is set
    // up.
    widget->skinRP = this;
    widget->initSkin(nullptr, nullptr);
    unlock();
}

void SkinRP::setBounds(int nx, int ny, int w, int h)
{
    if (w < 1 || h < 1)
        return;
    lock();
    // The buffer is replaced when it is too small either way, with 10 to spare: a size of 200 by
    // 100 makes 210 by 110, and growing by up to 10 needs no new image. Its graphics belongs to
    // the old image and goes with it.
    if (!backBuffer || backBuffer->getWidth() < w || backBuffer->getHeight() < h) {
        delete bufferGraphics;
        bufferGraphics = nullptr;
        delete backBuffer;
        backBuffer = Image::createImage(w + 10, h + 10, 0);
    }
    if (root)
        root->setBounds(nx, ny, w, h);
    frame = nullptr;
    // The nearest enclosing frame is looked up afresh each time, since the panel may have been
    // moved to another parent; without one, frame stays null.
    for (Container* p = getParent(); p; p = p->getParent()) {
        if (p->instanceof(OID_FRAME)) {
            frame = static_cast<Frame*>(p);
            break;
        }
    }
    unlock();
    Panel::setBounds(nx, ny, w, h);
}

void SkinRP::update(Graphics& g)
{
    lock();
    if (backBuffer) {
        bufferGraphics = backBuffer->getGraphics(bufferGraphics);
        if (bufferGraphics) {
            Rectangle clip;
            g.getClipBounds(clip);
            // The buffer takes over the clip of the target, so the tree paints just the part that
            // was asked for.
            bufferGraphics->resetClip();
            bufferGraphics->clipRect(clip);
            if (root && root->isVisible()) {
                root->update(*bufferGraphics, false);
            } else {
                bufferGraphics->setColor(background);
                bufferGraphics->fillRect(0, 0, width, height);
            }
            bufferGraphics->dispose();
            g.drawImage(backBuffer, 0, 0, 256);
        }
    }
    unlock();
}

// False means the event goes no further and handleEvent returns result; true lets it go on,
// possibly with a rewritten id and key.
bool SkinRP::mapSoftKeys(Event& event, bool& result)
{
    bool fromMenu = false;
    switch (event.key) {
    // A menu command is turned into a press of the soft key, and its time is kept to recognise the
    // same key arriving a second time.
    case KEY_MENU_FIRST:
        event.id = Event::KEY_PRESSED;
        event.key = KEY_SOFT1;
        firstSoftKeyTime = event.when;
        fromMenu = true;
        break;
    case KEY_MENU_SECOND:
        event.id = Event::KEY_PRESSED;
        event.key = KEY_SOFT2;
        secondSoftKeyTime = event.when;
        fromMenu = true;
        break;
    // A function key's release stays a release: its stroke presses the soft key once.
    case KEY_F1:
        if (event.id != Event::KEY_RELEASED)
            event.id = Event::KEY_PRESSED;
        event.key = KEY_SOFT1;
        break;
    case KEY_F2:
        if (event.id != Event::KEY_RELEASED)
            event.id = Event::KEY_PRESSED;
        event.key = KEY_SOFT2;
        break;
    case KEY_ACTION:
        result = true;
        return false;
    default:
        break;
    }
    // The command has just set the time itself; without this return it would be dropped as its own
    // repeat. For a command at 10000, a key at 10400 is dropped and one at 11500 passes.
    if (fromMenu)
        return true;
    // The same soft key may come as a menu command and as a key: the key is dropped shortly after the command.
    if ((event.key == KEY_SOFT1 && event.when - firstSoftKeyTime < SOFT_KEY_REPEAT_MS) ||
        (event.key == KEY_SOFT2 && event.when - secondSoftKeyTime < SOFT_KEY_REPEAT_MS)) {
        result = false;
        return false;
    }
    return true;
}

bool SkinRP::handleEvent(Event& event)
{
    bool result = false;
    if (event.id >= Event::KEY_TYPED && event.id <= Event::KEY_RELEASED && !mapSoftKeys(event, result))
        return result;
    lock();
    {
        MWTComponent::DispatchScope dispatch;
        // The pointer is tracked before delivery, because deliver tests the root against lastX and
        // lastY.
        trackPointer(event);
        result = deliver(event);
    }
    unlock();
    return result;
}

void SkinRP::hideToolTip()
{
    // The caller holds the lock and has it again on return, but it is open while the tooltip
    // hides. Other threads may change the tree or the focus meanwhile, so such state must be read
    // afterwards.
    unlock();
    tooltip->hide();
    lock();
}

void SkinRP::dispatchAt(int id, int px, int py)
{
    if (!root)
        return;
    Event e(static_cast<Component*>(this), System::currentTimeMillis(), id, px, py);
    root->dispatchMouseEvent(e, root->contains(px, py));
}

void SkinRP::trackPointer(Event& event)
{
    switch (event.id) {
    case Event::MOUSE_DOWN:
    case Event::MOUSE_UP:
        lastX = event.x;
        lastY = event.y;
        if (tooltip->isVisible())
            hideToolTip();
        tooltipTimer.reset();
        break;
    case Event::MOUSE_MOVE:
    case Event::MOUSE_DRAG:
        // The old position is sent out before the new one is stored below.
        dispatchAt(POINTER_LEFT_POSITION, lastX, lastY);
        if (tooltip->isVisible()) {
            // The count starts at 2 when the tooltip is shown and is tested before it drops, so
            // three moves are let pass and the fourth hides it.
            if (tooltipMoves-- < 0)
                hideToolTip();
        } else {
            tooltipTimer.start();
        }
        lastX = event.x;
        lastY = event.y;
        break;
    case Event::MOUSE_ENTER:
        if (root)
            root->handleSkinEvent(Event::MOUSE_ENTER, root, -1, -1, false, nullptr, &event);
        break;
    case Event::MOUSE_EXIT:
        // -1 also holds back the tooltip query, as onTrigger asks for lastX of at least 1.
        lastX = -1;
        dispatchAt(POINTER_LEFT_POSITION, -1, lastY);
        if (tooltip->isVisible())
            hideToolTip();
        if (root)
            root->handleSkinEvent(Event::MOUSE_EXIT, root, -1, -1, false, nullptr, &event);
        break;
    default:
        break;
    }
}

MWTComponent* SkinRP::nativeOwnerOf(Component* c)
{
    // The event may come from a component nested inside an embedded control, so its parents are
    // searched up to the nearest registered one.
    for (; c; c = c->getParent())
        if (MWTComponent* w = static_cast<MWTComponent*>(nativeOwners.get(c)))
            return w;
    return nullptr;
}

void SkinRP::focusNativeOwner(Component* c)
{
    MWTComponent* owner = nativeOwnerOf(c);
    // A widget that moves the toolkit focus back must not recurse without end.
    if (!owner || focusDepth >= 5)
        return;
    ++focusDepth;
    owner->requestFocus();
    --focusDepth;
}

void SkinRP::setFocusOwner(Component* component)
{
    Panel::setFocusOwner(component);
    // When the panel itself takes the focus, no embedded control is involved and the tree's focus
    // stays as it is.
    if (!component || component == this)
        return;
    lock();
    {
        MWTComponent::DispatchScope dispatch;
        focusNativeOwner(component);
    }
    unlock();
}

bool SkinRP::tabFromNative(Component* from, bool backwards)
{
    lock();
    MWTComponent* owner = nativeOwnerOf(from);
    unlock();
    if (!owner)
        return false;
    // The control is the target, so deliver hands this Tab to the widget that owns it. The result
    // is true whatever the widget does with it; Panel's own focus order serves just controls that
    // no widget owns.
    Event tab(from, System::currentTimeMillis(), Event::KEY_PRESSED, 0, 0, 9, 9, backwards ? Event::SHIFT_MASK : 0);
    handleEvent(tab);
    return true;
}

bool SkinRP::focusNext(Component* from) { return tabFromNative(from, false) || Panel::focusNext(from); }

bool SkinRP::focusPrevious(Component* from) { return tabFromNative(from, true) || Panel::focusPrevious(from); }

bool SkinRP::deliver(Event& event)
{
    const int id = event.id;
    if (!root)
        return Component::handleEvent(event);
    if (id == Event::WINDOW_DEACTIVATED || id == Event::WINDOW_ACTIVATED) {
        root->handleSkinEvent(id, root, 0, 0, false, nullptr, &event);
        return true;
    }
    Component* target = dynamic_cast<Component*>(event.target);
    if (target && target != this) {
        // Events of an embedded control go straight to its owner and skip the focus chain below.
        // Gaining the focus is the exception: it moves the tree's focus to the owner.
        if (MWTComponent* owner = nativeOwnerOf(target)) {
            if (id != Event::GOT_FOCUS)
                return owner->handleSkinEvent(id, owner, event.x, event.y, false, nullptr, &event) != 0;
            focusNativeOwner(target);
            return true;
        }
    }
    if (id >= 400 && id <= 499) {
        if (id == Event::KEY_PRESSED) {
            if (tooltip->isVisible())
                hideToolTip();
            tooltipTimer.reset();
        }
        // Read after hideToolTip, which opens the lock and may let the focus change.
        MWTComponent* owner = focusOwner;
        // The event climbs from the focused widget until a handler returns non-zero; the source
        // stays the focused widget all the way up. The key counts as handled even if none took it.
        for (MWTComponent* w = owner; w; w = w->parent)
            if (w->handleSkinEvent(id, owner, 0, 0, false, nullptr, &event) != 0)
                break;
        return true;
    }
    if (id >= 500 && id <= 599)
        return root->dispatchMouseEvent(event, root->contains(lastX, lastY));
    if (id == Event::LOST_FOCUS)
        return true;
    return Component::handleEvent(event);
}

FontMetrics* SkinRP::getFontMetrics(const Font& f)
{
    cacheLock.lock();
    // scratchKey is reused by each call, so it may be touched only under cacheLock, and the cache
    // gets a copy of it. The result is a key such as "METRICS|Sans|0|12".
    scratchKey = u"METRICS|";
    scratchKey.append(f.getName()).append(u'|').append(f.getStyle()).append(u'|').append(f.getSize());
    FontMetrics* metrics = static_cast<FontMetrics*>(fontCache.get(&scratchKey));
    if (!metrics && metricsGraphics) {
        metrics = metricsGraphics->getFontMetrics(f);
        // A failed measurement is not cached, so the next call tries again.
        if (metrics)
            fontCache.put(new String(scratchKey), metrics, true, true);
    }
    cacheLock.unlock();
    return metrics;
}

Font* SkinRP::getFont(const String& fontName, int style, int size)
{
    // Face names come from skins: a font's key starts otherwise than every metrics key, so that a face named like
    // one never finds metrics in the shared cache, nor do metrics find such a font.
    String key(u"FONT|");
    key.append(fontName).append(u'|').append(style).append(u'|').append(size);
    cacheLock.lock();
    Font* f = static_cast<Font*>(fontCache.get(&key));
    if (!f) {
        // The cache keeps the font and every later request for the same name, style and size gets
        // the same pointer; callers must not delete it.
        f = new Font(fontName.c_str(), style, size, 0, true);
        fontCache.put(new String(key), f, true, true);
    }
    cacheLock.unlock();
    return f;
}

// Nothing to do: a font stays cached until the panel is deleted, and the same holds for metrics.
void SkinRP::releaseFont(Font*) {}

void SkinRP::releaseFontMetrics(FontMetrics*) {}

int SkinRP::pushEvent(PostedEvent* posted)
{
    // The post is entered before the push, since the thread may pop it at once and would drop a
    // post it does not find in the set.
    keepPosted(posted);
    int pushed = eventPipe.push(CMD_EVENT, 1, reinterpret_cast<MWORD>(posted), 0);
    // A refused post is withdrawn from the set but not deleted here; a negative result leaves it
    // with the caller.
    if (pushed < 0)
        claimPosted(posted);
    return pushed;
}

void SkinRP::keepPosted(PostedEvent* posted)
{
    std::lock_guard<std::mutex> held(shared->postedLock);
    shared->waitingPosts.insert(posted);
}

bool SkinRP::claimPosted(PostedEvent* posted) { return claim(*shared, posted); }

bool SkinRP::claim(Shared& s, PostedEvent* posted)
{
    std::lock_guard<std::mutex> held(s.postedLock);
    // The post leaves the set in either case; true says that it was still waiting and that its
    // target has not been forgotten.
    return s.waitingPosts.erase(posted) > 0 && posted->target;
}

void SkinRP::forgetPosted(const MWTComponent* widget)
{
    std::lock_guard<std::mutex> held(shared->postedLock);
    // The posts stay queued without a target. The thread then fails to claim them and deletes them
    // unhandled.
    for (PostedEvent* posted : shared->waitingPosts)
        if (posted->target == widget)
            posted->target = nullptr;
}

bool SkinRP::awaitHandled(const MWTComponent* widget, int ms)
{
    Shared& s = *shared;
    std::unique_lock<std::mutex> held(s.postedLock);
    // A handler that removes its own widget runs on this very thread and would otherwise wait for
    // itself.
    if (s.handlingThread == std::this_thread::get_id())
        return true;
    // False means the time ran out with the widget's handler still running.
    return s.handled.wait_for(held, std::chrono::milliseconds(ms), [&] { return s.handling != widget; });
}

bool SkinRP::claimForHandling(Shared& s, PostedEvent* posted)
{
    std::lock_guard<std::mutex> held(s.postedLock);
    // Claiming and marking happen under one hold of the lock. A widget that calls forgetPosted and
    // then awaitHandled thus either withdraws the post in time or sees it being handled.
    if (s.waitingPosts.erase(posted) == 0 || !posted->target)
        return false;
    s.handling = posted->target;
    s.handlingThread = std::this_thread::get_id();
    return true;
}

void SkinRP::endHandling(Shared& s)
{
    std::lock_guard<std::mutex> held(s.postedLock);
    s.handling = nullptr;
    s.handlingThread = std::thread::id();
    s.handled.notify_all();
}

void SkinRP::discardPosted(PostedEvent* posted) { discard(*shared, posted); }

void SkinRP::discard(Shared& s, PostedEvent* posted)
{
    // The post must leave the set before it is deleted, or the destructor of Shared would delete
    // it again.
    claim(s, posted);
    delete posted;
}

void SkinRP::run()
{
    // Taken once: a panel deleted while a handler holds this thread leaves it, and the thread goes on with these
    // alone.
    std::shared_ptr<Shared> s = shared;
    for (;;) {
        MsgPipeCommand* c = s->eventPipe.pop();
        if (!c)
            return;
        // Copied because the command is deleted before its kind is tested.
        const int cmd = c->cmd;
        if (cmd == CMD_EVENT) {
            PostedEvent* p = reinterpret_cast<PostedEvent*>(c->arg1);
            // A widget that goes meanwhile may wait for the handler (see awaitHandled).
            if (claimForHandling(*s, p)) {
                {
                    MWTComponent::DispatchScope dispatch;
                    p->target->handleSkinEvent(p->id, p->source, p->x, p->y, p->flag, p->arg, p->event);
                }
                endHandling(*s);
            }
            // Claimed or not, the post has left the set by now, so it is deleted here once.
            delete p;
        }
        delete c;
        if (cmd != CMD_STOP_LOOP && cmd != CMD_CLOSE)
            continue;
        // Both ends close the pipe: later posts are refused instead of queueing for a thread that is gone.
        while (s->eventPipe.size() > 0) {
            MsgPipeCommand* left = s->eventPipe.pop();
            if (left->cmd == CMD_EVENT)
                discard(*s, reinterpret_cast<PostedEvent*>(left->arg1));
            delete left;
        }
        s->eventPipe.close();
        return;
    }
}

void SkinRP::requestStop()
{
    leaveTrigger();
    Thread::requestStop();
    // The command wakes a thread waiting in pop; without it the loop would not notice the request.
    if (isAlive())
        eventPipe.push(CMD_CLOSE, MsgPipeCommand::URGENT, 0, 0);
}

int SkinRP::getInterval() { return 50; }

void SkinRP::onTrigger()
{
    if (!root)
        return;
    // The thread starts with the first trigger that finds a root, not in the constructor. Posts
    // made earlier wait in the pipe.
    if (!threadStarted) {
        threadStarted = true;
        start();
    }
    if (tooltipTimer.elapsed() > tooltipDelay && lastX >= 1) {
        tooltipTimer.reset();
        Event query(static_cast<Component*>(this), System::currentTimeMillis(), TOOLTIP_QUERY, lastX, lastY);
        query.arg = nullptr;
        // The client lock is already held by the caller of onTrigger, so the panel lock alone is
        // taken here.
        panelLock.lock();
        {
            MWTComponent::DispatchScope dispatch;
            root->dispatchMouseEvent(query, root->contains(lastX, lastY));
        }
        panelLock.unlock();
        // A widget under the pointer may leave its text in query.arg. The object then belongs to
        // this method, which deletes it below whatever its type.
        String* text = dynamic_cast<String*>(query.arg);
        Trigger* trigger = appContext->getTrigger();
        // The client lock is opened while the tooltip is shown and taken back afterwards, so the
        // caller finds it held as before.
        if (trigger)
            trigger->getClientLock().unlock();
        if (text && text->length() > 0) {
            tooltip->showText(*text, lastX, lastY, width, height, root);
            tooltipMoves = 2;
        }
        if (trigger)
            trigger->getClientLock().lock();
        delete query.arg;
    }
    lock();
    // root is tested again because the locks were open in between.
    if (root) {
        MWTComponent::DispatchScope dispatch;
        root->animate(this);
    }
    unlock();
}
