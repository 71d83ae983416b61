#pragma once
// The physics module's batched raycast, used by particle world collision; null
// while physics is absent.

class IRaycast
{
public:
    virtual ~IRaycast() {}
};

IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);
