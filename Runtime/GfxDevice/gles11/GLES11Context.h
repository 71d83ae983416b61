#pragma once
// The process's one EGL context of the OpenGL ES 1.1 device: display, configuration, context and
// window surface, made on the player's main window through the entry-point table.
#include "Platform/Win32/Win32Types.h"
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"

struct GLES11ContextRecord
{
    EGLDisplay display = nullptr;
    EGLConfig config = nullptr;
    EGLContext context = nullptr;
    EGLSurface surface = nullptr;
};

// What the context needs of the player shell. Null entries: there is no main window (no context
// is made) and no quit flag.
struct GLES11ContextServices
{
    HWND (*getMainWindow)() = nullptr;
    bool (*getQuitRequested)() = nullptr;
    void (*setQuitRequested)(bool value) = nullptr;
};
void SetGLES11ContextServices(const GLES11ContextServices& services);

// Holds the shell's quit flag set while a context of either OpenGL ES device is made (window
// messages during set-up must not run a frame) and puts the saved value back when set-up ends,
// failed or not: a failed set-up must not leave the player running no frame without saying why.
class GLESContextQuitFlagHold
{
public:
    GLESContextQuitFlagHold();
    ~GLESContextQuitFlagHold();
    GLESContextQuitFlagHold(const GLESContextQuitFlagHold&) = delete;
    GLESContextQuitFlagHold& operator=(const GLESContextQuitFlagHold&) = delete;

private:
    bool m_Saved;
};
const GLES11ContextServices& GetGLES11ContextServices();

const GLES11ContextRecord& GetGLES11Context();
// True when a context was made and is current: the window exists and every EGL step succeeded.
bool InitializeGLES11Context();
// Replaces the context with one on the window. The quit flag is held set during set-up and
// restored afterwards whatever the outcome; every failure is logged and returns false.
bool CreateGLES11WindowContext(HWND window);
void DestroyGLES11Context();
