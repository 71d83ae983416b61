#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include <cstring>

namespace
{
enum GLEntryIndex
{
#define VORNA_GL_INDEX(ret, name, params, args) kIndex_##name,
    VORNA_GL_FUNCTIONS(VORNA_GL_INDEX)
#undef VORNA_GL_INDEX
    kEntryCount
};

const char* const kEntryNames[kEntryCount] = {
#define VORNA_GL_NAME(ret, name, params, args) #name,
    VORNA_GL_FUNCTIONS(VORNA_GL_NAME)
#undef VORNA_GL_NAME
};

int s_Counts[kEntryCount];
GLFunctions s_Forward;

template<class R> R DefaultAnswer() { return R(); }
template<> void DefaultAnswer<void>() {}

#define VORNA_GL_COUNTING(ret, name, params, args) \
    ret Counting_##name params                    \
    {                                             \
        ++s_Counts[kIndex_##name];                \
        return s_Forward.name args;               \
    }
VORNA_GL_FUNCTIONS(VORNA_GL_COUNTING)
#undef VORNA_GL_COUNTING

#define VORNA_GL_NOTHING(ret, name, params, args) \
    ret Nothing_##name params                    \
    {                                            \
        return DefaultAnswer<ret>();             \
    }
VORNA_GL_FUNCTIONS(VORNA_GL_NOTHING)
#undef VORNA_GL_NOTHING
}

GLCallCounter::GLCallCounter() : m_Saved(gGL)
{
    s_Forward = gGL;
    Reset();
#define VORNA_GL_WRAP(ret, name, params, args) \
    if (gGL.name != nullptr)                   \
        gGL.name = &Counting_##name;
    VORNA_GL_FUNCTIONS(VORNA_GL_WRAP)
#undef VORNA_GL_WRAP
}

GLCallCounter::~GLCallCounter() { gGL = m_Saved; }

int GLCallCounter::Count(const std::string& name) const
{
    for (int i = 0; i < kEntryCount; ++i)
        if (name == kEntryNames[i])
            return s_Counts[i];
    return -1;
}

int GLCallCounter::Total() const
{
    int total = 0;
    for (int count : s_Counts)
        total += count;
    return total;
}

void GLCallCounter::Reset() { std::memset(s_Counts, 0, sizeof(s_Counts)); }

GLFunctions MakeDoNothingGLFunctions()
{
    GLFunctions table;
#define VORNA_GL_FILL(ret, name, params, args) table.name = &Nothing_##name;
    VORNA_GL_FUNCTIONS(VORNA_GL_FILL)
#undef VORNA_GL_FILL
    return table;
}
