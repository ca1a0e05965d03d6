// The phone's radio interface layer: the identity of the serving cell, answered on the layer's own thread as on the
// phone. The cell is the device description's "servingCell" (country code, network code, area code, cell id,
// comma-separated); tests can change it.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

namespace plat {

struct CellTowerInfo {
    uint32_t mcc = 0;
    uint32_t mnc = 0;
    uint32_t lac = 0;
    uint32_t cid = 0;
};

// Receives the answer of a request on the radio thread, with the user value given at initialisation.
typedef void (*RadioResultHandler)(const CellTowerInfo& info, MWORD user);
typedef MUWORD RadioHandle;

// Results: 0 success, else one of these.
constexpr int RADIO_E_FAILED = (int)0x80004005;
constexpr int RADIO_E_INVALID_HANDLE = (int)0x80070006;
constexpr int RADIO_E_INVALID_ARG = (int)0x80070057;

// Every notification class.
constexpr uint32_t RADIO_NOTIFY_ALL = 0x00FF0000;

// Opens the layer on a port (1 and up) and starts its thread; the handler is required.
int radioInitialize(int port, RadioResultHandler handler, uint32_t notificationClasses, MWORD user,
                    RadioHandle& handle);
// Asks for the serving cell's identity as it is now: the handler gets it on the radio thread. A phone without a
// serving cell gives no answer.
int radioGetCellTowerInfo(RadioHandle handle);
// Stops the layer's thread, waiting at most RADIO_STOP_WAIT_MS for a handler still running; such a thread is let
// go and ends on its own.
int radioDeinitialize(RadioHandle handle);
constexpr int RADIO_STOP_WAIT_MS = 5000;

class RadioScript {
public:
    // The serving cell from now on, in place of the device description's.
    static void setServingCell(const CellTowerInfo& cell);
    // No serving cell from now on.
    static void loseServingCell();
    // While set, the layer cannot be opened.
    static void refuseInitialize(bool on);
    // While set, the serving cell cannot be read (the layer answers RADIO_E_FAILED and sends nothing).
    static void refuseCellInfo(bool on);
    // Back to the device description's cell, the layer opening and reading it.
    static void reset();
};

}  // namespace plat
