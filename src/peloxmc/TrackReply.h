// One answer of the user to a message of the tracking service, sent back through the tracking service's "track"
// call over the map-service session; no answer to it is awaited.
#pragma once

#include "mbase/String.h"

class MGeneric;
class MGenericDescriptor;
class PeloxClient;

class TrackReply {
public:
    // Kind "messagedialog": a text reply (command "sendmessage", key "TEXT"); any other kind: the answer to a
    // yes/no question (command "replyyesnodialog", key "REPLY"). client may be null.
    TrackReply(PeloxClient* client, const String& kind);

    // Sends the reply value to the message id of sender. Without a client the reply is dropped and logged; a
    // client without a session drops it itself.
    void send(const String& id, const String& sender, const String& value);

    // The descriptor of the request record ("Command", "RequestProperties" of "KeyValuePair"); the caller owns it.
    static MGenericDescriptor* requestDescriptor();
    // A new request record over descriptor (which it shares, not owns) with the command and the pairs
    // ("IDENTIFIER", id), ("RECEIVERSID", sender), (the key, value); the caller owns it.
    MGeneric* request(MGenericDescriptor* descriptor, const String& id, const String& sender,
                      const String& value) const;

    const String& getCommand() const { return command; }
    const String& getKey() const { return key; }

private:
    PeloxClient* client;
    String command;
    String key;
};
