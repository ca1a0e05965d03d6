// The answer of the account server to the request for the user's addresses, and their import as bookmarks.
#pragma once

#include <vector>

#include "mbase/String.h"
#include "peloxmc/AccountAddress.h"

class BookmarkManager;

// The answer's text: lines end with a line feed (a carriage return is an ordinary character). A version line, then
// header lines "key=value" up to an empty line, among them "Status" (0: the addresses follow); then a line of quoted
// column names separated by commas and one line of quoted fields per address, in the order of the names. A doubled
// quote inside a field stands for one quote.
class AccountAnswer {
public:
    // What an import gives.
    static constexpr int OK = 0;
    static constexpr int HEADER_ERROR = 1;
    static constexpr int SERVER_ERROR = 2;
    static constexpr int ADDRESS_ERROR = -3;
    // The status of an answer whose header has none.
    static constexpr int NO_STATUS = -1000;
    // Most addresses one answer may bring; an answer with more is refused whole.
    static constexpr int MAX_ADDRESSES = 2000;
    // Most units of the server's error text that go to the log.
    static constexpr int MAX_LOGGED_ERROR = 256;

    // A position in the answer's text, read line by line.
    struct Cursor {
        explicit Cursor(const String& text) : text(text) {}
        // The next line [begin, end) without its line feed; false at the end of the text (a line feed that ends
        // the text opens no further line).
        bool nextLine(int& begin, int& end);

        const String& text;
        int pos = 0;
    };

    // Reads response and, when it holds addresses, replaces every bookmark of the account kind in store with them
    // (kept in name order) and keeps the user's own; any failure leaves store as it was. Answers OK or the failure.
    static int importAddresses(BookmarkManager* store, const String& response);
    // The version line and the header up to its empty line; status: the header's "Status", NO_STATUS without one.
    // False when the text ends before the empty line.
    static bool parseHeader(Cursor& at, int& status);
    // The line of column names (at least one), then one record per further line; a quoting error ends that line's
    // fields, a field beyond the names is ignored. False without names or with more than MAX_ADDRESSES records.
    static bool parseAddresses(Cursor& at, std::vector<AccountAddress>& records);
    // Reads the quoted field at pos of the line that ends at end into out, and moves pos past it and its comma.
    // False at the end of the line, and (logged) when the field is not quoted, its quote is not closed or a
    // character other than a comma follows it.
    static bool readQuotedField(String& out, const String& text, int& pos, int end);
};
