#pragma once
// Test support for the desktop OpenGL device: a counting interceptor wrapped around the GL
// function table (every call is counted by name, then forwarded to the entry it replaced),
// and a table of do-nothing entries for probes that run against injected driver answers.
#include <string>
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

class GLCallCounter
{
public:
    // Wraps every non-null entry of gGL; the destructor puts the wrapped entries back.
    GLCallCounter();
    ~GLCallCounter();

    int Count(const std::string& name) const;
    int Total() const;
    void Reset();

    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

private:
    GLFunctions m_Saved;
};

// Every entry answers zero (or nothing) without touching any driver.
GLFunctions MakeDoNothingGLFunctions();
