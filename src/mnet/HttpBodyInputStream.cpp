// Response body stream with the promised length checked at its end.
#include "mnet/HttpBodyInputStream.h"

#include "mbase/IOException.h"
#include "mbase/Mcs.h"
#include "mbase/String.h"

namespace {

String decimal(int64_t value) {
    char digits[NUMBER_DIGITS_SIZE];
    i64ToDigits(value, digits, sizeof digits, 10);
    return String(digits);
}

}  // namespace

HttpBodyInputStream::HttpBodyInputStream(InputStream* in, int64_t length)
    : FilterInputStream(in, false), expected(length), received(0) {}

// Accepts digits with spaces around them and nothing else. Null, empty text, a sign, or a list
// such as "12, 12" gives -1, which the stream treats as an unknown length.
int64_t HttpBodyInputStream::parseLength(const String* value) {
    if (!value)
        return -1;
    int i = 0;
    int n = value->length();
    while (i < n && value->charAt(i) == ' ')
        ++i;
    int64_t length = 0;
    int digits = 0;
    for (; i < n && value->charAt(i) >= '0' && value->charAt(i) <= '9'; ++i, ++digits) {
        // Tested before multiplying, so that length * 10 plus a digit of up to 9 still fits in 64
        // bits.
        if (length > (INT64_MAX - 9) / 10)
            return -1;
        length = length * 10 + (value->charAt(i) - '0');
    }
    while (i < n && value->charAt(i) == ' ')
        ++i;
    return digits > 0 && i == n ? length : -1;
}

void HttpBodyInputStream::checkEnd(Exception*& err) {
    // An error already set is kept rather than replaced, and with an unknown length any end is
    // accepted.
    if (err || expected < 0 || received >= expected)
        return;
    err = new IOException(String("HttpURLConnection: body ended after ") + decimal(received) + " of " + decimal(expected) +
                          " bytes");
}

int64_t HttpBodyInputStream::left(int64_t wanted) const {
    // Caps a request at what remains of the body: with 100 expected and 70 received, 50 becomes 30
    // while 20 stays 20. An unknown length leaves the request as it is.
    if (expected < 0 || expected - received > wanted)
        return wanted;
    return expected - received;
}

int HttpBodyInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    // What follows the promised bytes is not this body, and the peer need not end the connection after it.
    if (length > 0 && left(length) == 0)
        return -1;
    // The cast loses nothing, since left never answers more than the int it was given.
    int n = in->read(buffer, offset, static_cast<int>(left(length)), err);
    // Only a negative n is an end; 0 changes neither the count nor err.
    if (n > 0)
        received += n;
    else if (n < 0)
        checkEnd(err);
    return n;
}

int HttpBodyInputStream::read(Exception*& err) {
    if (left(1) == 0)
        return -1;
    int c = in->read(err);
    if (c >= 0)
        ++received;
    else
        checkEnd(err);
    return c;
}

int64_t HttpBodyInputStream::skip(int64_t n, Exception*& err) {
    // Skipped bytes count as received, or later reads would run past the body. An early end is not
    // reported here but by the next read that meets it.
    int64_t skipped = in->skip(left(n), err);
    if (skipped > 0)
        received += skipped;
    return skipped;
}

int HttpBodyInputStream::available(Exception*& err) {
    // Bytes in already holds beyond the promised length are left out of the answer.
    return static_cast<int>(left(in->available(err)));
}

void HttpBodyInputStream::dispose(Exception*&) {
    in = nullptr;
}
