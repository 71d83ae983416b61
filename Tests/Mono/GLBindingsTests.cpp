// VornaEngine.GL reached from C#: the primitive modes, immediate calls, clear flags, the three
// matrix stacks' overflow and underflow messages and the projection handed to the GPU, computed
// here independently for both device conventions.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Each test calls a method of the C# class GLCalls by name and checks what arrives natively: the
// calls noted by a recording device, the lines logged, or the value returned. The fixture installs
// that device for the length of a test, and its kind selects the projection convention under test.
// The three matrix stacks are global, so they are reset before and after each test.
class GLBindingsTest : public BindingCallTest
{
protected:
    explicit GLBindingsTest(GfxDeviceKind kind = kGfxDeviceKindOpenGL)
        : BindingCallTest("GLCalls"), device(kind), m_Scope(&device)
    {
        ResetStacks();
    }
    ~GLBindingsTest() override { ResetStacks(); }
    // The stacks outlive the fixture. A test that stopped between a push and its pop would
    // otherwise hand its depth and matrices to the next one.
    static void ResetStacks()
    {
        GetViewMatrixStack().Reset();
        GetWorldMatrixStack().Reset();
        GetProjectionMatrixStack().Reset();
    }
    // Counts lines, not occurrences, so one message from each of the three stacks gives 3.
    int Count(const LogCapture& log, const char* text) const
    {
        int n = 0;
        for (const CapturedLine& line : log.Lines())
            n += line.text.find(text) != std::string::npos;
        return n;
    }
    void CallInt(const char* name, int value)
    {
        // Mono takes value-type arguments as addresses of the values, so the local has to live
        // until the call returns.
        void* arguments[] = { &value };
        Invoke(name, arguments);
    }
    // The boxed result is copied out byte by byte, which needs the managed matrix to have the
    // layout of Matrix4x4f. A null result leaves the default matrix, and the callers' comparisons
    // report it.
    Matrix4x4f GPUProjection(Matrix4x4f projection, bool renderIntoTexture)
    {
        void* arguments[] = { &projection, &renderIntoTexture };
        MonoObject* boxed = Invoke("GPUProjection", arguments);
        Matrix4x4f result;
        if (boxed != nullptr)
            std::memcpy(&result, mono_object_unbox(boxed), sizeof(result));
        return result;
    }

    RecordingGfxDevice device;

private:
    ScopedGfxDevice m_Scope;
};

class GLBindingsDirect3DTest : public GLBindingsTest
{
protected:
    GLBindingsDirect3DTest() : GLBindingsTest(kGfxDeviceKindD3D9) {}
};

// A projection with every element distinct, element (row, column) at [column * 4 + row].
Matrix4x4f SampleProjection()
{
    Matrix4x4f m;
    // The values run from 0.5 to 8 in steps of one half. Floats hold them exactly, so copied
    // elements can be compared bit for bit, and none is zero, so a changed sign shows.
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = float(i + 1) * 0.5f;
    return m;
}
}  // namespace

TEST_F(GLBindingsTest, OnlyTheFourManagedModesBeginAPrimitive)
{
    struct Case { int mode; int primitive; };
    const Case cases[] = { { 4, kPrimitiveTriangles }, { 5, kPrimitiveTriangleStripDeprecated }, { 7, kPrimitiveQuads },
                           { 1, kPrimitiveLines } };
    for (const Case& c : cases)
    {
        device.ClearCalls();
        void* arguments[] = { const_cast<int*>(&c.mode) };
        EXPECT_EQ(Call("Begin", arguments), "begun");
        EXPECT_EQ(device.CallsNamed("ImmediateBegin"), std::vector<std::string>{ "ImmediateBegin(" + std::to_string(c.primitive) + ")" });
    }
    // The numbers between and around the accepted modes, with a negative one. The calls are
    // cleared for each mode so that an empty list speaks for that mode alone.
    for (int mode : { 2, 0, 3, 6, -1 })
    {
        device.ClearCalls();
        void* arguments[] = { &mode };
        EXPECT_EQ(Call("Begin", arguments), "VornaException Invalid mode for GL.Begin") << mode;
        EXPECT_TRUE(device.CallsNamed("ImmediateBegin").empty()) << mode;
    }
}

TEST_F(GLBindingsTest, ImmediateCallsReachTheDeviceInOrder)
{
    // The expected list comes from a second recorder given the same calls directly, so the test
    // doesn't depend on how the recorder writes them.
    RecordingGfxDevice reference;
    reference.ImmediateBegin(kPrimitiveTriangles);
    reference.ImmediateTexCoordAll(0.5f, 0.25f, 0.0f);
    reference.ImmediateColor(1, 0, 0, 1);
    reference.ImmediateVertex(1, 2, 3);
    reference.ImmediateTexCoord(1, 0.75f, 0.125f, 0.0f);
    reference.ImmediateVertex(4, 5, 6);
    reference.ImmediateEnd();
    device.ClearCalls();
    Invoke("Immediate", nullptr);
    EXPECT_EQ(device.calls, reference.calls);
}

