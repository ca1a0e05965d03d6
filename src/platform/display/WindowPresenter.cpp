// The presenter with a display: an SDL2 window scaled to the host screen; mouse = stylus, keyboard = keys.
#include "platform/display/WindowPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>

#include "platform/os/DebugOutput.h"
#include "platform/phone/WaveSound.h"

namespace plat {

namespace {

// Host keys to the handset's virtual key codes; 0 for keys the handset does not have. Letters and digits are
// their capitals and digits, the host's number pad is the handset's keypad, and "+" (with Shift on keyboards that
// have it there) is the code 43 the widgets take for it.
int virtualKey(SDL_Keycode k, Uint16 mod)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + (k - SDLK_0);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return '1' + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return '0';
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_SPACE: return 0x20;
    case SDLK_DELETE: return 0x2E;
    case SDLK_HOME: return 0x24;
    case SDLK_END: return 0x23;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    case SDLK_PLUS:
    case SDLK_KP_PLUS: return 43;
    case SDLK_EQUALS: return (mod & KMOD_SHIFT) ? 43 : 0xBB;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return 0xBD;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD: return 0xBE;
    case SDLK_COMMA: return 0xBC;
    case SDLK_SLASH:
    case SDLK_KP_DIVIDE: return 0xBF;
    case SDLK_ASTERISK:
    case SDLK_KP_MULTIPLY: return 0x77; // the handset's '*' key
    case SDLK_HASH: return 0x78; // the handset's '#' key
    default: return 0;
    }
}

// Set for good once the X display connection is lost.
std::atomic<bool> displayLost{false};

// Xlib's own answer to a lost connection ends the process from the window's thread, in the middle of whatever the
// other threads do; noting the loss lets the window's thread stop and the program end as when the window is closed.
void noteLostDisplay(::Display* display, void*)
{
    displayLost = true;
    // Xlib keeps the display locked for the step it expects to end the process; libraries that take leave of the
    // display at the process's end (the GL ones) would wait on that lock for ever.
    XUnlockDisplay(display);
}

// Xlib's first step on a lost connection; returning lets the display's own exit step (noteLostDisplay) decide.
int lostDisplay(::Display*)
{
    return 0;
}

int modifiersOf(Uint16 mod)
{
    return ((mod & KMOD_SHIFT) ? InputEvent::SHIFT : 0) | ((mod & KMOD_CTRL) ? InputEvent::CONTROL : 0) |
           ((mod & KMOD_ALT) ? InputEvent::ALT : 0);
}

} // namespace

WindowPresenter::WindowPresenter(int width, int height)
    : width_(width), height_(height), frame_((size_t)width * height, 0)
{
}

WindowPresenter* WindowPresenter::open(int width, int height, const char* title)
{
    if (displayLost)
        return nullptr;
    WindowPresenter* p = new WindowPresenter(width, height);
    p->thread_ = std::thread(&WindowPresenter::run, p, std::string(title ? title : "Ostrel"));
    std::unique_lock<std::mutex> lock(p->mutex_);
    p->opened_.wait(lock, [p] { return p->openState_ != 0; });
    bool ok = p->openState_ == 1;
    lock.unlock();
    if (!ok) {
        delete p;
        return nullptr;
    }
    return p;
}

WindowPresenter::~WindowPresenter()
{
    stop_ = true;
    if (!thread_.joinable())
        return;
    // The process may end from the window's own thread (a library that gives up): it cannot wait for itself.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void WindowPresenter::setInputHandler(const InputHandler& handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = handler;
}

void WindowPresenter::deliver(const InputEvent& event)
{
    InputHandler h;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        h = handler_;
    }
    if (h)
        h(event);
}

void WindowPresenter::present(const Bitmap& frame, const GdiRect& changed)
{
    GdiRect r = changed.intersect(GdiRect{0, 0, std::min(width_, frame.width()), std::min(height_, frame.height())});
    if (r.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) {
            ColorRef c = frame.toColorRef(frame.rawPixel(x, y));
            frame_[(size_t)y * width_ + x] =
                (uint32_t)colorRefRed(c) << 16 | (uint32_t)colorRefGreen(c) << 8 | (uint32_t)colorRefBlue(c);
        }
    dirty_ = true;
}

