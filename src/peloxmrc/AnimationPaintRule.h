// A point object's paint rule whose icon cycles through timed steps, moved on by the application trigger.
#pragma once

#include <atomic>

#include "mutil/TriggerClient.h"
#include "peloxmrc/MRCLocationPaintRule.h"

class Trigger;

// The steps are the records of the rule record's "AnimationSteps" array (they stay the record's): "SymbolID" int,
// "LogoURL" string and "Duration" int (milliseconds), found by name in the first step. Each step has its own icon
// cache. The trigger thread moves the step on while the render thread reads it: the step fields are atomic, and
// the rule leaves its trigger before anything of it goes, so it may be deleted on any thread.
class AnimationPaintRule : public MRCLocationPaintRule, public TriggerClient {
public:
    static constexpr int INTERVAL = 100;
    // A step without "Duration" shows this long.
    static constexpr int DEFAULT_DURATION = 1000;

    // Registers with the owner's application trigger when there is one.
    AnimationPaintRule(MGeneric* record, MRCObjectOwner* owner);
    // Leaves the trigger first, then deletes the step caches and the record.
    ~AnimationPaintRule() override;

    bool instanceof(int classId) const override;

    // The current step's icon; the step is read once, so a step change meanwhile cannot put one step's icon in
    // another step's cache.
    void prepareIcon(MapTransform* view, double upperMPP) override;
    int getSymbolId() override;
    const MCHAR* getLogoUrl() override;
    Vector* getIconCache() override;
    // The current step's "Duration", DEFAULT_DURATION without one.
    virtual int getDuration();

    int getInterval() override;
    // Counts the current step down by one interval; past its end moves to the next step (after the last, the
    // first) and asks the owner to repaint.
    void onTrigger() override;

    int stepCount() const;

    Vector* steps = nullptr;
    int symbolIdIndex = -1;
    int logoUrlIndex2 = -1;
    int durationIndex = -1;
    Vector stepCaches{4};
    std::atomic<int> currentStep{0};
    std::atomic<int> remaining{0};

private:
    MGeneric* step(int index) const;
    int symbolOf(int index) const;
    const MCHAR* logoOf(int index) const;
    Vector* cacheOf(int index);
};
