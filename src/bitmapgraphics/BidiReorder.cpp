// BiDi reordering of one paragraph from logical to visual order, with Arabic shaping and mirroring.
#include "bitmapgraphics/BidiReorder.h"

#include <cstdint>
#include <cstddef>

#include "bitmapgraphics/BidiTables.h"

namespace MDIG {

namespace {

// Turns one paragraph from the order it is typed into the order it is drawn, inside the caller's
// buffer. reorderBidi first leaves text alone that cannot need any change, then has resolve look
// up a type for each unit, shape Arabic letters, settle the paragraph direction and reduce the
// types. The same array then holds levels instead of types, from which units are mirrored and runs
// reversed. The steps depend on that order: shaping needs neighbours in typing order, and
// mirroring needs the levels before anything moves.
const int STACK_ENTRIES = 256;
const MCHAR FIRST_RTL_BLOCK = 0x0590;

// Neutral resolution counts numbers as right-to-left.
int strongForNeutrals(int t)
{
    return t == BIDI_EN || t == BIDI_AN ? BIDI_R : t;
}

// The range ends before to. Levels are swapped along with their units, so both arrays stay in step
// for the next round.
void reverse(MCHAR* text, uint32_t* level, int from, int to)
{
    for (int a = from, b = to - 1; a < b; a++, b--) {
        MCHAR c = text[a];
        text[a] = text[b];
        text[b] = c;
        uint32_t l = level[a];
        level[a] = level[b];
        level[b] = l;
    }
}

// Needs room for n + 1 entries in t. Works in typing order, and each pass relies on the one before
// it; a negative *direction is replaced by 0 or 1 on the way.
void resolve(MCHAR* text, int n, int* direction, uint32_t* t)
{
    for (int i = 0; i < n; i++)
        t[i] = (uint32_t)getBidiClass(text[i]);
    // A closing entry that is no letter type, so the look at t[i + 1] below is valid for the last
    // unit too.
    t[n] = 0;

    for (int i = 0; i < n; i++) {
        if (t[i] != BIDI_AL || text[i] < 0x600 || text[i] > 0x6FF)
            continue;
        // Bit 0 stands for a letter after this one, bit 1 for a letter before it: of three letters
        // in a row the first gets form 1, the middle one 3, the last 2. The types were taken
        // before shaping, so replaced units do not disturb their neighbours.
        int form = (t[i + 1] == BIDI_AL ? 1 : 0) + (i > 0 && t[i - 1] == BIDI_AL ? 2 : 0);
        const uint16_t* forms = BidiTables::arabicForms[text[i] - 0x600];
        MCHAR shaped = forms[form] ? forms[form] : forms[0];
        if (shaped)
            text[i] = shaped;
    }

    // The first strong type decides. Without one, the first unit with a direction flag does, so a
    // text of BIDI_EN digits alone gives 0 and one of BIDI_AN digits gives 1; with neither it is
    // 0.
    if (*direction < 0) {
        int found = -1;
        for (int i = 0; i < n && found < 0; i++)
            if (t[i] & BIDI_STRONG_FLAG)
                found = (t[i] & BIDI_RTL_FLAG) ? 1 : 0;
        for (int i = 0; i < n && found < 0; i++)
            if (t[i] & (BIDI_LTR_FLAG | BIDI_RTL_FLAG))
                found = (t[i] & BIDI_RTL_FLAG) ? 1 : 0;
        *direction = found < 0 ? 0 : found;
    }
    const uint32_t e = *direction != 0 ? BIDI_R : BIDI_L;

    // lastStrong must see BIDI_AL before it is rewritten to BIDI_R, because only digits after
    // BIDI_AL change: AL, NSM, EN becomes R, R, AN.
    uint32_t lastStrong = e, previous = e;
    for (int i = 0; i < n; i++) {
        uint32_t ty = t[i];
        if (ty & BIDI_STRONG_FLAG)
            lastStrong = ty;
        if (ty == BIDI_AL)
            ty = BIDI_R;
        else if (ty == BIDI_NSM)
            ty = previous;
        else if (ty == BIDI_EN && lastStrong == BIDI_AL)
            ty = BIDI_AN;
        t[i] = ty;
        previous = ty;
    }

    // The second pass reads the types as they were before it: those are kept in the upper half meanwhile.
    for (int i = 0; i < n; i++)
        t[i] |= t[i] << 16;
    // Outside the text the left side answers with the paragraph's type and the right side with 0.
    // Neither is a number, so a separator at either edge becomes neutral.
    auto before = [t, n, e](int i) -> uint32_t { return i < 0 ? e : i >= n ? 0 : t[i] >> 16; };
    lastStrong = e;
    for (int i = 0; i < n; i++) {
        uint32_t ty = t[i] >> 16;
        if (ty & BIDI_STRONG_FLAG)
            lastStrong = ty;
        uint32_t prev = before(i - 1), next = before(i + 1);
        uint32_t out = ty;
        switch (ty) {
        case BIDI_EN:
            if (lastStrong == BIDI_L)
                out = BIDI_L;
            break;
        // A single separator between two numbers joins them and must end up as they do: EN, ES, EN
        // becomes L, L, L after a left-to-right letter and stays a number throughout after a
        // right-to-left one.
        case BIDI_ES:
            out = prev == BIDI_EN && next == BIDI_EN ? (lastStrong == BIDI_L ? BIDI_L : BIDI_EN) : BIDI_ON;
            break;
        case BIDI_CS:
            if (prev == BIDI_EN && next == BIDI_EN)
                out = lastStrong == BIDI_L ? BIDI_L : BIDI_EN;
            else if (prev == BIDI_AN && next == BIDI_AN)
                out = BIDI_AN;
            else
                out = BIDI_ON;
            break;
        case BIDI_ET: {
            if (prev != BIDI_EN) {
                out = BIDI_ON;
                break;
            }
            int end = i;
            while (end < n && before(end) == BIDI_ET)
                end++;
            uint32_t runType = before(end) == BIDI_EN ? BIDI_EN : BIDI_ON;
            for (int k = i; k < end; k++)
                t[k] = (t[k] & 0xFFFF0000u) | runType;
            i = end - 1;
            continue;
        }
        default:
            break;
        }
        t[i] = (t[i] & 0xFFFF0000u) | out;
    }
    // What follows compares whole values, so the kept copies have to go first.
    for (int i = 0; i < n; i++)
        t[i] &= 0xFFFF;

    // A run of neutrals takes the type on its two sides when they agree, otherwise the
    // paragraph's: R, WS, R becomes all R, while in L, WS, R the space follows the paragraph. A
    // run that reaches the end also follows the paragraph.
    for (int i = 0; i < n;) {
        if (!(t[i] & BIDI_NEUTRAL_FLAG)) {
            i++;
            continue;
        }
        int end = i;
        while (end < n && (t[end] & BIDI_NEUTRAL_FLAG))
            end++;
        uint32_t left = i == 0 ? e : (uint32_t)strongForNeutrals((int)t[i - 1]);
        bool matches = end < n && (uint32_t)strongForNeutrals((int)t[end]) == left;
        for (int k = i; k < end; k++)
            t[k] = matches ? left : e;
        i = end;
    }
}

}

int getBidiClass(MCHAR c)
{
    return BidiTables::types[BidiTables::blockIndex[c >> 8]][c & 0xFF];
}

MCHAR getMirrorChar(MCHAR c)
{
    // Halving the range works only while mirrors stays sorted by its first column.
    int lo = 0, hi = BidiTables::MIRROR_COUNT - 1;
    while (lo <= hi) {
        int mid = (lo + hi) >> 1;
        MCHAR key = BidiTables::mirrors[mid][0];
        if (key == c)
            return BidiTables::mirrors[mid][1];
        if (key < c)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

void reorderBidi(MCHAR* text, int* direction)
{
    int n = 0;
    while (text[n])
        n++;
    if (n == 0)
        return;
    // Below the Hebrew block no character is right-to-left, shaped or an explicit embedding: in a left-to-right
    // paragraph every level stays even and nothing moves (most map texts).
    if (*direction <= 0) {
        int i = 0;
        while (i < n && text[i] < FIRST_RTL_BLOCK)
            i++;
        if (i == n) {
            *direction = 0;
            return;
        }
    }
    uint32_t stackEntries[STACK_ENTRIES];
    // One entry more than the text is needed for resolve's closing entry, so up to 255 units do
    // without the heap.
    uint32_t* t = n + 1 <= STACK_ENTRIES ? stackEntries : new uint32_t[(size_t)n + 1];
    resolve(text, n, direction, t);

    const bool rtl = *direction != 0;
    uint32_t highest = 0, lowest = 0xFFFFFFFFu;
    for (int i = 0; i < n; i++) {
        uint32_t ty = t[i], level;
        // Even levels read left to right, odd ones right to left. Numbers get 2 in both kinds of
        // paragraph, so they keep their digit order inside right-to-left text.
        if (!rtl)
            level = ty == BIDI_R ? 1 : (ty == BIDI_EN || ty == BIDI_AN) ? 2 : 0;
        else
            level = (ty == BIDI_L || ty == BIDI_EN || ty == BIDI_AN) ? 2 : 1;
        t[i] = level;
        if (level & 1) {
            MCHAR m = getMirrorChar(text[i]);
            if (m)
                text[i] = m;
        }
        highest = level > highest ? level : highest;
        lowest = level < lowest ? level : lowest;
    }
    // A text all on one even level would come out unchanged, as level 2 throughout is reversed
    // twice; one all on level 1 still has to be reversed.
    if (!(highest == lowest && (highest & 1) == 0)) {
        // Going down from the highest level, each reversed run drops by one and so joins its
        // neighbours in the next round. Letters A B and digits 1 2 with levels 1 1 2 2 become A B
        // 2 1, then 1 2 B A.
        for (uint32_t k = highest; k >= 1; k--) {
            for (int i = 0; i < n;) {
                if (t[i] != k) {
                    i++;
                    continue;
                }
                int end = i;
                while (end < n && t[end] == k)
                    end++;
                reverse(text, t, i, end);
                for (int j = i; j < end; j++)
                    t[j] = k - 1;
                i = end;
            }
        }
    }
    if (t != stackEntries)
        delete[] t;
}

}
