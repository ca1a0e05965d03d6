// The count of bytes transferred with the map service that the data counters show.
#include "peloxmc/TrafficCounter.h"

#include "protocol/Session.h"

bool TrafficCounter::count(const Session* session)
{
    if (!session)
        return false;
    return count(session, session->getCounters().getReceived(), session->getCounters().getSent());
}

bool TrafficCounter::count(const void* source, int64_t received, int64_t sent)
{
    // Another session, or counters that fell back, start counting from 0: the old one's bytes are carried, so the
    // figure never drops. A new session may pass the old one's counters before a reading, so falling back alone
    // would lose them.
    if (source != lastSource || received < lastReceived || sent < lastSent) {
        carried += lastReceived + lastSent;
        lastReceived = 0;
        lastSent = 0;
        lastSource = source;
    }
    if (received == lastReceived && sent == lastSent)
        return false;
    lastReceived = received;
    lastSent = sent;
    figure = figureFor(carried + received + sent);
    return true;
}

String TrafficCounter::getText() const { return String() + figure + String(u" kb"); }

int TrafficCounter::figureFor(int64_t total)
{
    const int64_t k = static_cast<int64_t>(static_cast<double>(total) * 0.001 * 1.1);
    return static_cast<int>((10 + k) / 10 * 10);
}
