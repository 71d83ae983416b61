// The OpenGL ES 2.0 window context against a scripted EGL: attributes, failure lines, the quit
// flag, a missing window and the replacement of a context.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/gles20/GLES20Context.h"
#include "Tests/GfxDevice/Support/ScriptedEGL.h"

namespace
{
// Creates, replaces and destroys the OpenGL ES 2.0 window context through a scripted EGL, then
// checks the calls it received and the handles kept in the context record. The scripted entries
// must be in gGLES20 before a context is made and stay there until it is destroyed. The base
// fixture supplies the window, the script's state and the checks of the set-up sequence.
class GLES20ContextTest : public ScriptedEGLContextTest
{
protected:
    void SetUp() override
    {
        m_SavedTable = gGLES20;
        gGLES20 = GLES20Functions();
        ScriptedEGL::Install(gGLES20);
        ScriptedEGLContextTest::SetUp();
    }
    void TearDown() override
    {
        // Comes first because it calls EGL through gGLES20, which must still hold the scripted
        // entries.
        DestroyEGLContext();
        ScriptedEGLContextTest::TearDown();
        gGLES20 = m_SavedTable;
    }

private:
    GLES20Functions m_SavedTable;
};
void* Handle(int index) { return ScriptedEGL::Handle(index); }
}

TEST_F(GLES20ContextTest, SetUpAsksForTheDocumentedAttributesAndHoldsTheQuitFlag)
{
    ASSERT_NE(nullptr, m_Window);
    EXPECT_TRUE(InitializeGLES20Context());
    ExpectDocumentedSetUp();
    const GLES20ContextRecord& record = GetGLES20Context();
    EXPECT_EQ(Handle(0), record.display);
    EXPECT_EQ(Handle(1), record.config);
    EXPECT_EQ(Handle(2), record.surface);
    EXPECT_EQ(Handle(3), record.context);
}

TEST_F(GLES20ContextTest, EachFailingStepLogsItsLineReturnsFalseAndRestoresTheQuitFlag)
{
    ExpectEachFailingStepLoggedAndTheQuitFlagRestored(
        "GLES20", [] { return InitializeGLES20Context(); }, [this] { return CreateEGLWindowContext(m_Window); });
}

TEST_F(GLES20ContextTest, ASecondContextReplacesTheFirstAndDestroyIsIdempotent)
{
    ASSERT_TRUE(CreateEGLWindowContext(m_Window));
    ASSERT_TRUE(CreateEGLWindowContext(m_Window));
    // The second creation tears the first down completely: context, surface and display each once.
    // The new context then gets the next handle, 4.
    EXPECT_EQ(std::vector<EGLContext>{Handle(3)}, m_EGL.destroyedContexts);
    EXPECT_EQ(1, m_EGL.destroyedSurfaces);
    EXPECT_EQ(1, m_EGL.terminated);
    EXPECT_EQ(Handle(4), GetGLES20Context().context);
    DestroyEGLContext();
    EXPECT_EQ((std::vector<EGLContext>{Handle(3), Handle(4)}), m_EGL.destroyedContexts);
    EXPECT_EQ(nullptr, GetGLES20Context().display);
    EXPECT_EQ(nullptr, GetGLES20Context().context);
    DestroyEGLContext();
    // One termination came from the replacement and one from the first destroy; the repeated
    // destroy adds none.
    EXPECT_EQ(2, m_EGL.terminated);
}

TEST_F(GLES20ContextTest, NoMainWindowReportsTheErrorAndMakesNoContext)
{
    ForgetMainWindow();
    LogCapture log;
    EXPECT_FALSE(InitializeGLES20Context());
    EXPECT_TRUE(log.Contains("gles20: Can't initialize because HWND not set up"));
    // The window is checked before EGL is touched, so no display is requested.
    EXPECT_EQ(0, m_EGL.displays);
    EXPECT_EQ(nullptr, GetGLES20Context().display);
}
