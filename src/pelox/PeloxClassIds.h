// Class ids of the map service client.
#pragma once

enum {
    OID_PELOXCLIENT = 1201,
    OID_UCCOMPONENT = 1209,
    OID_ROUTINGSERVICE = 1212,
};
