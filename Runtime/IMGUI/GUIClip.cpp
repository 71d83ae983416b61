// The clip stack: pass bracket, push and pop, the matrix, coordinate conversion, and the
// repaint projection with the clip texture matrix.
#include "Runtime/IMGUI/GUIClip.h"
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Rectf gGUIClipRect;

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
float GUIClipRound(float value)
{
    return std::floor(value + 0.5f);
}

Vector2f TransformGUIPoint(const Matrix4x4f& m, const Vector2f& p)
{
    Vector3f out;
    m.PerspectiveMultiplyPoint3(Vector3f(p.x, p.y, 0.0f), out);
    return Vector2f(out.x, out.y);
}

// The right and bottom edges are outside, so a point on the border shared by two adjacent
// rectangles belongs to one of them only.
bool GUIClipRectContains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The base record: local coordinates under it equal absolute ones.
GUIClipRecord BaseGUIClipRecord()
{
    // The position of -10000 and the scroll offset of 10000 cancel, so Clip and Unclip add nothing
    // here, while the rectangle still leaves room for content at negative coordinates.
    GUIClipRecord base;
    base.physicalRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    base.screenRect = base.physicalRect;
    base.scrollOffset = Vector2f(10000.0f, 10000.0f);
    return base;
}
}

GUIClipStack::GUIClipStack() : m_MouseInClip(false) {}

// Resets the matrices and the stack before Apply, which reads both through Clip. The last position
// is derived from the delta, so a mouse at 100 with a delta of 3 gives 97, and
// RestoreAbsoluteMouse can later rebuild the delta of 3 by subtracting.
void GUIClipStack::BeginOnGUI(GUIEventRecord& event)
{
    m_AbsoluteMousePosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    m_AbsoluteLastMousePosition =
        Vector2f(event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]);
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    // Also drops records left by an unbalanced earlier pass, since EndOnGUI pops just one.
    m_Stack.clear();
    m_Stack.push_back(BaseGUIClipRecord());
    Apply(event, m_Stack.back());
}

