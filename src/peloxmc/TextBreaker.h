// TextBreaker: cuts free texts into lines of at most a given number of characters, preferring delimiters.
#pragma once

#include "mbase/String.h"
#include "mbase/Vector.h"

class TextBreaker {
public:
    // Null delimiters give the default set ",;-.| ". A maximum below 1 counts as 1, so every cut makes progress.
    TextBreaker(int maxLineLength, const String* delimiters);

    // split, then every line trimmed of blanks and tabs at both ends. Null for a null or empty text.
    virtual Vector* splitLines(const String* text, const String* separator);
    // The lines joined by line feeds, with their number in lineCount; an empty text gives "" and 1.
    virtual String* breakText(const String* text, int& lineCount, const String* separator);
    // New vector of new untrimmed lines (the caller deletes both); null for a null or empty text.
    virtual Vector* split(const String* text, const String* separator);

    // Removes the front of text, at most the maximum line length (a character made of a pair of units is never cut
    // in two: a lone pair is taken whole), and answers it; null for a null or empty text.
    String* takeChunk(String* text) const;
    // Index where the next word begins after from; 0 when the text is null, empty or not longer than from.
    int nextBreak(const String* text, int from) const;
    // Appends piece to line when the result stays within the maximum line length; answers whether it did.
    bool appendIfFits(String& line, const String& piece) const;

    int getMaxLineLength() const { return maxLineLength; }
    const String& getDelimiters() const { return delimiters; }

private:
    // Position of c in the delimiter set, -1 when it is none.
    int delimiterIndex(MCHAR c) const { return c < ASCII ? asciiIndex[c] : delimiters.indexOf(c); }
    int limit() const { return maxLineLength > 0 ? maxLineLength : 1; }
    // Calls onPiece for each piece of text cut at the separator's occurrences (only its first character dropped).
    template <class F> static void forEachPiece(const String& text, const String* separator, F onPiece);
    void splitPiece(const String& piece, Vector& lines) const;
    void breakPiece(const String& piece, String& result, int& lineCount) const;
    // Where a chunk of text, longer than the maximum and without a delimiter to end it, is cut.
    int hardCut(const String& text) const;

    static constexpr int ASCII = 128;
    int maxLineLength;
    String delimiters;
    int asciiIndex[ASCII];
};
