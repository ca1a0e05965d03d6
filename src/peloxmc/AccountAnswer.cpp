// The answer of the account server to the request for the user's addresses, and their import as bookmarks.
#include "peloxmc/AccountAnswer.h"

#include <climits>

#include "mbase/Log.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "platform/text/NumberText.h"

namespace {

// Turns the server's text into bookmarks in stages that share one Cursor: parseHeader takes the
// version line and the header, parseAddresses takes the column names and rows through
// readQuotedField, and importAddresses then exchanges the account bookmarks in the store. The
// order is fixed, because each stage goes on where the one before left the cursor. The rows are
// first collected in a vector, so a refused answer is known before the store is touched.
constexpr int LOG_ERROR = 4;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

// The integer at the start of text as the C runtime reads a long (leading blanks, a sign, digits), within int.
int leadingInt(const String& text)
{
    const int64_t value = plat::parseLong(text.c_str(), static_cast<size_t>(text.length()));
    // The limits are tested on the 64-bit value, before the cast: 3000000000 ends as INT_MAX
    // instead of wrapping to a negative number.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

bool AccountAnswer::Cursor::nextLine(int& begin, int& end)
{
    if (pos >= text.length())
        return false;
    begin = pos;
    // The text "ab\n\ncd" gives the lines [0,2), [3,3) and [4,6); equal bounds, as in the second,
    // are what parseHeader takes for the end of the header.
    const int feed = text.indexOf(MCHAR(u'\n'), pos);
    end = feed < 0 ? text.length() : feed;
    pos = feed < 0 ? text.length() : feed + 1;
    return true;
}

int AccountAnswer::importAddresses(BookmarkManager* store, const String& response)
{
    Cursor at(response);
    int status = NO_STATUS;
    if (!parseHeader(at, status)) {
        logError(String(u"Format error in response header."));
        return HEADER_ERROR;
    }
    // NO_STATUS is not 0, so a header without a "Status" line also ends here and is logged with
    // -1000. The cursor already stands behind the empty line, which makes the rest of the text the
    // error text.
    if (status != 0) {
        const String rest = response.substring(at.pos);
        String message(u"Server error: Status=");
        message.append(status).append(u" ErrorText='");
        message.append(rest.substring(0, rest.cutLength(MAX_LOGGED_ERROR))).append(u"'");
        logError(message);
        return SERVER_ERROR;
    }
    std::vector<AccountAddress> records;
    if (!parseAddresses(at, records)) {
        logError(String(u"Address format error."));
        return ADDRESS_ERROR;
    }
    // The addresses imported before give way to these; the user's own bookmarks stay.
    for (int i = store->size() - 1; i >= 0; --i) {
        // Going from the last index down keeps the indexes still to be visited valid after a
        // removal.
        MMCBookmarks* old = store->elementAt(i);
        // The store deletes the record it removes.
        if (old && old->kind == MMCBookmarks::KIND_ACCOUNT)
            store->removeAt(i);
    }
    for (const AccountAddress& record : records) {
        MMCBookmarks* bookmark = new MMCBookmarks(record.bookmarkName(), record.x, record.y, 0.0, 0.0, 0.0, 0.0);
        // The next import finds the bookmarks it has to replace by this kind; one without it would
        // stay as if it were the user's own.
        bookmark->kind = MMCBookmarks::KIND_ACCOUNT;
        store->insertSorted(bookmark);
    }
    return OK;
}

bool AccountAnswer::parseHeader(Cursor& at, int& status)
{
    status = NO_STATUS;
    int begin = 0, end = 0;
    // Only the presence of the version line is checked, not what it says.
    if (!at.nextLine(begin, end)) {
        logError(String(u"Version line expected"));
        return false;
    }
    const String& text = at.text;
    for (;;) {
        if (!at.nextLine(begin, end)) {
            logError(String(u"Response not terminated by new line"));
            return false;
        }
        if (begin == end)
            return true;
        // Searched within the line only: a long header of lines without "=" stays linear.
        int equals = begin;
        while (equals < end && text[equals] != u'=')
            ++equals;
        String key, value;
        if (equals == end) {
            key = text.substring(begin, end);
            value = key;
        } else {
            key = text.substring(begin, equals);
            value = text.substring(equals + 1, end);
        }
        key.trim();
        value.trim();
        // The loop goes on after a match, so the last of several "Status" lines counts.
        if (key.equals(u"Status"))
            status = leadingInt(value);
    }
}

bool AccountAnswer::parseAddresses(Cursor& at, std::vector<AccountAddress>& records)
{
    const String& text = at.text;
    int begin = 0, end = 0;
    if (!at.nextLine(begin, end)) {
        logError(String(u"No descriptor line"));
        return false;
    }
    std::vector<String> names;
    String field;
    // A quoting error ends this loop like the end of the line does: the names read before it stay
    // in use, and only a line that yields none is refused.
    for (int pos = begin; readQuotedField(field, text, pos, end);)
        names.push_back(field);
    if (names.empty()) {
        logError(String(u"Descriptor is empty"));
        return false;
    }
    while (at.nextLine(begin, end)) {
        // Tested before the record is added: 2000 rows pass, and one more line fails the import.
        if (records.size() >= static_cast<size_t>(MAX_ADDRESSES)) {
            logError(String(u"Too many addresses"));
            return false;
        }
        records.emplace_back();
        AccountAddress& record = records.back();
        size_t i = 0;
        // The index i also advances for fields beyond the names, so the bounds test must stay in
        // front of names[i].
        for (int pos = begin; readQuotedField(field, text, pos, end); ++i)
            if (i < names.size())
                record.setField(names[i], field);
    }
    return true;
}

bool AccountAnswer::readQuotedField(String& out, const String& text, int& pos, int end)
{
    out.clear();
    if (pos >= end)
        return false;
    if (text[pos] != u'"') {
        logError(String(u"Expected double qoute (\")"));
        return false;
    }
    for (int i = pos + 1; i < end; ++i) {
        if (text[i] != u'"') {
            out.append(text[i]);
            continue;
        }
        // A doubled quote has to be tested before the closing one. In "a""b","c" the quote at 2 is
        // followed by another, so one quote is appended and both are passed; the quote at 5 is
        // followed by a comma, which leaves a"b in out and pos at 7, the start of the next field.
        if (i + 1 < end && text[i + 1] == u'"') {
            out.append(MCHAR(u'"'));
            ++i;
            continue;
        }
        if (i + 1 == end) {
            pos = end;
            return true;
        }
        if (text[i + 1] == u',') {
            pos = i + 2;
            return true;
        }
        logError(String(u"Expected comma (,)"));
        pos = end;
        return false;
    }
    logError(String(u"Unexpected end of line"));
    pos = end;
    return false;
}