void GUIClipStack::EndOnGUI(GUIEventRecord& event)
{
    if (m_Stack.size() != 1 && event.type != GUIEventRecord::kIgnore && event.type != GUIEventRecord::kUsed)
    {
        // Pop refuses to remove the base record, so the stack is empty here only after Clear,
        // which has already restored the mouse, or without a BeginOnGUI.
        if (m_Stack.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Stack.empty())
        m_Stack.pop_back();
    RestoreAbsoluteMouse(event);
}

// Works for scroll-wheel events too: their scroll amount went into the last position in
// BeginOnGUI, so the subtraction gives it back.
void GUIClipStack::RestoreAbsoluteMouse(GUIEventRecord& event) const
{
    event.mousePosition[0] = m_AbsoluteMousePosition.x;
    event.mousePosition[1] = m_AbsoluteMousePosition.y;
    event.delta[0] = m_AbsoluteMousePosition.x - m_AbsoluteLastMousePosition.x;
    event.delta[1] = m_AbsoluteMousePosition.y - m_AbsoluteLastMousePosition.y;
}

void GUIClipStack::Clear(GUIEventRecord& event)
{
    if (m_Stack.empty())
        return;
    m_Stack.clear();
    RestoreAbsoluteMouse(event);
}

// Turns r from the parent's local space into an absolute rectangle, cuts it by the parent and
// makes it the top record. Example for x: the parent's physicalRect starts at 100 and is 200 wide
// with no scroll, r.x is -20, r.width is 50 and s.x is 0. The span 80 to 130 is cut to 100 to 130
// and s.x becomes -20, so local 0 still lies at absolute 80 and the visible local range is 20 to
// 50.
void GUIClipStack::Push(GUIEventRecord& event, const Rectf& r, Vector2f s, const Vector2f& o, bool resetOffset)
{
    if (m_Stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    // A copy, not a reference: push_back below may reallocate the vector, which would leave a
    // reference dangling.
    const GUIClipRecord t = m_Stack.back();
    float x1 = t.physicalRect.x + r.x + t.scrollOffset.x;
    float x2 = x1 + r.width;
    float y1 = t.physicalRect.y + r.y + t.scrollOffset.y;
    float y2 = y1 + r.height;
    // What is cut off on the left or top scrolls the content, so it stays where it was.
    if (x1 < t.physicalRect.x)
    {
        s.x += x1 - t.physicalRect.x;
        x1 = t.physicalRect.x;
    }
    if (y1 < t.physicalRect.y)
    {
        s.y += y1 - t.physicalRect.y;
        y1 = t.physicalRect.y;
    }
    x2 = std::min(x2, t.physicalRect.x + t.physicalRect.width);
    y2 = std::min(y2, t.physicalRect.y + t.physicalRect.height);
    // A child wholly outside its parent would end before it starts. Raising the end to the start
    // gives it width or height 0 instead of a negative size.
    x2 = std::max(x2, x1);
    y2 = std::max(y2, y1);

    GUIClipRecord record;
    record.physicalRect = Rectf(x1, y1, x2 - x1, y2 - y1);
    record.screenRect = r;
    record.scrollOffset = s;
    record.globalScrollOffset = t.globalScrollOffset + s;
    // With resetOffset the render origin becomes this clip's own local origin plus o, using s
    // after the cut above. Otherwise the parent's origin carries on, shifted by o.
    record.renderOffset = resetOffset ? Vector2f(x1 + s.x + o.x, y1 + s.y + o.y) : t.renderOffset + o;
    // The record has to be on the stack before Apply runs, because Clip reads the top record from
    // m_Stack and not from Apply's argument.
    m_Stack.push_back(record);
    Apply(event, m_Stack.back());
}

void GUIClipStack::Pop(GUIEventRecord& event)
{
    if (m_Stack.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    // Applying the parent again brings back its local mouse position and visible rectangle and, on
    // repaint, its projection and clip texture matrix.
    Apply(event, m_Stack.back());
}

void GUIClipStack::Reapply(GUIEventRecord& event)
{
    if (!m_Stack.empty())
        Apply(event, m_Stack.back());
}

void GUIClipStack::SetMatrix(GUIEventRecord& event, const Matrix4x4f& matrix)
{
    // Inverts into a local, so that a failure leaves m_Matrix and m_InverseMatrix as the matching
    // pair they were.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Stack.empty())
        Apply(event, m_Stack.back());
}

Vector2f GUIClipStack::Unclip(const Vector2f& p) const
{
    if (m_Stack.empty())
        return Vector2f();
    const GUIClipRecord& t = m_Stack.back();
    return TransformGUIPoint(m_Matrix, p) + t.scrollOffset + Vector2f(t.physicalRect.x, t.physicalRect.y);
}

Vector2f GUIClipStack::Clip(const Vector2f& q) const
{
    if (m_Stack.empty())
        return Vector2f();
    const GUIClipRecord& t = m_Stack.back();
    return TransformGUIPoint(m_InverseMatrix, q) - t.scrollOffset - Vector2f(t.physicalRect.x, t.physicalRect.y);
}

Rectf GUIClipStack::Unclip(const Rectf& r) const
{
    if (m_Stack.empty())
        return Rectf();
    const GUIClipRecord& t = m_Stack.back();
    // Moves only the corner and ignores the GUI matrix, unlike the overload for points.
    return Rectf(r.x + t.scrollOffset.x + t.physicalRect.x, r.y + t.scrollOffset.y + t.physicalRect.y, r.width, r.height);
}

Rectf GUIClipStack::Clip(const Rectf& r) const
{
    if (m_Stack.empty())
        return Rectf();
    const GUIClipRecord& t = m_Stack.back();
    return Rectf(r.x - t.globalScrollOffset.x - t.physicalRect.x, r.y - t.globalScrollOffset.y - t.physicalRect.y,
                 r.width, r.height);
}

Rectf GUIClipStack::GetTopRect() const
{
    return m_Stack.empty() ? Rectf() : m_Stack.back().screenRect;
}

Rectf GUIClipStack::GetTopmostRect() const
{
    return m_Stack.empty() ? Rectf() : m_Stack.back().physicalRect;
}

// Makes the event and the drawing state agree with the top record. It starts from the stored
// absolute positions and not from the event's current ones, so running it again, as Reapply does,
// doesn't add up offsets.
void GUIClipStack::Apply(GUIEventRecord& event, const GUIClipRecord& t)
{
    const Vector2f local = Clip(m_AbsoluteMousePosition);
    event.mousePosition[0] = local.x;
    event.mousePosition[1] = local.y;
    // physicalRect doesn't include the GUI matrix, so the mouse is taken through the inverse
    // before the test.
    m_MouseInClip = GUIClipRectContains(t.physicalRect, TransformGUIPoint(m_InverseMatrix, m_AbsoluteMousePosition));
    // A scroll-wheel event's delta is its scroll amount, not a movement.
    if (event.type != GUIEventRecord::kScrollWheel)
    {
        const Vector2f last = Clip(m_AbsoluteLastMousePosition);
        event.delta[0] = local.x - last.x;
        event.delta[1] = local.y - last.y;
    }
    // In local coordinates the clip's corner is minus the scroll offset: scrolled by -20, the
    // visible part begins at 20.
    m_VisibleRect = Rectf(-t.scrollOffset.x, -t.scrollOffset.y, t.physicalRect.width, t.physicalRect.height);
    if (event.type == GUIEventRecord::kRepaint)
    {
        LoadClipProjection(t);
        SetGUIClipRect(m_VisibleRect);
    }
}

// Builds a projection that places the clip's visible part at its pixel position within a viewport
// covering the whole target. Called on repaint only.
void GUIClipStack::LoadClipProjection(const GUIClipRecord& t) const
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The clip relative to the render target's origin, rounded so that its edges fall on whole
    // pixels.
    Rectf q(t.physicalRect.x - t.renderOffset.x, t.physicalRect.y - t.renderOffset.y,
            std::max(t.physicalRect.width, 0.0f), std::max(t.physicalRect.height, 0.0f));
    q = Rectf(GUIClipRound(q.x), GUIClipRound(q.y), GUIClipRound(q.width), GUIClipRound(q.height));

    float targetWidth = 0.0f, targetHeight = 0.0f;
    // An active render texture takes precedence over the screen; with neither, the size stays 0
    // and the check below returns.
    if (const RenderTexture* active = RenderTexture::GetActive())
    {
        targetWidth = float(active->GetWidth());
        targetHeight = float(active->GetHeight());
    }
    else if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        targetWidth = float(screen->GetWidth());
        targetHeight = float(screen->GetHeight());
    }
    const float clipWidth = GUIClipRound(t.physicalRect.width);
    const float clipHeight = GUIClipRound(t.physicalRect.height);
    // A target or clip without area has no projection: its divisions would hand the device
    // infinities and NaNs. The clip texture matrix still hides everything drawn.
    if (targetWidth <= 0.0f || targetHeight <= 0.0f || clipWidth <= 0.0f || clipHeight <= 0.0f)
        return;

    // The ortho range below is only as wide as the clip but fills the whole target, so content is
    // shrunk by this ratio first. Example with an identity matrix and no scroll: target 800, clip
    // 200 and q.x 100 give k.x 0.25; local 0 goes to 25, which is -0.75 in the range 0 to 200 and
    // so pixel 100, and local 200 ends at pixel 300.
    const Vector2f k(q.width / targetWidth, q.height / targetHeight);
    const Vector2f p0 = TransformGUIPoint(m_Matrix, Vector2f(q.x, q.y));
    Matrix4x4f translate, scale, targetPlacement;
    translate.SetTranslate(Vector3f(k.x * p0.x, k.y * p0.y, 0.0f));
    scale.SetScale(Vector3f(k.x, k.y, 1.0f));
    MultiplyMatrices4x4(&translate, &scale, &targetPlacement);

    SetGLViewport(Rectf(0.0f, 0.0f, targetWidth, targetHeight));

    Vector2f p1 = TransformGUIPoint(m_Matrix, Vector2f(-t.scrollOffset.x, -t.scrollOffset.y));
    p1 = Vector2f(p1.x * k.x, p1.y * k.y);
    Matrix4x4f ortho, orthoPlaced, projection;
    // Bottom is the larger y, which makes coordinates grow downwards.
    ortho.SetOrtho(p1.x, p1.x + clipWidth, p1.y + clipHeight, p1.y, -1.0f, 100.0f);
    MultiplyMatrices4x4(&ortho, &targetPlacement, &orthoPlaced);
    // The GUI matrix goes into the projection and the view stays identity. Eye-space positions
    // thus remain local GUI coordinates, which the clip texture matrix made from m_VisibleRect
    // expects.
    MultiplyMatrices4x4(&orthoPlaced, &m_Matrix, &projection);
    ApplyTexelOffsetToProjection(true, projection);
    device.SetProjectionMatrix(projection.GetPtr());
    const Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());
}

