// A component's native window: made by createPeer, subclassed with the toolkit's window procedure, which turns the
// window's messages into toolkit events posted to the component.
#pragma once

#include <atomic>

#include "platform/gdi/Brush.h"
#include "platform/ui/WindowSystem.h"

class Component;

// Private messages that let other threads act on a window through the UI thread.
constexpr uint32_t MSG_APPLICATION = 0x8000;
constexpr uint32_t MSG_MOVE_TO_BOUNDS = 0x8001;
constexpr uint32_t MSG_SHOW_STATE = 0x8002;
// The text for the window waits in the toolkit under the key in wParam.
constexpr uint32_t MSG_SET_TEXT = 0x8003;
// The font waits in the toolkit under the key in wParam; lParam non-zero repaints the window.
constexpr uint32_t MSG_SET_FONT = 0x8004;
// A list box row: its text waits in the toolkit under the key in wParam; lParam is the index (-1: the end).
constexpr uint32_t MSG_INSERT_ITEM = 0x8005;
// The window of a peer that another thread took from its component goes, with the peer (UI thread).
constexpr uint32_t MSG_RETIRE_PEER = 0x8006;
// The window takes the focus (wParam 1) or the focus goes (0).
constexpr uint32_t MSG_FOCUS_STATE = 0x8007;
// The window is enabled (wParam 1) or disabled (0).
constexpr uint32_t MSG_ENABLED_STATE = 0x8008;

class ComponentPeer {
public:
    ComponentPeer() = default;
    // Deletes the brush given to a native control's paints.
    virtual ~ComponentPeer();
    ComponentPeer(const ComponentPeer&) = delete;
    ComponentPeer& operator=(const ComponentPeer&) = delete;

    virtual MWORD handleMessage(Component* component, uint32_t message, MUWORD wParam, MWORD lParam);

    // The procedure of every toolkit window: hands the message to the peer of the window's component; 0 for a
    // window that no component owns.
    static MWORD peerWindowProc(plat::WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam);
    // The toolkit key of a virtual key.
    static int mapKey(int virtualKey);

    plat::WindowHandle window = 0;
    plat::WindowProc previousProc = nullptr;
    // Set by the thread that made the window, read by the UI thread's paint.
    std::atomic<bool> nativeControl{false};
    // The brush of the control-colour answers for this window's control, kept until the colour changes.
    plat::Brush* colorBrush = nullptr;

protected:
    // The previous procedure's answer, or 0 once the component has no peer.
    static MWORD defaultProcessing(Component* component, plat::WindowProc previous, plat::WindowHandle window,
                                   uint32_t message, MUWORD wParam, MWORD lParam);
    static bool post(Component* component, int64_t when, int id, int x, int y, int nativeKey, int key,
                     int modifiers, int clickCount);
    static int keyModifiers();
    static int stylusModifiers(MUWORD flags);
};
