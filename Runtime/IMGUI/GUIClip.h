#pragma once
// GUIClipStack: the nested clip rectangles of one GUI pass (scroll views, groups, windows), the
// user's GUI matrix and the event's absolute mouse position. It translates between absolute and
// local GUI coordinates, keeps the event's mouse position local to the top clip, and on repaint
// loads a projection for the top clip and the clip texture matrix that cuts drawing at its edges.
// Coordinates grow downwards. Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"

struct GUIEventRecord;

struct GUIClipRecord
{
    Rectf physicalRect;          // absolute, after cutting by the parent
    Rectf screenRect;            // as pushed, in the parent's local space
    Vector2f scrollOffset;       // of the local origin inside the clip
    Vector2f globalScrollOffset; // this clip's and its parents' scroll offsets summed
    Vector2f renderOffset;       // render-target origin relative to absolute coordinates
};

class GUIClipStack
{
public:
    GUIClipStack();

    // Bracket every GUI pass: BeginOnGUI seeds the base record from the event's mouse; EndOnGUI
    // reports an unbalanced stack (not for ignored or used events) and gives the event back its
    // absolute mouse position and delta.
    void BeginOnGUI(GUIEventRecord& event);
    void EndOnGUI(GUIEventRecord& event);
    // The GUIClip binding's calls; errors are logged and change nothing.
    void Push(GUIEventRecord& event, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(GUIEventRecord& event);
    void Reapply(GUIEventRecord& event);
    // Empties the stack after a script exception and gives the event its absolute mouse back, so
    // later passes of the same event start from the real position.
    void Clear(GUIEventRecord& event);
    // A matrix without inverse is refused with an error; the previous one stays.
    void SetMatrix(GUIEventRecord& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }

    // Conversions with the top record (zero results on an empty stack).
    Vector2f Unclip(const Vector2f& point) const;
    Vector2f Clip(const Vector2f& point) const;
    Rectf Unclip(const Rectf& rect) const;
    Rectf Clip(const Rectf& rect) const;
    Rectf GetTopRect() const;      // the top screenRect
    Rectf GetTopmostRect() const;  // the top physicalRect

    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool GetMouseInClip() const { return m_MouseInClip; }
    size_t GetCount() const { return m_Stack.size(); }
    const GUIClipRecord& GetTop() const { return m_Stack.back(); }

private:
    void Apply(GUIEventRecord& event, const GUIClipRecord& top);
    void RestoreAbsoluteMouse(GUIEventRecord& event) const;
    void LoadClipProjection(const GUIClipRecord& top) const;

    std::vector<GUIClipRecord, stl_allocator<GUIClipRecord, kMemUtilityId> > m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Rectf m_VisibleRect;
    bool m_MouseInClip;
};

// The clip texture matrix for a rectangle in the current local space: maps its corners onto
// texels 1/16 and 15/16 of the 16 x 16 clip texture (a width or height of 0 or less maps every
// point to infinity, so nothing is drawn).
void CalculateGUIClipTextureMatrix(const Rectf& rect, Matrix4x4f& out);
// Remembers the rectangle and loads its matrix as the built-in "_GUIClipTextureMatrix".
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
