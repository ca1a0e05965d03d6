// IPv4 addresses and host lookup.
#include "mnet/InetAddress.h"

#include "mbase/Log.h"
#include "mnet/MNET.h"
#include "mnet/NetContext.h"
#include "mnet/UnknownHostException.h"
#include "platform/net/HostLookup.h"
#include "platform/text/Utf8.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns host names into IPv4 address objects and back into names or dotted text. A lookup by name
// goes through getByName to getAllByName, which parses dotted text itself and passes other names
// to the system lookup in lookupHost. The results are heap objects in a null-terminated array that
// the caller must free, while getLocalHost hands out the network context's own object. Identity
// rests on the four address bytes alone, so the name can be filled in later without changing hash
// or equality.
const int FAMILY_INTERNET = 2;

// Host names cross to the system as UTF-8.
std::string hostBytes(const String& host) {
    return plat::toUtf8(host.c_str(), static_cast<size_t>(host.length()));
}

}  // namespace

// Family 0 with four zero bytes marks an address that was never set; the constructor taking bytes
// sets FAMILY_INTERNET.
InetAddress::InetAddress() : family(0), address{0, 0, 0, 0} {}

InetAddress::InetAddress(const String& host, const unsigned char addr[4]) : hostName(host), family(FAMILY_INTERNET) {
    std::memcpy(address, addr, 4);
}

InetAddress::InetAddress(const InetAddress& other)
    : Object(), hostName(other.hostName), family(other.family) {
    std::memcpy(address, other.address, 4);
}

InetAddress& InetAddress::operator=(const InetAddress& other) {
    if (this == &other)
        return *this;
    family = other.family;
    std::memcpy(address, other.address, 4);
    hostName = other.hostName;
    return *this;
}

InetAddress::~InetAddress() = default;

bool InetAddress::instanceof(int classId) const {
    return classId == OID_INETADDRESS || Object::instanceof(classId);
}

int InetAddress::hashCode() const {
    uint32_t word = static_cast<uint32_t>(address[0]) | static_cast<uint32_t>(address[1]) << 8 |
                    static_cast<uint32_t>(address[2]) << 16 | static_cast<uint32_t>(address[3]) << 24;
    return static_cast<int>(word);
}

bool InetAddress::equals(const Object* other) const {
    if (!other || !other->instanceof(OID_INETADDRESS))
        return false;
    return std::memcmp(address, static_cast<const InetAddress*>(other)->address, 4) == 0;
}

// Being const, this does no reverse lookup: an address without a name prints as the dotted part
// alone.
String InetAddress::toString() const {
    String text;
    if (hostName.length() > 0) {
        text.append(hostName);
        text.append(MCHAR('/'));
    }
    String* dotted = getHostAddress();
    text.append(*dotted);
    delete dotted;
    return text;
}

InetAddress* InetAddress::getByName(const String* host, Exception*& err) {
    if (!host) {
        NetContext* net = MNET::getNetContext();
        // A copy is handed out, so the caller can delete the result as it would a looked-up one.
        // Without a default address the answer is null with err left untouched.
        return net && net->defaultAddress ? new InetAddress(*net->defaultAddress) : nullptr;
    }
    InetAddress** all = getAllByName(host, err);
    if (!all) {
        Log::getLog()->log(String("InetAddress::getByName() getAll returned null"), 4);
        return nullptr;
    }
    // The first address is kept and the rest are deleted before the array itself. An array holding
    // only its terminator gives null, and err is not set here in that case.
    InetAddress* first = all[0];
    for (int i = 1; first && all[i]; ++i)
        delete all[i];
    delete[] all;
    return first;
}

InetAddress** InetAddress::getAllByName(const String* host, Exception*& err) {
    if (!host) {
        err = new UnknownHostException(String("no hostname"), 0);
        return nullptr;
    }
    std::string bytes = hostBytes(*host);
    unsigned char parsed[4];
    // Dotted text needs no system lookup. It is also stored as the host name, so getHostName later
    // returns that text without a reverse lookup.
    if (plat::parseIpv4(bytes.c_str(), parsed)) {
        InetAddress** one = new InetAddress*[2];
        one[0] = new InetAddress(*host, parsed);
        one[1] = nullptr;
        return one;
    }
    int code = 0;
    InetAddress** all = lookupHost(*host, code);
    if (!all) {
        Log::getLog()->log(String("InetAddress::getAllByName() unable to resolve the host ") + *host, 4);
        err = new UnknownHostException(String(), code);
    }
    return all;
}

InetAddress** InetAddress::lookupHost(const String& host, int& errorCode) {
    std::vector<plat::Ipv4Address> found;
    errorCode = plat::lookupHost(hostBytes(host).c_str(), found);
    if (errorCode != 0) {
        Log::getLog()->log(String("unable to resolve hostname ") + errorCode, 4);
        return nullptr;
    }
    // One slot more than the addresses found holds the null by which callers find the end.
    InetAddress** all = new InetAddress*[found.size() + 1];
    for (size_t i = 0; i < found.size(); ++i)
        all[i] = new InetAddress(host, found[i].bytes);
    all[found.size()] = nullptr;
    return all;
}

String* InetAddress::getLocalHostName() {
    int r = plat::netStartup();
    if (r != 0) {
        Log::getLog()->log(String("WSA init failed ") + r, 4);
        return nullptr;
    }
    std::string name;
    int error = 0;
    if (!plat::localHostName(name, error)) {
        Log::getLog()->log(String("WSA error occured ") + error, 4);
        return nullptr;
    }
    String* text = new String;
    // Each byte becomes one character; reading it as unsigned keeps bytes above 127 from being
    // sign-extended.
    for (unsigned char c : name)
        text->append(static_cast<MCHAR>(c));
    return text;
}

InetAddress* InetAddress::getLocalHost() {
    NetContext* net = MNET::getNetContext();
    return net ? net->localHost : nullptr;
}

const String& InetAddress::getHostName() {
    // The name found is kept in the object, so later calls skip the lookup; while it stays empty,
    // each call tries again.
    if (hostName.length() == 0) {
        std::string name = plat::reverseLookup(address);
        for (unsigned char c : name)
            hostName.append(static_cast<MCHAR>(c));
    }
    return hostName;
}

String* InetAddress::getHostAddress() const {
    String* text = new String;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text->append(MCHAR('.'));
        // The cast to int makes the byte append as a decimal number instead of a character.
        text->append(static_cast<int>(address[i]));
    }
    return text;
}
