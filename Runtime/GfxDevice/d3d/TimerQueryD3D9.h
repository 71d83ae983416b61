#pragma once
// GPU timer queries of the Direct3D 9 device: the time-stamp chain (TimerQueryD3D) over
// TIMESTAMP queries, with a TIMESTAMPFREQ query per frame for the tick frequency.
#include "Runtime/GfxDevice/d3d/TimerQueryD3D.h"

class TimerQuerySetD3D9 : public TimerQuerySetD3D
{
public:
    TimerQuerySetD3D9();
};

class TimerQueryD3D9 : public TimerQueryD3D
{
public:
    using TimerQueryD3D::TimerQueryD3D;
};
