/*
 * Checks the stack of GUI clip rectangles and how it rewrites the mouse of the current event.
 * BeginOnGUI puts down a base clip, each Push narrows the visible area and makes the mouse local
 * to the new clip, Pop returns to the clip below, and EndOnGUI checks the balance and restores the
 * absolute mouse. The event is changed in place, so the same one goes through a whole pass. Later
 * tests cover misuse, the GUI matrix and the matrix that maps a clip onto its texture.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Tests/Utilities/LogCapture.h"

namespace GUIClipTestsLocal
{
// Fills only the fields the clip stack is tested on; the rest keep the defaults of GUIEventRecord.
GUIEventRecord MouseEvent(int type, float x, float y, float dx = 0.0f, float dy = 0.0f)
{
    GUIEventRecord e;
    e.type = type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    e.delta[0] = dx;
    e.delta[1] = dy;
    return e;
}

// Compares field by field with float tolerance, so a failure names the edge or size that is off.
void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}
}
using namespace GUIClipTestsLocal;

TEST(GUIClipStack, UnderTheBaseClipLocalEqualsAbsolute)
{
    GUIClipStack stack;
    GUIEventRecord e = MouseEvent(GUIEventRecord::kMouseDown, 30.0f, 40.0f, 3.0f, 4.0f);
    stack.BeginOnGUI(e);
    EXPECT_EQ(1u, stack.GetCount());
    // The point with y = -7 lies outside any screen: Clip converts coordinates and does not cut
    // points to the visible area.
    for (const Vector2f p : {Vector2f(0, 0), Vector2f(12.5f, -7.0f), Vector2f(639, 479)})
    {
        EXPECT_EQ(p, stack.Clip(p));
        EXPECT_EQ(p, stack.Unclip(p));
    }
    EXPECT_FLOAT_EQ(30.0f, e.mousePosition[0]);
    EXPECT_FLOAT_EQ(3.0f, e.delta[0]);
    EXPECT_TRUE(stack.GetMouseInClip());
    stack.EndOnGUI(e);
    EXPECT_EQ(0u, stack.GetCount());
}

TEST(GUIClipStack, AChildIsCutByItsParentAndScrollsByTheCut)
{
    GUIClipStack stack;
    GUIEventRecord e = MouseEvent(GUIEventRecord::kMouseDown, 120.0f, 125.0f, 2.0f, 0.0f);
    stack.BeginOnGUI(e);
    // The mouse loses the clip's origin: 120 - 100 = 20 and 125 - 100 = 25. The delta is a
    // difference, so moving the origin leaves it alone.
    stack.Push(e, Rectf(100, 100, 200, 100), Vector2f(), Vector2f(), false);
    ExpectRect(Rectf(100, 100, 200, 100), stack.GetTopmostRect());
    EXPECT_FLOAT_EQ(20.0f, e.mousePosition[0]) << "the mouse is local to the clip";
    EXPECT_FLOAT_EQ(25.0f, e.mousePosition[1]);
    EXPECT_FLOAT_EQ(2.0f, e.delta[0]);

    // Half outside the parent's left edge: cut there, and the scroll grows by the cut so the
    // content stays in place.
    stack.Push(e, Rectf(-50, 10, 100, 20), Vector2f(), Vector2f(), false);
    // In absolute terms the child spans x from 50 to 150. The parent starts at 100, so 50 of its
    // 100 units remain; y is 100 + 10.
    ExpectRect(Rectf(100, 110, 50, 20), stack.GetTopmostRect());
    // The top rect is the one passed in, relative to the parent and not cut.
    ExpectRect(Rectf(-50, 10, 100, 20), stack.GetTopRect());
    EXPECT_FLOAT_EQ(-50.0f, stack.GetTop().scrollOffset.x);
    // In content coordinates the first 50 units are hidden, so the visible part starts at 50.
    ExpectRect(Rectf(50, 0, 50, 20), stack.GetVisibleRect());
    EXPECT_FLOAT_EQ(120.0f - 50.0f, e.mousePosition[0]) << "content coordinates of the absolute x 120";
    // The way back adds the clip's origin and its scroll: 70 + 100 - 50 = 120.
    EXPECT_EQ(Vector2f(120, 125), stack.Unclip(Vector2f(e.mousePosition[0], e.mousePosition[1])));
    EXPECT_TRUE(stack.GetMouseInClip());
    stack.Pop(e);

    // Wholly outside: no area, and the mouse is never inside.
    stack.Push(e, Rectf(500, 10, 40, 40), Vector2f(), Vector2f(), false);
    EXPECT_FLOAT_EQ(0.0f, stack.GetTopmostRect().width);
    EXPECT_FALSE(stack.GetMouseInClip());
    stack.Pop(e);
    stack.Pop(e);
    LogCapture log;
    // Both pushes have been popped and only the base clip is left, so the balance check has
    // nothing to report.
    stack.EndOnGUI(e);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FLOAT_EQ(120.0f, e.mousePosition[0]) << "the event gets its absolute mouse back";
    EXPECT_FLOAT_EQ(2.0f, e.delta[0]);
}

TEST(GUIClipStack, AScrollWheelKeepsItsDeltaWhileItsPositionIsMadeLocal)
{
    GUIClipStack stack;
    GUIEventRecord e = MouseEvent(GUIEventRecord::kScrollWheel, 60.0f, 70.0f, 0.0f, 3.0f);
    stack.BeginOnGUI(e);
    // The scroll is subtracted along with the origin: y is 70 - 50 + 5 = 25, while x is 60 - 50 =
    // 10.
    stack.Push(e, Rectf(50, 50, 100, 100), Vector2f(0, -5), Vector2f(), false);
    EXPECT_FLOAT_EQ(10.0f, e.mousePosition[0]);
    EXPECT_FLOAT_EQ(25.0f, e.mousePosition[1]);
    EXPECT_FLOAT_EQ(0.0f, e.delta[0]);
    EXPECT_FLOAT_EQ(3.0f, e.delta[1]);
}

TEST(GUIClipStack, ClearingAfterAScriptExceptionGivesTheEventItsAbsoluteMouseBack)
{
    GUIClipStack stack;
    GUIEventRecord e = MouseEvent(GUIEventRecord::kMouseDown, 60.0f, 70.0f, 4.0f, 0.0f);
    stack.BeginOnGUI(e);
    stack.Push(e, Rectf(50, 50, 100, 100), Vector2f(), Vector2f(), false);
    ASSERT_FLOAT_EQ(10.0f, e.mousePosition[0]);
    // Takes the place of the Pop and EndOnGUI calls that an exception skips. It empties the stack,
    // base clip included, and restores position and delta.
    stack.Clear(e);
    EXPECT_EQ(0u, stack.GetCount());
    EXPECT_FLOAT_EQ(60.0f, e.mousePosition[0]) << "the next target's pass starts from the real position";
    EXPECT_FLOAT_EQ(70.0f, e.mousePosition[1]);
    EXPECT_FLOAT_EQ(4.0f, e.delta[0]);
}

TEST(GUIClipStack, UnbalancedAndInvalidUseIsReported)
{
    LogCapture log;
    GUIClipStack stack;
    GUIEventRecord e = MouseEvent(GUIEventRecord::kRepaint, 0, 0);
    // BeginOnGUI has not run, so there is no base clip to nest in: the push is logged and dropped.
    stack.Push(e, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
    EXPECT_TRUE(log.Contains("GUIClip pushing empty stack not allowed."));
    EXPECT_EQ(0u, stack.GetCount());

    stack.BeginOnGUI(e);
    // Only the base clip is there. It belongs to BeginOnGUI and EndOnGUI, so Pop reports the call
    // and leaves it, and the count stays 1.
    stack.Pop(e);
    EXPECT_TRUE(log.Contains("Invalid GUIClip stack popping"));
    EXPECT_EQ(1u, stack.GetCount());
    stack.Push(e, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
    // One push is still open here, which is the imbalance the message names.
    stack.EndOnGUI(e);
    EXPECT_TRUE(log.Contains("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"));

    log.Clear();
    GUIClipStack empty;
    empty.EndOnGUI(e);
    EXPECT_TRUE(log.Contains("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"));

    // Ignored and used events are not checked.
    log.Clear();
    for (int type : {int(GUIEventRecord::kIgnore), int(GUIEventRecord::kUsed)})
    {
        GUIEventRecord quiet = MouseEvent(type, 0, 0);
        stack.BeginOnGUI(quiet);
        // Left without a Pop on purpose: with other event types, EndOnGUI would report it.
        stack.Push(quiet, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
        stack.EndOnGUI(quiet);
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(GUIClipStack, AMatrixWithoutInverseIsRefused)
{
    LogCapture log;
    GUIClipStack stack;
    GUIEventRecord e = MouseEvent(GUIEventRecord::kMouseDown, 40.0f, 20.0f);
    stack.BeginOnGUI(e);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    // The mouse goes through the inverse, 40 / 2 = 20, and Unclip through the matrix itself, 40 *
    // 2 = 80. This is why the matrix has to be invertible.
    stack.SetMatrix(e, scale);
    EXPECT_FLOAT_EQ(20.0f, e.mousePosition[0]) << "the mouse in the scaled space";
    EXPECT_EQ(Vector2f(80.0f, 40.0f), stack.Unclip(Vector2f(40.0f, 20.0f)));

    Matrix4x4f flat;
    // A z scale of 0 makes the determinant 0, though x and y look harmless.
    flat.SetScale(Vector3f(1.0f, 1.0f, 0.0f));
    stack.SetMatrix(e, flat);
    EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?"));
    EXPECT_FLOAT_EQ(2.0f, stack.GetMatrix().Get(0, 0)) << "the previous matrix stays";
    EXPECT_FLOAT_EQ(20.0f, e.mousePosition[0]);
}

TEST(GUIClipStack, TheClipTextureMatrixMapsTheClipOntoTheTextureInterior)
{
    Matrix4x4f m;
    const Rectf clip(10.0f, 20.0f, 200.0f, 50.0f);
    CalculateGUIClipTextureMatrix(clip, m);
    const Vector3f topLeft = m.MultiplyPoint3(Vector3f(clip.x, clip.y, 0.0f));
    const Vector3f bottomRight = m.MultiplyPoint3(Vector3f(clip.x + clip.width, clip.y + clip.height, 0.0f));
    // The clip fills the range from 1/16 to 15/16: x = 10 maps to 0.0625 and x = 210 to 0.9375, so
    // 200 units cover 0.875 of the texture.
    EXPECT_FLOAT_EQ(0.0625f, topLeft.x);
    EXPECT_FLOAT_EQ(0.0625f, topLeft.y);
    EXPECT_FLOAT_EQ(0.9375f, bottomRight.x);
    EXPECT_FLOAT_EQ(0.9375f, bottomRight.y);
    EXPECT_FLOAT_EQ(1.0f, topLeft.z);

    // No width (or height): every point lands at infinity, outside the texture, and the matrix
    // holds no NaN for the device.
    for (const Rectf empty : {Rectf(0, 0, 0, 50), Rectf(5, 5, -3, 50)})
    {
        // Reuses m, so the values of the earlier clip have to be overwritten. The second rect
        // shows that a negative width counts as empty too.
        CalculateGUIClipTextureMatrix(empty, m);
        for (float value : m.m_Data)
            EXPECT_FALSE(std::isnan(value));
        // The points are chosen to break a plain infinite scale: x = 0 would give 0 times
        // infinity, which is NaN, and x = -10 would land at minus infinity.
        for (const float x : {-10.0f, 0.0f, 7.0f})
        {
            const Vector3f p = m.MultiplyPoint3(Vector3f(x, 10.0f, 0.0f));
            EXPECT_TRUE(std::isinf(p.x) && p.x > 0.0f) << x;
            EXPECT_FALSE(std::isnan(p.y));
        }
    }
}
