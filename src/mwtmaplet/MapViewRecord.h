// The view of a map panel as kept between runs: tilt, heading, eye distance, centre and zoom of the map view and the
// window's bounds, 52 bytes big-endian.
#pragma once

class DataInputStream;
class DataOutputStream;
class Exception;

class MapViewRecord {
public:
    static constexpr int SIZE = 52;
    // The eye distance of a flat view: the view derives its own from the canvas size.
    static constexpr int DERIVED_EYE = -2;
    // The largest eye distance taken back (four times the longest picture side).
    static constexpr int MOST_EYE = 32768;

    // Writes the 52 bytes; a failure is reported through err.
    void write(DataOutputStream& out, Exception*& err) const;
    // Reads the 52 bytes; false (err set when the stream gave one) when the stream ends or fails first.
    bool read(DataInputStream& in, Exception*& err);

    // The view fields make a view: finite angles, a zoom of 0 to 100 percent, and a derived or plausible eye
    // distance.
    bool viewIsValid() const;
    // The window lies wholly on a screen of screenWidth x screenHeight and is not empty.
    bool windowFits(int screenWidth, int screenHeight) const;

    double tilt = 0;
    double rotation = 0;
    int eyeDistance = DERIVED_EYE;
    int centerX = 0;
    int centerY = 0;
    double zoomPercent = 0;
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
};
