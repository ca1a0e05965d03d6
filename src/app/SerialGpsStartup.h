// The serial GPS provider made through the socket library's start-up, and its disposal.
#pragma once

class CommGpsProvider;
class GpsMessageSink;
class MGPSListener;

// Starts the socket library (version 2.2); a failure is logged (four of the library's codes have their line) and
// changes nothing else.
void startWinsock();
// The socket library started, then a new serial GPS provider for listener and sink, whatever the start-up gave.
CommGpsProvider* createSerialGpsProvider(MGPSListener* listener, GpsMessageSink* sink);
// Disposes of the provider (null: none), which deletes it, then cleans the socket library up once.
void disposeSerialGpsProvider(CommGpsProvider* provider);
// Cleans the socket library up once.
void stopWinsock();
