// The phone's connection manager: maps a server address to its network, brings the data connection up for a
// request and tells the request's window of every status change; tests script statuses and failures.
#include "platform/phone/ConnectionManager.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/fs/DeviceDescription.h"

namespace plat {

// One mutex-guarded manager holds the live connections, the scripted results and the logs of
// requests and releases. connEstablish files a request under a new handle with a status taken from
// the device description; connStatus reads that status and connRelease removes the entry.
// Establishing a connection or scripting a new status gathers notices for the windows concerned
// while the lock is held and posts them once it is free.
const NetworkId NETWORK_INTERNET = {{0x43, 0x6e, 0x65, 0x74, 0x2d, 0x4f, 0x73, 0x74, 0x72, 0x65, 0x6c, 0x2d, 0x49,
                                     0x6e, 0x65, 0x74}};

bool NetworkId::operator==(const NetworkId& o) const { return memcmp(bytes, o.bytes, sizeof bytes) == 0; }

namespace {

// The whole request is kept because later status changes need its window, message and parameter.
struct Connection {
    ConnectionRequest request;
    uint32_t status = CONN_STATUS_UNKNOWN;
};

struct Manager {
    std::mutex lock;
    std::map<ConnectionHandle, Connection> live;
    // Raised before use, so the first handle is 1 and 0 is not given out at the start.
    ConnectionHandle lastHandle = 0;
    int establishResult = 0;
    int statusResult = 0;
    std::vector<ConnectionRequest> established;
    std::vector<std::pair<ConnectionHandle, int>> released;
};

Manager& manager()
{
    static Manager m;
    return m;
}

// Copies all that a message needs, so posting does not touch the table, where the connection may
// already be gone.
struct Notice {
    WindowHandle window;
    uint32_t message;
    MWORD param;
    ConnectionHandle handle;
};

// Posts outside the manager's lock: a window procedure may call back into the manager.
void post(const std::vector<Notice>& notices)
{
    // The message names the connection but not its status; the receiver asks connStatus for that.
    for (const Notice& n : notices)
        postMessage(n.window, n.message, (MUWORD)n.param, (MWORD)n.handle);
}

}  // namespace

int connMapUrl(const MCHAR* url, NetworkId& destination)
{
    if (url == nullptr || url[0] == 0)
        return CONN_E_INVALID_ARG;
    // Any non-empty address maps to this one network; the text is not parsed.
    destination = NETWORK_INTERNET;
    return 0;
}

int connEstablish(const ConnectionRequest& request, ConnectionHandle& handle)
{
    Manager& m = manager();
    // A connection that is down still gets a handle and a result of 0; only its status tells that
    // there is no path.
    uint32_t status = deviceDescriptionValue("dataConnection", "up") == "down" ? CONN_STATUS_NO_PATH
                                                                             : CONN_STATUS_CONNECTED;
    std::vector<Notice> notices;
    {
        std::lock_guard<std::mutex> g(m.lock);
        // A scripted failure comes before the size check, and both exits leave the handle, the
        // table and the log unchanged.
        if (m.establishResult != 0)
            return m.establishResult;
        if (request.size != CONN_REQUEST_SIZE)
            return CONN_E_INVALID_ARG;
        handle = ++m.lastHandle;
        m.live[handle] = Connection{request, status};
        m.established.push_back(request);
        if (request.window != 0)
            notices.push_back(Notice{request.window, request.message, request.messageParam, handle});
    }
    post(notices);
    return 0;
}

int connStatus(ConnectionHandle handle, uint32_t& status)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> g(m.lock);
    // A scripted result wins even for an unknown handle, and status is then not written.
    if (m.statusResult != 0)
        return m.statusResult;
    auto it = m.live.find(handle);
    if (it == m.live.end())
        return CONN_E_INVALID_HANDLE;
    status = it->second.status;
    return 0;
}

int connRelease(ConnectionHandle handle, int cacheValue)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> g(m.lock);
    // The erase count tells whether the handle was live, so a second release of the same handle
    // fails and is not logged.
    if (m.live.erase(handle) == 0)
        return CONN_E_INVALID_HANDLE;
    m.released.emplace_back(handle, cacheValue);
    return 0;
}

void ConnectionScript::setEstablishResult(int result)
{
    std::lock_guard<std::mutex> g(manager().lock);
    manager().establishResult = result;
}

void ConnectionScript::setStatusResult(int result)
{
    std::lock_guard<std::mutex> g(manager().lock);
    manager().statusResult = result;
}

// Changes only connections live now; a later connEstablish takes its status from the description
// again. With two live connections, one of them without a window, both change and one notice goes
// out.
void ConnectionScript::setStatus(uint32_t status)
{
    Manager& m = manager();
    std::vector<Notice> notices;
    {
        std::lock_guard<std::mutex> g(m.lock);
        for (auto& [handle, c] : m.live) {
            c.status = status;
            if (c.request.window != 0)
                notices.push_back(Notice{c.request.window, c.request.message, c.request.messageParam, handle});
        }
    }
    post(notices);
}

std::vector<ConnectionRequest> ConnectionScript::established()
{
    std::lock_guard<std::mutex> g(manager().lock);
    return manager().established;
}

std::vector<std::pair<ConnectionHandle, int>> ConnectionScript::released()
{
    std::lock_guard<std::mutex> g(manager().lock);
    return manager().released;
}

// Drops live connections without notices or release entries. lastHandle keeps counting: after
// handle 3 the next is 4, so a handle from before the reset does not match a new connection.
void ConnectionScript::reset()
{
    Manager& m = manager();
    std::lock_guard<std::mutex> g(m.lock);
    m.live.clear();
    m.establishResult = 0;
    m.statusResult = 0;
    m.established.clear();
    m.released.clear();
}

}  // namespace plat