void CalculateGUIClipTextureMatrix(const Rectf& r, Matrix4x4f& m)
{
    m.SetIdentity();
    const float infinity = std::numeric_limits<float>::infinity();
    // Without a positive size every finite point maps to +infinity (clamped onto the clip
    // texture's transparent border). The scale is 0 and the offset infinite rather than an
    // infinite scale, whose product with a coordinate of 0 would be NaN.
    if (r.width > 0.0f)
    {
        // For r.x 20 and width 140 the scale is 0.00625 and the offset -0.0625, so 20 maps to
        // 0.0625 and 160 to 0.9375. Anything further out lands on the transparent border.
        m.Get(0, 0) = 0.875f / r.width;
        m.Get(0, 3) = 0.0625f - r.x * m.Get(0, 0);
    }
    else
    {
        m.Get(0, 0) = 0.0f;
        m.Get(0, 3) = infinity;
    }
    if (r.height > 0.0f)
    {
        m.Get(1, 1) = 0.875f / r.height;
        m.Get(1, 3) = 0.0625f - r.y * m.Get(1, 1);
    }
    else
    {
        m.Get(1, 1) = 0.0f;
        m.Get(1, 3) = infinity;
    }
    // The third coordinate is 1 whatever the input z.
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
}

void SetGUIClipRect(const Rectf& rect)
{
    // Stored before the device check, so GetGUIClipRect is right without a device too.
    gGUIClipRect = rect;
    if (!IsGfxDevice())
        return;
    // -2 means not looked up yet and -1 not found; the lookup by name therefore runs once, even
    // when it fails.
    static int s_ClipMatrixIndex = -2;
    if (s_ClipMatrixIndex == -2 && !FindBuiltinMatrixParam("_GUIClipTextureMatrix", &s_ClipMatrixIndex))
        s_ClipMatrixIndex = -1;
    if (s_ClipMatrixIndex < 0)
        return;
    Matrix4x4f m;
    CalculateGUIClipTextureMatrix(rect, m);
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(s_ClipMatrixIndex, m.GetPtr());
}

const Rectf& GetGUIClipRect()
{
    return gGUIClipRect;
}
