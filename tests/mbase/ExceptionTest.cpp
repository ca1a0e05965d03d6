// Exception objects: type tests along the chain and the message.
#include "mbase/EOFException.h"
#include "mbase/Exception.h"
#include "mbase/IOException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An operation following the out-parameter convention.
int failingRead(bool fail, Exception*& err) {
    // err is set only on failure and is left untouched otherwise, so the caller starts it at null.
    // The exception then belongs to the caller, who deletes it.
    if (fail) {
        err = new EOFException(String("EOF"));
        return -1;
    }
    return 7;
}

TEST(ExceptionTest, TypeChain) {
    EOFException eof(String("end"));
    IOException io(String("io"));
    Exception plain(String("plain"));
    for (int id : {OID_EOFEXCEPTION, OID_IOEXCEPTION, OID_EXCEPTION, OID_OBJECT}) EXPECT_TRUE(eof.instanceof(id)) << id;
    // The test goes up the chain only: a base object does not answer the id of a derived class.
    EXPECT_FALSE(io.instanceof(OID_EOFEXCEPTION));
    EXPECT_TRUE(io.instanceof(OID_IOEXCEPTION));
    EXPECT_TRUE(io.instanceof(OID_EXCEPTION));
    EXPECT_FALSE(plain.instanceof(OID_IOEXCEPTION));
    EXPECT_TRUE(plain.instanceof(OID_OBJECT));
    EXPECT_FALSE(plain.instanceof(OID_STRING));
}

TEST(ExceptionTest, MessageIsKeptAsGiven) {
    // The braces are needed: with round ones, Exception empty(String()) would declare a function.
    Exception empty{String()};
    EXPECT_EQ(empty.getMessage().length(), 0);
    String text(u"Datei \u00abx\u00bb fehlt");
    IOException io(text);
    // Changing the source string afterwards shows that the exception holds its own copy of the
    // text.
    text.append(u" later");
    EXPECT_EQ(std::u16string(io.getMessage().c_str()), u"Datei \u00abx\u00bb fehlt");
    EXPECT_EQ(&io.getMessage(), &io.getMessage());
}

TEST(ExceptionTest, OutParameterAndDeletionThroughTheBase) {
    Exception* err = nullptr;
    // Success has to leave err null, since callers tell failure by it.
    EXPECT_EQ(failingRead(false, err), 7);
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(failingRead(true, err), -1);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(err->instanceof(OID_EOFEXCEPTION));
    EXPECT_TRUE(err->getMessage().equals(u"EOF"));
    // Deleting through the base frees the whole object, message included (the leak checker would see it).
    delete err;
}

TEST(ExceptionTest, IdentityEqualsAndAddressHash) {
    Exception a(String("same"));
    Exception b(String("same"));
    // Two exceptions with the same message are still different objects, and the hash follows the
    // address to agree with that.
    EXPECT_FALSE(a.equals(&b));
    EXPECT_TRUE(a.equals(&a));
    EXPECT_EQ(a.hashCode(), Object::hashOfAddress(reinterpret_cast<MUWORD>(&a)));
}

}  // namespace