void WindowPresenter::run(std::string title)
{
    auto fail = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        openState_ = -1;
        opened_.notify_all();
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail();
        return;
    }
    // Scale the handset's screen to fit nine tenths of the host's.
    double scale = 1;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        scale = std::min(mode.w * 0.9 / width_, mode.h * 0.9 / height_);
    int ww = std::max(1, (int)(width_ * scale)), wh = std::max(1, (int)(height_ * scale));
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                        SDL_TEXTUREACCESS_STREAMING, width_, height_)
                                    : nullptr;
    if (!texture) {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        fail();
        return;
    }
    // Mouse positions arrive in handset pixels.
    SDL_RenderSetLogicalSize(renderer, width_, height_);
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(window, &system) && system.subsystem == SDL_SYSWM_X11) {
        XSetIOErrorHandler(lostDisplay);
        XSetIOErrorExitHandler(system.info.x11.display, noteLostDisplay, nullptr);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        openState_ = 1;
        dirty_ = true;
        opened_.notify_all();
    }
    // With a window the phone's sounds are heard, where the host has an audio device.
    startSoundOutput();
    // The buttons held, as SDL_BUTTON masks.
    Uint32 held = 0;
    while (!stop_ && !displayLost) {
        SDL_Event e;
        for (bool have = SDL_WaitEventTimeout(&e, 15); have && !displayLost; have = !stop_ && SDL_PollEvent(&e)) {
            InputEvent in{InputEvent::CLOSE};
            bool send = true;
            switch (e.type) {
            case SDL_QUIT:
                in.type = InputEvent::CLOSE;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const Uint32 bit = SDL_BUTTON(e.button.button);
                if (!(bit & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK))) {
                    send = false;
                    break;
                }
                const bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
                held = pressed ? held | bit : held & ~bit;
                in.type = pressed ? InputEvent::STYLUS_DOWN : InputEvent::STYLUS_UP;
                in.button = bit == SDL_BUTTON_RMASK   ? InputEvent::RIGHT
                            : bit == SDL_BUTTON_MMASK ? InputEvent::MIDDLE
                                                      : InputEvent::LEFT;
                in.x = e.button.x;
                in.y = e.button.y;
                break;
            }
            case SDL_MOUSEMOTION:
                send = held != 0;
                in.type = InputEvent::STYLUS_MOVE;
                in.x = e.motion.x;
                in.y = e.motion.y;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_F1 || e.key.keysym.sym == SDLK_F2) {
                    send = e.type == SDL_KEYDOWN && !e.key.repeat;
                    in.type = InputEvent::SOFT_KEY;
                    in.key = e.key.keysym.sym == SDLK_F1 ? 1 : 2;
                    break;
                }
                in.type = e.type == SDL_KEYDOWN ? InputEvent::KEY_DOWN : InputEvent::KEY_UP;
                in.key = virtualKey(e.key.keysym.sym, e.key.keysym.mod);
                in.modifiers = modifiersOf(e.key.keysym.mod);
                send = in.key != 0;
                break;
            case SDL_WINDOWEVENT:
                send = false;
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    dirty_ = true;
                }
                break;
            default:
                send = false;
            }
            if (send)
                deliver(in);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!dirty_)
                continue;
            SDL_UpdateTexture(texture, nullptr, frame_.data(), width_ * 4);
            dirty_ = false;
        }
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    if (displayLost) {
        // Freeing the window would wait on the dead connection for ever: what it holds goes with the process.
        debugOutput(u"window: the display connection was lost\n");
        deliver(InputEvent{InputEvent::CLOSE});
        return;
    }
    stopSoundOutput();
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The library's own state goes when nothing else (sound) still uses it.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

} // namespace plat
