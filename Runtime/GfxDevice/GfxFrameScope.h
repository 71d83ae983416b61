#pragma once
// Brackets a stand-alone rendering step (outside the frame loop): begins a frame
// only when none is open, and ends only the frame it began.
class GfxFrameScope
{
public:
    GfxFrameScope();
    ~GfxFrameScope();
    // IsValidState as it was when the frame was begun (true when one was already open).
    bool IsValid() const { return m_Valid; }

    GfxFrameScope(const GfxFrameScope&) = delete;
    GfxFrameScope& operator=(const GfxFrameScope&) = delete;

private:
    bool m_BeganFrame;
    bool m_Valid;
};
