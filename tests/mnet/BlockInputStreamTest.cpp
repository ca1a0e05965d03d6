// The block reader under the HTTP head: waiting bytes first, one inner read at most per call, large reads
// straight through, and the inner stream's end and errors where they happen.
#include "mbase/IOException.h"
#include "mnet/BlockInputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands out its pieces one per read (cut to the request), then the end or an error; counts the reads.
class PartsStream : public InputStream {
public:
    PartsStream(std::vector<std::string> parts, bool failAtEnd) : parts(std::move(parts)), failAtEnd(failAtEnd) {}

    using InputStream::read;
    int read(unsigned char* buffer, int offset, int length, Exception*& err) override {
        ++reads;
        lastLength = length;
        if (next == parts.size()) {
            if (failAtEnd)
                err = new IOException(String("read on socket failed"));
            return -1;
        }
        std::string& part = parts[next];
        int n = static_cast<int>(part.size()) < length ? static_cast<int>(part.size()) : length;
        std::memcpy(buffer + offset, part.data(), static_cast<size_t>(n));
        part.erase(0, static_cast<size_t>(n));
        if (part.empty())
            ++next;
        return n;
    }
    int read(Exception*& err) override {
        unsigned char b;
        return read(&b, 0, 1, err) == 1 ? b : -1;
    }
    void close(Exception*&) override { closed = true; }

    std::vector<std::string> parts;
    bool failAtEnd;
    size_t next = 0;
    int reads = 0;
    int lastLength = 0;
    bool closed = false;
};

std::string readOnce(InputStream& in, int length, Exception*& err) {
    std::vector<unsigned char> buf(static_cast<size_t>(length));
    int n = in.read(buf.data(), 0, length, err);
    return n > 0 ? std::string(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n)) : std::string();
}

}  // namespace

TEST(BlockInputStream, SingleBytesComeFromOneBlockRead) {
    PartsStream* inner = new PartsStream({"HTTP/1.0 200 OK\r\n", "rest"}, false);
    BlockInputStream in(inner, 64);
    Exception* err = nullptr;
    std::string got;
    for (int i = 0; i < 17; ++i)
        got += static_cast<char>(in.read(err));
    EXPECT_EQ(got, "HTTP/1.0 200 OK\r\n");
    EXPECT_EQ(inner->reads, 1);
    EXPECT_EQ(inner->lastLength, 64);
    EXPECT_EQ(err, nullptr);
}

TEST(BlockInputStream, WaitingBytesAreHandedOutWithoutReadingMore) {
    // A peer that sent a few bytes and now waits for an answer: asking for more than was sent must not wait for it.
    PartsStream* inner = new PartsStream({"abc", "def"}, false);
    BlockInputStream in(inner, 64);
    Exception* err = nullptr;
    EXPECT_EQ(in.read(err), 'a');
    EXPECT_EQ(readOnce(in, 10, err), "bc");
    EXPECT_EQ(inner->reads, 1);
    EXPECT_EQ(readOnce(in, 10, err), "def");
    EXPECT_EQ(inner->reads, 2);
}

TEST(BlockInputStream, LargeReadsGoStraightToTheInnerStream) {
    std::string big(200, 'x');
    PartsStream* inner = new PartsStream({"ab", big}, false);
    BlockInputStream in(inner, 64);
    Exception* err = nullptr;
    EXPECT_EQ(in.read(err), 'a');
    EXPECT_EQ(readOnce(in, 100, err), "b");  // the waiting byte alone
    EXPECT_EQ(readOnce(in, 100, err), std::string(100, 'x'));
    EXPECT_EQ(inner->lastLength, 100);
    EXPECT_EQ(readOnce(in, 100, err), std::string(100, 'x'));
    EXPECT_EQ(err, nullptr);
}

TEST(BlockInputStream, EndAndErrorsComeAfterTheWaitingBytes) {
    for (bool fail : {false, true}) {
        PartsStream* inner = new PartsStream({"xy"}, fail);
        BlockInputStream in(inner, 8);
        Exception* err = nullptr;
        EXPECT_EQ(in.read(err), 'x');
        EXPECT_EQ(in.read(err), 'y');
        EXPECT_EQ(err, nullptr);
        EXPECT_EQ(in.read(err), -1);
        EXPECT_EQ(err != nullptr, fail);
        delete err;
    }
}

TEST(BlockInputStream, SkipAvailableAndClose) {
    PartsStream* inner = new PartsStream({"0123456789", "abcdef"}, false);
    BlockInputStream in(inner, 64);
    Exception* err = nullptr;
    EXPECT_EQ(in.read(err), '0');
    EXPECT_EQ(in.available(err), 9);
    EXPECT_EQ(in.skip(4, err), 4);
    EXPECT_EQ(in.read(err), '5');
    EXPECT_EQ(in.skip(6, err), 6);  // four waiting bytes, then two through the inner stream
    EXPECT_EQ(readOnce(in, 10, err), "cdef");
    in.close(err);
    EXPECT_TRUE(inner->closed);
    EXPECT_FALSE(in.markSupported());
}

TEST(BlockInputStream, BytesScannedInPlaceAreTakenOnlyAsFarAsUsed) {
    PartsStream* inner = new PartsStream({"head\r\nbo", "dy"}, false);
    BlockInputStream in(inner, 64);
    Exception* err = nullptr;
    EXPECT_EQ(in.fill(err), 8);
    EXPECT_EQ(in.fill(err), 8);  // bytes wait: nothing more is read
    EXPECT_EQ(inner->reads, 1);
    int n = 0;
    const unsigned char* bytes = in.waiting(n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)), "head\r\nbo");
    in.taken(6);
    EXPECT_EQ(readOnce(in, 10, err), "bo");
    in.taken(5);  // nothing waits: nothing is taken
    EXPECT_EQ(in.fill(err), 2);
    EXPECT_EQ(in.read(err), 'd');
    EXPECT_EQ(in.fill(err), 1);
    in.taken(1);
    EXPECT_EQ(in.fill(err), 0);  // the end
    EXPECT_EQ(err, nullptr);
}
