// The phone's radio interface layer: the serving cell's identity answered on the layer's own thread.
#include "platform/phone/Radio.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "platform/fs/DeviceDescription.h"

namespace plat {

namespace {

// One open layer. Shared with its thread, which keeps it alive when it is let go.
struct Layer {
    RadioResultHandler handler = nullptr;
    MWORD user = 0;
    // Guards requests, stopping and finished. The handler and user value are set before the thread
    // starts and not changed afterwards, so the thread reads them without it.
    std::mutex lock;
    // Signals both ways: a new request or a stop to the thread, and its end to radioDeinitialize.
    std::condition_variable changed;
    // The serving cell as it was when each waiting request was made; none without one.
    std::deque<std::pair<bool, CellTowerInfo>> requests;
    bool stopping = false;
    bool finished = false;
};

// The open layers and the scripted answers, under a lock of their own. No function here holds this
// lock and a layer's lock together, which rules out a deadlock between the two.
struct State {
    std::mutex lock;
    std::map<RadioHandle, std::shared_ptr<Layer>> open;
    RadioHandle lastHandle = 0;
    bool refuse = false;
    bool refuseRead = false;
    // -1: the device description's; 0: none; 1: the scripted one.
    int scripted = -1;
    CellTowerInfo cell;
};

// Never destroyed: a layer may still be de-initialised by a static object's destructor at exit.
State& state()
{
    static State* s = new State;
    return *s;
}

// The serving cell, false without one.
bool servingCell(CellTowerInfo& out)
{
    {
        State& s = state();
        std::lock_guard<std::mutex> held(s.lock);
        if (s.scripted >= 0) {
            out = s.cell;
            return s.scripted == 1;
        }
    }
    // Four decimal fields are needed, so "262,2,1000,5" gives mcc 262, mnc 2, lac 1000 and cid 5.
    // An empty description fails at the first field; anything after the fourth is ignored.
    std::istringstream in(deviceDescriptionValue("servingCell", ""));
    uint32_t v[4];
    for (uint32_t& value : v) {
        std::string field;
        if (!std::getline(in, field, ','))
            return false;
        char* end = nullptr;
        const unsigned long parsed = std::strtoul(field.c_str(), &end, 10);
        // strtoul stops at the first character it cannot use, so "12a" leaves end on the "a" and
        // the whole cell is rejected.
        if (field.empty() || *end != '\0' || parsed > 0xFFFFFFFFul)
            return false;
        value = (uint32_t)parsed;
    }
    out = CellTowerInfo{v[0], v[1], v[2], v[3]};
    return true;
}

void run(std::shared_ptr<Layer> layer)
{
    pthread_setname_np(pthread_self(), "radio");
    std::unique_lock<std::mutex> held(layer->lock);
    for (;;) {
        // The condition is tested before sleeping, so a request queued while the handler ran is
        // found although its notification met no waiter.
        layer->changed.wait(held, [&] { return layer->stopping || !layer->requests.empty(); });
        // Tested before the queue is read: requests still waiting at a stop are dropped
        // unanswered.
        if (layer->stopping)
            break;
        const std::pair<bool, CellTowerInfo> request = layer->requests.front();
        layer->requests.pop_front();
        // The handler runs without the lock, so it can make another request on the same layer, and
        // radioDeinitialize can set stopping meanwhile.
        held.unlock();
        if (request.first)
            layer->handler(request.second, layer->user);
        held.lock();
    }
    layer->finished = true;
    layer->changed.notify_all();
}

// Returns a shared owner, so the layer outlives a de-initialisation on another thread while the
// caller still uses it.
std::shared_ptr<Layer> find(RadioHandle handle)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    auto it = s.open.find(handle);
    return it == s.open.end() ? nullptr : it->second;
}

}  // namespace

// The handle is cleared first, so it is 0 after any failure. The notification classes are ignored.
int radioInitialize(int port, RadioResultHandler handler, uint32_t, MWORD user, RadioHandle& handle)
{
    handle = 0;
    if (port < 1 || !handler)
        return RADIO_E_INVALID_ARG;
    auto layer = std::make_shared<Layer>();
    layer->handler = handler;
    layer->user = user;
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (s.refuse)
        return RADIO_E_FAILED;
    // Started under the lock that publishes it, so a de-initialisation never finds a layer without its thread.
    std::thread(run, layer).detach();
    handle = ++s.lastHandle;
    s.open[handle] = layer;
    return 0;
}

// The cell is captured here, not when the thread gets to it, so a later change does not alter a
// queued answer. Without a serving cell the call still returns 0, and the thread discards the
// request.
int radioGetCellTowerInfo(RadioHandle handle)
{
    std::shared_ptr<Layer> layer = find(handle);
    if (!layer)
        return RADIO_E_INVALID_HANDLE;
    {
        State& s = state();
        std::lock_guard<std::mutex> held(s.lock);
        if (s.refuseRead)
            return RADIO_E_FAILED;
    }
    CellTowerInfo cell;
    const bool serving = servingCell(cell);
    std::lock_guard<std::mutex> held(layer->lock);
    layer->requests.emplace_back(serving, cell);
    layer->changed.notify_all();
    return 0;
}

int radioDeinitialize(RadioHandle handle)
{
    std::shared_ptr<Layer> layer;
    {
        State& s = state();
        std::lock_guard<std::mutex> held(s.lock);
        auto it = s.open.find(handle);
        if (it == s.open.end())
            return RADIO_E_INVALID_HANDLE;
        layer = it->second;
        // Removing the entry under the state lock lets just one caller stop the layer; a repeated
        // call gets RADIO_E_INVALID_HANDLE.
        s.open.erase(it);
    }
    std::unique_lock<std::mutex> held(layer->lock);
    layer->stopping = true;
    layer->changed.notify_all();
    // Waiting releases the layer's lock, which the thread needs to set finished. The result is 0
    // even when the time runs out; the thread's own reference then keeps the layer alive.
    layer->changed.wait_for(held, std::chrono::milliseconds(RADIO_STOP_WAIT_MS), [&] { return layer->finished; });
    return 0;
}

void RadioScript::setServingCell(const CellTowerInfo& cell)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.scripted = 1;
    s.cell = cell;
}

void RadioScript::loseServingCell()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.scripted = 0;
}

void RadioScript::refuseInitialize(bool on)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.refuse = on;
}

void RadioScript::refuseCellInfo(bool on)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.refuseRead = on;
}

// Layers already open stay open with their threads, and handles keep counting up. The old scripted
// cell remains stored but is not read while scripted is -1.
void RadioScript::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.refuse = false;
    s.refuseRead = false;
    s.scripted = -1;
}

}  // namespace plat
