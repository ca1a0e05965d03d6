// An IPv4 address with the host name it was looked up by; host lookup by name.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class Exception;

class InetAddress : public Object {
public:
    InetAddress();
    InetAddress(const String& host, const unsigned char address[4]);
    InetAddress(const InetAddress& other);
    InetAddress& operator=(const InetAddress& other);
    ~InetAddress() override;

    bool instanceof(int classId) const override;
    // The four address bytes read as one 32-bit word in memory order, first byte lowest.
    int hashCode() const override;
    // True for another InetAddress with the same four bytes.
    bool equals(const Object* other) const override;
    // hostName and "/" when there is a name, then the dotted address.
    String toString() const override;

    // A new address for host (caller owns it), or null; a null host answers the network context's
    // default address, which stays empty.
    static InetAddress* getByName(const String* host, Exception*& err);
    // A new null-terminated array of new addresses (caller owns all), or null with err set.
    static InetAddress** getAllByName(const String* host, Exception*& err);
    // A new String with the local host name (starting the socket layer first), or null.
    static String* getLocalHostName();
    // The network context's address of this device (may be null).
    static InetAddress* getLocalHost();

    // hostName, filled first by a reverse lookup when it is empty.
    const String& getHostName();
    // A new String with the dotted-decimal address.
    String* getHostAddress() const;
    const unsigned char* getAddress() const { return address; }
    int getFamily() const { return family; }

private:
    // The system lookup of a name: a new null-terminated array, or null with errorCode set.
    static InetAddress** lookupHost(const String& host, int& errorCode);

    String hostName;
    int family;
    unsigned char address[4];
};
