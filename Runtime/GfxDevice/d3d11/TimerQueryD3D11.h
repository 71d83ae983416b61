#pragma once
// GPU timer queries of the Direct3D 11 device: the time-stamp chain (TimerQueryD3D) over
// TIMESTAMP queries, with a TIMESTAMP_DISJOINT query around each frame for the tick frequency
// (a disjoint frame has no valid times: its queries keep the scale 0).
#include "Runtime/GfxDevice/d3d/TimerQueryD3D.h"

class TimerQuerySetD3D11 : public TimerQuerySetD3D
{
public:
    TimerQuerySetD3D11();
};

class TimerQueryD3D11 : public TimerQueryD3D
{
public:
    using TimerQueryD3D::TimerQueryD3D;
};
