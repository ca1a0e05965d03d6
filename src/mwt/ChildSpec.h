// One child declaration of a skin: where the child's class lives, its skin, anchors, layer and slide directions.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class ChildSpec : public Object {
public:
    ChildSpec() = default;

    String name;
    String package;
    String className;
    String skinName;
    int hAnchor = 0;
    int vAnchor = 0;
    int layer = 0;
    int slideX = 0;
    int slideY = 0;
};
