// The map panel's GPS handler: makes the GPS command and its receiver, shows the phone's position as the map
// object "GPS_IMG", keeps the map on it while following, feeds the GPS status line and offers the panel's GPS
// operations (connect, search, track, disconnect).
#pragma once

#include <atomic>
#include <mutex>

#include "pelox/NamedPosition.h"

class GpsDevice;
class GpsMessageSink;
class MGPSListener;
class MGpsState;
class MPenPanel;
class NmeaSentence;
class PeloxMCObjectHandler;
class UIGPS;

// The receiver's thread calls onPosition, updateGpsState, updatePositionImage and signalLost under the widget
// tree's lock; the panel calls the rest on the UI thread. Each widget step takes the tree's lock itself as well.
class GpsObjectHandler {
public:
    // The map object of the position and its image key.
    static constexpr const MCHAR* IMAGE_KEY = u"GPS_IMG";
    // The panel's children the handler uses.
    static constexpr const MCHAR* OBJECT_LAYER = u"OBJECTHANDLER";
    static constexpr const MCHAR* STATUS_PANEL = u"GPSSTATE";
    // Seconds of the signal-loss time-out of a tracking switch.
    static constexpr int TRACKING_TIMEOUT = 4;

    // Nothing made before init.
    explicit GpsObjectHandler(MPenPanel* panel);
    // The receiver disposed, the command deleted.
    virtual ~GpsObjectHandler();

    // A good fix: the position, the image and the view follow it.
    virtual void onPosition(NmeaSentence* sentence);
    // The selection dialog "GPSSELECTION" filled with the names (null-terminated), under the tree's lock.
    virtual void showDeviceSelection(MCHAR** names);
    // The image and the status line follow whether the receiver is open and tracking.
    virtual void updatePositionImage();
    // The status line shows the sentence's status (quality 0 without one); false without a sentence.
    virtual bool updateGpsState(NmeaSentence* sentence);
    // The receiver for listener; none here.
    virtual GpsDevice* createGpsDevice(MGPSListener* listener, GpsMessageSink* sink);
    // Disposes device when there is one.
    virtual void releaseDevice(GpsDevice* device);
    // Repaints the image's area around the map point (x, y); a negative x repaints the whole map.
    virtual void repaintAt(int x, int y);
    // The margins, the command and its receiver, the image "GPS_IMG" and the status line at quality 0.
    virtual void init();
    // The signal stayed void for the time-out: the panel's fallback positioning.
    virtual void signalLost();
    // Positioning with a signal-loss time-out of seconds; connects first when the receiver is not open.
    virtual void startPositioning(int seconds);
    // Continuous tracking on or off.
    virtual void toggleTracking();
    virtual void connect();
    // The connect that startPositioning or toggleTracking posted to the panel, with the count of disconnects it
    // carried: dropped when the receiver was switched off after it was asked for.
    void connectPosted(int disconnectsWhenPosted);
    virtual void searchDevices();
    // Closes the receiver and forgets the last position.
    virtual void disconnect();
    // The last position (degrees) while the receiver is open, else zero.
    virtual NamedPosition getLastPosition();
    virtual bool isDeviceOpen();
    virtual void setFollow(bool on);
    virtual bool isFollow();
    // The image off the map, tracking display off, the status line hidden.
    virtual void removePositionImage();

    // The panel's hook for a new position: the map point and the position in minutes of arc; nothing here.
    virtual void positionChanged(int x, int y, double latitude, double longitude);
    // Posts event id to the panel, which runs it on its worker thread, with x as its first argument.
    void postPanelEvent(int id, int x = 0);
    // The area in which the image stays while following: left, top, right and bottom in screen pixels.
    void setMargins(int left, int top, int right, int bottom);
    void getMargins(int& left, int& top, int& right, int& bottom);
    bool isContinuous() const { return continuous.load(); }
    UIGPS* getCommand() { return command; }
    int getImageId() const { return imageId.load(); }
    PeloxMCObjectHandler* getObjectLayer() { return objectLayer; }
    MGpsState* getStatusPanel() { return statusPanel; }

    GpsObjectHandler(const GpsObjectHandler&) = delete;
    GpsObjectHandler& operator=(const GpsObjectHandler&) = delete;

protected:
    // The image's size on the screen, 0 by 0 without one.
    void imageSize(int& width, int& height);
    void setStatusQuality(int quality);
    void setStatusVisible(bool on);

    MPenPanel* panel;
    UIGPS* command = nullptr;
    PeloxMCObjectHandler* objectLayer = nullptr;
    MGpsState* statusPanel = nullptr;
    std::atomic<bool> continuous{false};
    std::atomic<bool> follow{true};
    // Disconnects so far, which a posted connect compares with the count when it was asked for.
    std::atomic<int> disconnects{0};
    std::atomic<int> imageId{-1};
    // Left and top, right and bottom.
    std::atomic<int> marginLeft{0};
    std::atomic<int> marginTop{0};
    std::atomic<int> marginRight{0};
    std::atomic<int> marginBottom{0};
    // The receiver's thread writes it, the panel reads it.
    std::mutex positionLock;
    NamedPosition lastPosition;
};
