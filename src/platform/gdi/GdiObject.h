// Base of the objects a device context selects (pens, brushes, fonts, bitmaps) and the stock objects.
#pragma once

#include <atomic>

namespace plat {

class GdiObject {
public:
    enum Kind { PEN, BRUSH, FONT, BITMAP };
    enum Stock { NULL_PEN, BLACK_PEN, WHITE_PEN, NULL_BRUSH, WHITE_BRUSH, BLACK_BRUSH, SYSTEM_FONT };

    explicit GdiObject(Kind kind) : kind_(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Kind kind() const { return kind_; }
    bool isStock() const { return stock_; }
    bool isSelected() const { return selections_.load() > 0; }

    // Deletes obj unless a context still has it selected (then false, as the phone does); stock objects stay.
    static bool deleteObject(GdiObject* obj);
    // The shared stock object; never deleted.
    static GdiObject* stock(Stock which);

    // Kept by device contexts as they select and deselect the object.
    void addSelection() { selections_++; }
    void removeSelection() { selections_--; }

protected:
    void markStock() { stock_ = true; }

private:
    Kind kind_;
    bool stock_ = false;
    std::atomic<int> selections_{0};
};

} // namespace plat
