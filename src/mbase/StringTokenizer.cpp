// Tokenizing over a delimiter set.
#include "mbase/StringTokenizer.h"

#include "mbase/Double.h"
#include "mbase/Integer.h"

// Cuts the text in one forward pass: hasMoreTokens and scan, which serves all the next methods,
// share position, so asking repeatedly whether tokens remain loses none.
StringTokenizer::StringTokenizer(const String& text, const MCHAR* delimiters)
    : delimiters(delimiters ? delimiters : u" \n\t\r"), text(text), textLength(text.length()) {}

int StringTokenizer::scan(int& start) {
    while (position < textLength && isDelimiter(text[position])) ++position;
    if (position >= textLength) return -1;
    start = position;
    while (position < textLength && !isDelimiter(text[position])) ++position;
    // Position rests on the delimiter behind the token: with "," and ",,ab,c" start is 2 and the
    // end 4, and the next call gives 5 and 6.
    return position;
}

bool StringTokenizer::hasMoreTokens() {
    while (position < textLength && isDelimiter(text[position])) ++position;
    return position < textLength;
}

String& StringTokenizer::nextToken(bool trim) {
    int start = 0;
    int end = scan(start);
    if (end < 0) {
        token.clear();
        return token;
    }
    text.substring(token, start, end);
    // Trimming may leave a token empty, so an empty result does not prove the end.
    if (trim) token.trim();
    return token;
}

String* StringTokenizer::nextNewToken(bool trim) {
    int start = 0;
    int end = scan(start);
    if (end < 0) return nullptr;
    String* result = text.newSubstring(start, end);
    if (trim) result->trim();
    return result;
}

int StringTokenizer::nextInt() {
    // Overwrites the string that an earlier nextToken returned.
    return Integer::parseInt(nextToken(true), 10);
}

double StringTokenizer::nextDouble() {
    return Double::parseDouble(nextToken(true));
}
