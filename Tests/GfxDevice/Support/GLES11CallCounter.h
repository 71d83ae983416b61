#pragma once
// Test support for the OpenGL ES 1.1 device: the counting interceptor of GLCallCounter.h around
// gGLES11, and a table of do-nothing entries for probes against injected driver answers.
#include <string>
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"

class GLES11CallCounter
{
public:
    // Wraps every non-null entry of gGLES11; the destructor puts the wrapped entries back.
    GLES11CallCounter();
    ~GLES11CallCounter();

    int Count(const std::string& name) const;
    int Total() const;
    void Reset();

    GLES11CallCounter(const GLES11CallCounter&) = delete;
    GLES11CallCounter& operator=(const GLES11CallCounter&) = delete;

private:
    GLES11Functions m_Saved;
};

GLES11Functions MakeDoNothingGLES11Functions();
