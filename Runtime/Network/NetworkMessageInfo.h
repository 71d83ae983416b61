#pragma once
// What the receiver of a state update or an RPC learns about it: the sender's time stamp in
// seconds (-1 when none), the sender's player index (-1 when it is no player) and the view.
#include "Runtime/Network/NetworkViewID.h"

struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};
