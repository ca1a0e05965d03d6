// The phone's connection manager: maps a server address to its network, brings the data connection up for a
// request and tells the request's window of every status change; tests script statuses and failures.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

// The message a caller asks the manager to post on a status change. It lies above the applications' private
// range (0x8000-0xBFFF), so it never meets a message of the toolkit's own.
constexpr uint32_t MSG_CONNECTION_STATUS = 0xC001;

// A network's 16-byte identifier.
struct NetworkId {
    uint8_t bytes[16] = {};
    bool operator==(const NetworkId& o) const;
};
// The network every server address maps to: the phone's Internet connection.
extern const NetworkId NETWORK_INTERNET;

// Which parameters of a request are given.
enum : uint32_t { CONN_PARAM_DESTINATION = 0x1 };
// Request flags: the connection may go through the operator's HTTP and WAP proxies.
enum : uint32_t { CONN_FLAG_PROXY_HTTP = 0x1, CONN_FLAG_PROXY_WAP = 0x2 };
constexpr uint32_t CONN_PRIORITY_USER_INTERACTIVE = 0x8000;

// Connection statuses.
enum : uint32_t {
    CONN_STATUS_UNKNOWN = 0x00,
    CONN_STATUS_CONNECTED = 0x10,
    CONN_STATUS_DISCONNECTED = 0x20,
    CONN_STATUS_FAILED = 0x21,
    CONN_STATUS_CANCELLED = 0x22,
    CONN_STATUS_NO_PATH = 0x24,
    CONN_STATUS_WAITING_FOR_PATH = 0x25,
    CONN_STATUS_WAITING_FOR_PHONE = 0x26,
};

// Results: 0 success, else one of these.
enum : int {
    CONN_E_FAILED = (int)0x80004005,
    CONN_E_INVALID_HANDLE = (int)0x80070006,
    CONN_E_INVALID_ARG = (int)0x80070057,
};

// The size a request states of itself; others are refused.
constexpr uint32_t CONN_REQUEST_SIZE = 64;

struct ConnectionRequest {
    uint32_t size = CONN_REQUEST_SIZE;
    uint32_t params = 0;
    uint32_t flags = 0;
    uint32_t priority = 0;
    bool exclusive = false;
    bool disabled = false;
    NetworkId destination;
    // Receives message with messageParam as wParam and the connection's handle as lParam on every status change.
    WindowHandle window = 0;
    uint32_t message = 0;
    MWORD messageParam = 0;
    uint64_t maxCost = 0;
    uint32_t minBandwidth = 0;
    uint32_t maxLatency = 0;
};

// Handles are never reused within a process.
typedef MUWORD ConnectionHandle;

// The network for a server address (UTF-16, zero-terminated); CONN_E_INVALID_ARG for none or an empty one.
int connMapUrl(const MCHAR* url, NetworkId& destination);
// Starts bringing the connection up; the status arrives later through the request's window. The device
// description's "dataConnection=down" leaves the phone without a data path (the status becomes
// CONN_STATUS_NO_PATH), anything else brings it up (CONN_STATUS_CONNECTED).
int connEstablish(const ConnectionRequest& request, ConnectionHandle& handle);
int connStatus(ConnectionHandle handle, uint32_t& status);
// Lets the connection go; cacheValue is how long the phone may keep the line open (-1: its default).
int connRelease(ConnectionHandle handle, int cacheValue);

// What tests script of the manager and what they read back.
class ConnectionScript {
public:
    // The result of the next connEstablish calls until changed (0: the normal behaviour).
    static void setEstablishResult(int result);
    // The result of the next connStatus calls until changed (0: the normal behaviour).
    static void setStatusResult(int result);
    // Every live connection takes the status and its window receives the request's message.
    static void setStatus(uint32_t status);
    // The requests accepted, in order.
    static std::vector<ConnectionRequest> established();
    // The connections let go, with their cache values, in order.
    static std::vector<std::pair<ConnectionHandle, int>> released();
    // Forgets every connection, record and scripted result.
    static void reset();
};

}  // namespace plat
