// A point object's paint rule whose icon cycles through timed steps, moved on by the application trigger.
#include "peloxmrc/AnimationPaintRule.h"

#include "mutil/Trigger.h"
#include "peloxmrc/MRCObjectOwner.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

}  // namespace

// Shows a point object's icon as a repeating sequence of steps read from its record. The
// constructor finds the steps and their field positions, then registers with the trigger. From
// then on onTrigger counts down the current step's duration, moves currentStep on and asks the
// owner to repaint, while prepareIcon draws whatever step is current. Both threads share
// currentStep, so a reader that needs several values of one step must load it once.
AnimationPaintRule::AnimationPaintRule(MGeneric* record, MRCObjectOwner* owner) : MRCLocationPaintRule(record, owner)
{
    int n = record ? record->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        if (record->getDescriptor()->getType(i) != D::MGENERIC_ARR || !RecordFields::named(record, i, u"AnimationSteps"))
            continue;
        steps = record->getARR(i);
        // Field positions are taken from the first step and used for all of them, so the steps
        // must share one field layout.
        MGeneric* first = step(0);
        int fields = first ? first->getFieldCount() : 0;
        for (int f = 0; f < fields; f++) {
            int type = first->getDescriptor()->getType(f);
            if (type == D::STRING && RecordFields::named(first, f, u"LogoURL"))
                logoUrlIndex2 = f;
            else if (type == D::INT && RecordFields::named(first, f, u"SymbolID"))
                symbolIdIndex = f;
            else if (type == D::INT && RecordFields::named(first, f, u"Duration"))
                durationIndex = f;
        }
    }
    // Registered last, because onTrigger may run from here on and needs the steps and field
    // positions in place.
    if (Trigger* trigger = owner ? owner->getTrigger() : nullptr)
        trigger->registerClient(this, true);
}

AnimationPaintRule::~AnimationPaintRule()
{
    // The trigger fires its clients under its client lock, which the unregistration takes: after it no
    // onTrigger runs or starts.
    leaveTrigger();
    // Each step's cache owns its icon styles, so both are freed here. Slots of steps not yet asked
    // for can be empty.
    for (int i = 0; i < stepCaches.size(); i++) {
        Vector* cache = static_cast<Vector*>(stepCaches.elementAt(i));
        if (!cache)
            continue;
        for (int k = 0; k < cache->size(); k++)
            delete static_cast<IconStyle*>(cache->elementAt(k));
        delete cache;
    }
    stepCaches.removeAllElements(false);
}

bool AnimationPaintRule::instanceof(int classId) const
{
    return classId == OID_ANIMATIONPAINTRULE || classId == OID_MRCPAINTRULEBASE || Object::instanceof(classId) ||
           TriggerClient::instanceof(classId);
}

int AnimationPaintRule::stepCount() const { return steps ? steps->size() : 0; }

MGeneric* AnimationPaintRule::step(int index) const
{
    if (index < 0 || index >= stepCount())
        return nullptr;
    return static_cast<MGeneric*>(steps->elementAt(index));
}

void AnimationPaintRule::prepareIcon(MapTransform* view, double upperMPP)
{
    // The trigger thread moves the step on while this runs on the render thread.
    int shown = currentStep.load();
    // All three arguments use the one loaded index; loading it for each could put one step's icon
    // into another step's cache.
    prepareIconFrom(view, upperMPP, cacheOf(shown), symbolOf(shown), logoOf(shown));
}

int AnimationPaintRule::symbolOf(int index) const { return RecordFields::intAt(step(index), symbolIdIndex, -1); }

const MCHAR* AnimationPaintRule::logoOf(int index) const
{
    MGeneric* s = step(index);
    if (!RecordFields::has(s, logoUrlIndex2, D::STRING))
        return nullptr;
    return s->getSTRING(logoUrlIndex2);
}

Vector* AnimationPaintRule::cacheOf(int index)
{
    // Without steps, or for an index outside them, the rule's ordinary icon cache serves.
    if (index < 0 || index >= stepCount())
        return &iconCache;
    Vector* cache = index < stepCaches.size() ? static_cast<Vector*>(stepCaches.elementAt(index)) : nullptr;
    // A step's cache is made on first use, and keeping one per step lets icons be reused when the
    // sequence comes round again.
    if (!cache) {
        cache = new Vector(SCALE_STEPS);
        stepCaches.setElementAt(cache, index);
    }
    return cache;
}

int AnimationPaintRule::getSymbolId() { return symbolOf(currentStep.load()); }

const MCHAR* AnimationPaintRule::getLogoUrl() { return logoOf(currentStep.load()); }

Vector* AnimationPaintRule::getIconCache() { return cacheOf(currentStep.load()); }

int AnimationPaintRule::getDuration()
{
    return RecordFields::intAt(step(currentStep.load()), durationIndex, DEFAULT_DURATION);
}

int AnimationPaintRule::getInterval() { return INTERVAL; }

void AnimationPaintRule::onTrigger()
{
    int count = stepCount();
    if (count == 0)
        return;
    int left = remaining.load();
    // A step lasts until its remaining time is used up: with 2 * INTERVAL left, the first call
    // leaves INTERVAL and returns, the second reaches 0 and moves on. A duration of 0 or less
    // moves on at the next call.
    if (left > 0) {
        left -= INTERVAL;
        remaining.store(left);
        if (left > 0)
            return;
    }
    int next = currentStep.load() + 1;
    // Wraps to the start: three steps run 0, 1, 2, 0. The step must be stored before the next
    // line, since getDuration reads currentStep and would otherwise give the old step's duration.
    currentStep.store(next >= count ? 0 : next);
    remaining.store(getDuration());
    if (owner)
        owner->repaintAll();
}
