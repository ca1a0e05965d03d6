// Host lookup: dotted text without a lookup, names, unknown names, the local host and address equality.
#include "mnet/InetAddress.h"
#include "mnet/NetContext.h"
#include "mnet/NetTestSupport.h"
#include "mnet/UnknownHostException.h"

// Checks host lookup by getByName and getAllByName, and the address objects that come out of it or
// are built by hand. A failed lookup is watched in two places: the exception handed back through
// err, which the test deletes, and the log that the fixture captures. Looked-up addresses are
// deleted by the test, while getLocalHost gives the pointer held in the network context, so that
// one is only compared.
class InetAddressTest : public NetTest {};

TEST_F(InetAddressTest, DottedTextNeedsNoLookup) {
    Exception* err = nullptr;
    String text("10.0.0.1");
    InetAddress* a = InetAddress::getByName(&text, err);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(err, nullptr);
    const unsigned char* b = a->getAddress();
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 1);
    EXPECT_EQ(narrow(a->getHostName()), "10.0.0.1");
    // The text given doubles as the host name, so both sides of the slash are the same here.
    EXPECT_EQ(narrow(a->toString()), "10.0.0.1/10.0.0.1");
    EXPECT_EQ(a->getFamily(), 2);
    delete a;
}

TEST_F(InetAddressTest, NameLookupGivesEveryAddress) {
    Exception* err = nullptr;
    String name("localhost");
    InetAddress** all = InetAddress::getAllByName(&name, err);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(all[0], nullptr);
    // Only the first byte is checked, because all of 127.x.x.x is loopback.
    EXPECT_EQ(all[0]->getAddress()[0], 127);
    EXPECT_EQ(narrow(all[0]->getHostName()), "localhost");
    // A null pointer ends the array; the addresses are freed one by one before the array that
    // holds them.
    for (int i = 0; all[i]; ++i)
        delete all[i];
    delete[] all;
}

TEST_F(InetAddressTest, UnknownNameIsNullWithCodeAndTwoLogLines) {
    Exception* err = nullptr;
    String name("no-such-host.invalid");
    EXPECT_EQ(InetAddress::getByName(&name, err), nullptr);
    ASSERT_NE(err, nullptr);
    // This has to be an ASSERT, since the static_cast below relies on the type.
    ASSERT_TRUE(err->instanceof(OID_UNKNOWNHOSTEXCEPTION));
    EXPECT_TRUE(err->instanceof(OID_EXCEPTION));
    EXPECT_EQ(messageOf(err), "");
    EXPECT_NE(static_cast<UnknownHostException*>(err)->getErrorCode(), 0);
    delete err;
    // getByName goes through getAllByName, so the one failed call leaves lines from both
    // functions.
    std::string log = logText();
    EXPECT_NE(log.find("unable to resolve hostname "), std::string::npos);
    EXPECT_NE(log.find("InetAddress::getAllByName() unable to resolve the host no-such-host.invalid"), std::string::npos);
    EXPECT_NE(log.find("InetAddress::getByName() getAll returned null"), std::string::npos);
}

TEST_F(InetAddressTest, NullHost) {
    Exception* err = nullptr;
    EXPECT_EQ(InetAddress::getAllByName(nullptr, err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(messageOf(err), "no hostname");
    // Code 0 tells a missing name from a failed lookup, whose code is not 0.
    EXPECT_EQ(static_cast<UnknownHostException*>(err)->getErrorCode(), 0);
    delete err;
    // The pointer is stale after the delete, and the next check needs it to start as null.
    err = nullptr;
    EXPECT_EQ(InetAddress::getByName(nullptr, err), nullptr);  // the default address stays empty
    EXPECT_EQ(err, nullptr);
}

TEST_F(InetAddressTest, EqualityAndHash) {
    const unsigned char bytes[4] = {192, 168, 1, 2};
    InetAddress a(String("one"), bytes);
    InetAddress b(String("two"), bytes);
    const unsigned char other[4] = {192, 168, 1, 3};
    InetAddress c(String("one"), other);
    // Equality and hash go by the bytes alone: a and b differ in name yet match, while c shares
    // the name of a and differs in its last byte.
    EXPECT_TRUE(a.equals(&b));
    EXPECT_EQ(a.hashCode(), b.hashCode());
    // The first address byte is the lowest byte of the hash: 192, 168, 1, 2 are C0, A8, 01, 02,
    // which gives 0x0201A8C0.
    EXPECT_EQ(a.hashCode(), static_cast<int>(0x0201A8C0u));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_FALSE(a.equals(nullptr));
    String notAnAddress("one");
    EXPECT_FALSE(a.equals(&notAnAddress));
    EXPECT_TRUE(a.instanceof(OID_INETADDRESS));
    InetAddress copy;
    copy = c;
    EXPECT_TRUE(copy.equals(&c));
    // Shows that the assignment carried over the name as well as the bytes.
    EXPECT_EQ(narrow(copy.toString()), "one/192.168.1.3");
    String* dotted = c.getHostAddress();
    EXPECT_EQ(narrow(*dotted), "192.168.1.3");
    delete dotted;
}

TEST_F(InetAddressTest, ReverseLookupFillsAnEmptyName) {
    const unsigned char loopback[4] = {127, 0, 0, 1};
    // With an empty name, getHostName has to find one from the bytes; which name comes back
    // depends on the machine, so the test only asks for some text.
    InetAddress a(String(), loopback);
    EXPECT_FALSE(narrow(a.getHostName()).empty());
}

TEST_F(InetAddressTest, LocalHostAtStartUp) {
    String* name = InetAddress::getLocalHostName();
    ASSERT_NE(name, nullptr);
    EXPECT_GT(name->length(), 0);
    Exception* err = nullptr;
    InetAddress* resolved = InetAddress::getByName(name, err);
    // A failed lookup is allowed here; resolved being null records it, so the exception can go at
    // once.
    delete err;
    delete name;
    // The network context looked this device's name up when it started (empty where the name does not resolve).
    EXPECT_EQ(InetAddress::getLocalHost(), MNET::getNetContext()->localHost);
    if (resolved) {
        ASSERT_NE(InetAddress::getLocalHost(), nullptr);
        EXPECT_TRUE(InetAddress::getLocalHost()->equals(resolved));
    } else {
        EXPECT_EQ(InetAddress::getLocalHost(), nullptr);
    }
    delete resolved;
}
