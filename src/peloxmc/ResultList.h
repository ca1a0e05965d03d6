// The face through which the user interface reads every search answer: the found places, their positions and
// texts, and the display text of one of them.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/String.h"

class MMCLocation;

constexpr int OID_RESULTLIST = 1217;

class ResultList : public Object {
public:
    ResultList() = default;

    // How often the list was asked for display texts in a way that makes it unusable for the result panels (they
    // treat 1 or more as an unusable answer).
    int16_t getCounter() const { return static_cast<int16_t>(counter.load()); }
    void incrementCounter() { counter.fetch_add(1); }

    virtual int count() const = 0;
    // The item's position as the service sends it; 0 for an index out of range.
    virtual double longitude(int i) const = 0;
    virtual double latitude(int i) const = 0;
    // Four texts of an item (empty when the list has none).
    virtual String text1(int i) const = 0;
    virtual String text2(int i) const = 0;
    virtual String text3(int i) const = 0;
    virtual String text4(int i) const = 0;
    // Appends the item's display text to text; distanceText (may be null) and metric serve lists whose items have
    // a distance. A list that makes location items returns a new one (the caller's), others null.
    virtual MMCLocation* describe(int i, String& text, String* distanceText, bool metric) = 0;

    bool instanceof(int classId) const override { return classId == OID_RESULTLIST || Object::instanceof(classId); }

    ResultList(const ResultList&) = delete;
    ResultList& operator=(const ResultList&) = delete;

protected:
    std::atomic<int> counter{0};
    String name;
};
