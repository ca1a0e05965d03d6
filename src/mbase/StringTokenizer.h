// Cuts a text into tokens separated by runs of delimiter characters.
#pragma once

#include "mbase/String.h"

class StringTokenizer {
public:
    // Copies text; null delimiters means blank, line feed, tab and carriage return.
    StringTokenizer(const String& text, const MCHAR* delimiters = nullptr);

    // Skips delimiters; true when a character remains.
    bool hasMoreTokens();
    // The next token in the tokenizer's own string, valid until the next call; empty when none is left.
    String& nextToken(bool trim = false);
    // The next token as a new String the caller deletes; null when none is left.
    String* nextNewToken(bool trim = false);
    // The next token, trimmed, through Integer::parseInt (radix 10); 0 when none is left.
    int nextInt();
    // The next token, trimmed, through Double::parseDouble; 0.0 when none is left.
    double nextDouble();

private:
    // Moves position to the next token and returns its end, or -1 when none is left.
    int scan(int& start);
    bool isDelimiter(MCHAR c) const { return delimiters.indexOf(c) >= 0; }

    String delimiters;
    String text;
    int position = 0;
    int textLength;
    String token;
};
