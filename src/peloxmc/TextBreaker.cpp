// TextBreaker: line cutting for the fixed-width text boxes of tables, dialogs and the info bubble.
#include "peloxmc/TextBreaker.h"

#include "mbase/Character.h"

TextBreaker::TextBreaker(int maxLineLength, const String* delimiters)
    : maxLineLength(maxLineLength), delimiters(delimiters ? *delimiters : String(u",;-.| ")) {
    // The set's positions of the ASCII characters, looked up for every character of a text.
    for (int c = 0; c < ASCII; ++c) asciiIndex[c] = this->delimiters.indexOf(static_cast<MCHAR>(c));
}

template <class F> void TextBreaker::forEachPiece(const String& text, const String* separator, F onPiece) {
    // An empty separator would match everywhere without moving on: it counts as none.
    if (!separator || separator->length() == 0) {
        onPiece(text);
        return;
    }
    int start = 0;
    for (;;) {
        const int at = text.indexOf(*separator, start);
        if (at < 0) break;
        onPiece(text.substring(start, at));
        start = at + 1;
    }
    onPiece(text.substring(start));
}

Vector* TextBreaker::split(const String* text, const String* separator) {
    if (!text || text->length() == 0) return nullptr;
    Vector* lines = new Vector(4);
    forEachPiece(*text, separator, [&](const String& piece) { splitPiece(piece, *lines); });
    return lines;
}

void TextBreaker::splitPiece(const String& piece, Vector& lines) const {
    if (piece.length() < limit()) {
        lines.addElement(new String(piece));
        return;
    }
    String rest(piece);
    String* line = takeChunk(&rest);
    while (String* chunk = takeChunk(&rest)) {
        if (line->length() + chunk->length() <= limit()) {
            line->append(*chunk);
            delete chunk;
            continue;
        }
        lines.addElement(line);
        line = chunk;
    }
    lines.addElement(line);
}

Vector* TextBreaker::splitLines(const String* text, const String* separator) {
    Vector* lines = split(text, separator);
    if (!lines) return nullptr;
    for (int i = 0; i < lines->size(); ++i) static_cast<String*>(lines->elementAt(i))->trim();
    return lines;
}

String* TextBreaker::breakText(const String* text, int& lineCount, const String* separator) {
    String* result = new String();
    lineCount = 1;
    if (!text || text->length() == 0) return result;
    forEachPiece(*text, separator, [&](const String& piece) { breakPiece(piece, *result, lineCount); });
    // Every line went in behind a line feed: the one in front goes, and with it one count.
    if (result->length() > 0 && (*result)[0] == u'\n') {
        result->setCharAt(0, u' ');
        result->trim();
        --lineCount;
    }
    return result;
}

void TextBreaker::breakPiece(const String& piece, String& result, int& lineCount) const {
    const int length = piece.length();
    // The result never ends in a blank or a tab: each line goes in behind a line feed without its trailing ones.
    const MCHAR* chars = piece.c_str();
    auto addLine = [&](int begin, int end) {
        while (end > begin && (chars[end - 1] == u' ' || chars[end - 1] == u'\t')) --end;
        result.append(u'\n');
        result.append(String(chars + begin, end - begin));
        ++lineCount;
    };
    if (length <= limit()) {
        addLine(0, length);
        return;
    }
    int start = 0;
    while (start < length) {
        const int first = nextBreak(&piece, start);
        int end = first;
        if (first - start < limit()) {
            while (end < length) {
                const int next = nextBreak(&piece, end);
                if (next - start > limit()) break;
                end = next;
            }
        }
        addLine(start, end);
        start = end;
    }
}

String* TextBreaker::takeChunk(String* text) const {
    if (!text || text->length() == 0) return nullptr;
    const int length = text->length();
    int cut = length;
    int lastDelimiter = -1;
    for (int i = 0; i < length; ++i) {
        if (i == limit()) {
            cut = lastDelimiter >= 1 ? lastDelimiter + 1 : hardCut(*text);
            break;
        }
        // The set's first character never ends a chunk.
        if (delimiterIndex((*text)[i]) > 0) lastDelimiter = i;
    }
    String* chunk = text->newSubstring(0, cut);
    text->crop(cut);
    return chunk;
}

int TextBreaker::hardCut(const String& text) const {
    const int cut = limit();
    if (!Character::isHighSurrogate(text[cut - 1]) || !Character::isLowSurrogate(text[cut])) return cut;
    // Half a character on each side would show as two broken ones: the pair moves on whole, or is taken whole
    // when it would otherwise be the only thing in the chunk.
    return cut > 1 ? cut - 1 : cut + 1;
}

int TextBreaker::nextBreak(const String* text, int from) const {
    if (!text || text->length() <= from) return 0;
    const int length = text->length();
    const MCHAR* chars = text->c_str();
    int i = from > 0 ? from : 0;
    while (i < length && delimiterIndex(chars[i]) < 0) ++i;
    if (i == length) return length;
    // The first character of the set stops a run of delimiters.
    ++i;
    while (i < length && delimiterIndex(chars[i]) > 0) ++i;
    return i;
}

bool TextBreaker::appendIfFits(String& line, const String& piece) const {
    if (line.length() + piece.length() > limit()) return false;
    line.append(piece);
    return true;
}
