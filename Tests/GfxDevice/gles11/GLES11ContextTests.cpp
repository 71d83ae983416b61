// The OpenGL ES 1.1 window context against a scripted EGL: the set-up steps in order, their
// failure lines, the attributes asked for, the quit flag and the replacement of a context.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
#include "Tests/GfxDevice/Support/ScriptedEGL.h"

namespace
{
// Drives the creation and destruction of the window context through a function table whose EGL
// entries are scripted, so the calls can be counted and made to fail. SetUp saves gGLES11, fills
// it with do-nothing functions and installs the script over them before the base fixture starts.
// TearDown runs the other way: it destroys the context while the scripted table is still in place
// and restores the saved table last. The context record is global, so that destroy also keeps one
// test's context from reaching the next.
class GLES11ContextTest : public ScriptedEGLContextTest
{
protected:
    void SetUp() override
    {
        m_SavedTable = gGLES11;
        gGLES11 = MakeDoNothingGLES11Functions();
        ScriptedEGL::Install(gGLES11);
        ScriptedEGLContextTest::SetUp();
    }
    void TearDown() override
    {
        DestroyGLES11Context();
        ScriptedEGLContextTest::TearDown();
        gGLES11 = m_SavedTable;
    }

private:
    GLES11Functions m_SavedTable;
};
}

TEST_F(GLES11ContextTest, SetUpAsksForTheDocumentedAttributesAndHoldsTheQuitFlag)
{
    ASSERT_NE(nullptr, m_Window);
    EXPECT_TRUE(CreateGLES11WindowContext(m_Window));
    ExpectDocumentedSetUp();
    const GLES11ContextRecord& record = GetGLES11Context();
    EXPECT_NE(nullptr, record.display);
    EXPECT_NE(nullptr, record.context);
    EXPECT_NE(nullptr, record.surface);
}

TEST_F(GLES11ContextTest, EachFailingStepLogsItsLineAndRestoresTheQuitFlag)
{
    ExpectEachFailingStepLoggedAndTheQuitFlagRestored(
        "GLES11", [this] { return CreateGLES11WindowContext(m_Window); },
        [this] { return CreateGLES11WindowContext(m_Window); });
}

TEST_F(GLES11ContextTest, ASecondContextReplacesTheFirst)
{
    ASSERT_TRUE(CreateGLES11WindowContext(m_Window));
    GLES11CallCounter calls;
    ASSERT_TRUE(CreateGLES11WindowContext(m_Window));
    // Replacing means one full teardown of the first context and one creation, so each count is
    // exactly 1.
    EXPECT_EQ(1, calls.Count("eglDestroyContext"));
    EXPECT_EQ(1, calls.Count("eglDestroySurface"));
    EXPECT_EQ(1, calls.Count("eglTerminate"));
    EXPECT_EQ(1, calls.Count("eglCreateContext"));
    calls.Reset();
    DestroyGLES11Context();
    EXPECT_EQ(1, calls.Count("eglTerminate"));
    EXPECT_EQ(nullptr, GetGLES11Context().display);
    calls.Reset();
    DestroyGLES11Context();
    EXPECT_EQ(0, calls.Total());
}

TEST_F(GLES11ContextTest, NoMainWindowMakesNoContext)
{
    // Without a window, initialization must give up before it even asks for a display.
    ForgetMainWindow();
    GLES11CallCounter calls;
    EXPECT_FALSE(InitializeGLES11Context());
    EXPECT_EQ(0, calls.Count("eglGetDisplay"));
}