TEST_F(GLBindingsTest, ClearFlagsAreColourOneAndDepthWithStencilSix)
{
    struct Case { bool depth, colour; UInt32 flags; };
    // The flags add up: colour 1 and depth 6 give 7. With neither, a clear with flags 0 is still
    // expected to reach the device.
    const Case cases[] = { { false, true, 1 }, { true, false, 6 }, { true, true, 7 }, { false, false, 0 } };
    const float colour[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
    for (const Case& c : cases)
    {
        RecordingGfxDevice reference;
        reference.Clear(c.flags, colour, 0.5f, 0);
        device.ClearCalls();
        void* arguments[] = { const_cast<bool*>(&c.depth), const_cast<bool*>(&c.colour) };
        Invoke("Clear", arguments);
        EXPECT_EQ(device.CallsNamed("Clear"), reference.calls) << c.depth << c.colour;
    }
}

TEST_F(GLBindingsTest, StackOverflowAndUnderflowAreLoggedOncePerStack)
{
    {
        LogCapture log;
        // A stack starts with one entry, so 15 pushes fill it to 16 without a message. The next
        // push is refused by all three stacks.
        CallInt("Push", 15);
        EXPECT_EQ(Count(log, "Matrix stack full depth reached"), 0);
        CallInt("Push", 1);
        EXPECT_EQ(Count(log, "Matrix stack full depth reached"), 3);
    }
    CallInt("Pop", 15);
    LogCapture log;
    // The 15 pops above bring the depth from 16 back to 1. The last entry can't be popped, so this
    // pop logs and the depth stays 1.
    CallInt("Pop", 1);
    EXPECT_EQ(Count(log, "Matrix stack empty"), 3);
    EXPECT_EQ(GetWorldMatrixStack().GetDepth(), 1);
}

TEST_F(GLBindingsTest, PopRestoresThePushedMatricesAndInvalidationKeepsThem)
{
    Matrix4x4f projection = SampleProjection();
    CallInt("Push", 1);
    void* arguments[] = { &projection };
    Invoke("LoadProjectionThenInvalidate", arguments);
    // The device must still hold the loaded projection although the script invalidated the state
    // after loading it.
    EXPECT_EQ(std::memcmp(device.GetProjectionMatrix(), projection.GetPtr(), sizeof(projection)), 0);
    CallInt("Pop", 1);
    const Matrix4x4f identity;
    EXPECT_EQ(std::memcmp(device.GetProjectionMatrix(), identity.GetPtr(), sizeof(identity)), 0);
}

TEST_F(GLBindingsTest, WithoutACurrentCameraThePixelMatrixChangesNothing)
{
    device.ClearCalls();
    Invoke("LoadPixelMatrix", nullptr);
    EXPECT_TRUE(device.CallsNamed("SetProjectionMatrix").empty());
    EXPECT_TRUE(device.CallsNamed("SetViewMatrix").empty());
}

TEST_F(GLBindingsTest, AnOpenGLDeviceGetsTheProjectionUnchanged)
{
    const Matrix4x4f input = SampleProjection();
    for (bool renderIntoTexture : { false, true })
    {
        const Matrix4x4f output = GPUProjection(input, renderIntoTexture);
        EXPECT_EQ(std::memcmp(output.GetPtr(), input.GetPtr(), sizeof(input)), 0) << renderIntoTexture;
    }
}

TEST_F(GLBindingsDirect3DTest, IntoATextureYFlipsAndDepthMapsToZeroOne)
{
    const Matrix4x4f input = SampleProjection();
    for (bool renderIntoTexture : { false, true })
    {
        // Column 0 goes in as 0.5, 1, 1.5, 2 and comes out as 0.5, 1 or -1, 1.75, 2, since 0.5 *
        // 1.5 + 0.5 * 2 = 1.75. This takes a clip depth between -w and w to one between 0 and w.
        const Matrix4x4f output = GPUProjection(input, renderIntoTexture);
        for (int column = 0; column < 4; ++column)
        {
            const float* in = input.GetPtr() + column * 4;
            const float* out = output.GetPtr() + column * 4;
            EXPECT_EQ(out[0], in[0]) << column;
            EXPECT_EQ(out[1], renderIntoTexture ? -in[1] : in[1]) << column;
            EXPECT_FLOAT_EQ(out[2], 0.5f * in[2] + 0.5f * in[3]) << column;
            EXPECT_EQ(out[3], in[3]) << column;
        }
    }
}
