// One parsed NMEA-0183 sentence: talker, data fields, time, position and a status; GGA and RMC add their own data.
#pragma once

#include <memory>

#include "mbase/Date.h"
#include "mbase/String.h"

class NmeaSentence {
public:
    enum Type { BASE = 1, GGA = 2, RMC = 3 };
    static constexpr int MAX_FIELDS = 21;

    NmeaSentence();
    virtual ~NmeaSentence();

    // Fills the record from text ("$" ... "*"); false when text is no sentence.
    virtual bool parse(const String& text);
    virtual int getType() const;
    virtual int getStatus() const;

    String talker;
    // The comma-separated data fields after the sentence identifier; those the sentence does not reach are empty.
    String fields[MAX_FIELDS];
    std::unique_ptr<Date> time;
    // Degrees, south and west negative.
    double latitude = 0.0;
    double longitude = 0.0;
    MCHAR latitudeHemisphere = u' ';
    MCHAR longitudeHemisphere = u' ';
    int status = 1;

    NmeaSentence(const NmeaSentence&) = delete;
    NmeaSentence& operator=(const NmeaSentence&) = delete;

protected:
    // Splits the data between the first comma and the first "*" into fields; false without "$" or "*".
    bool splitFields(const String& text);
    // Degrees of a "dddmm.mmmm" field: the two digits before the decimal point start the minutes; 0 without one.
    static double parseCoordinate(const String& field);
    // Hour, minute and second of an "hhmmss" field; missing digits count 0.
    static void parseClock(const String& field, int& hour, int& minute, int& second);
    // The two digits at from (a missing one counts 0).
    static int twoDigits(const String& field, int from);
    // Position and hemispheres from the latitude field at latitudeAt, its hemisphere after it, the longitude and
    // its hemisphere after that.
    void parsePosition(int latitudeAt);
};
