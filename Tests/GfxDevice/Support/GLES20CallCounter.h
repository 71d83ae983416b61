#pragma once
// Test support for the OpenGL ES 2.0 device: the counting interceptor of GLCallCounter.h around
// gGLES20, and a table of do-nothing entries for runs against injected driver answers.
#include <string>
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"

class GLES20CallCounter
{
public:
    // Wraps every non-null entry of gGLES20; the destructor puts the wrapped entries back.
    GLES20CallCounter();
    ~GLES20CallCounter();

    int Count(const std::string& name) const;
    int Total() const;
    void Reset();

    GLES20CallCounter(const GLES20CallCounter&) = delete;
    GLES20CallCounter& operator=(const GLES20CallCounter&) = delete;

private:
    GLES20Functions m_Saved;
};

GLES20Functions MakeDoNothingGLES20Functions();
