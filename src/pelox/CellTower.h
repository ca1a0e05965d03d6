// The position record of one radio cell as the tracking web service answers it.
#pragma once

struct CellTower {
    int cellTowerId = 0;
    int lac = 0;
    int cid = 0;
    int mcc = 0;
    int mnc = 0;
    int source = 0;
    double longitude = 0.0;  // degrees
    double latitude = 0.0;   // degrees
};
