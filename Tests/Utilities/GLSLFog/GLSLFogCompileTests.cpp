// The fog patchers' output compiled and linked by Mesa: a desktop compatibility context and a
// strict OpenGL ES 2.0 context, both on the surfaceless EGL platform (no display needed).
#include <gtest/gtest.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <cstdlib>
#include <string>
#include "Runtime/Utilities/GLSLUtilities.h"
#include "Tests/Utilities/GLSLFogTestShaders.h"
#include "Tests/Utilities/KeepGraphicsDriversLoaded.h"

namespace
{
// The program entry points, looked up through EGL so that one executable serves both APIs.
struct ShaderFunctions
{
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLDELETESHADERPROC deleteShader;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    PFNGLGETSTRINGPROC getString;
};

// T is deduced from the field, so the cast always matches the pointer being filled. A name that
// EGL cannot resolve leaves null in it.
template<class T>
void Load(T& fn, const char* name)
{
    fn = reinterpret_cast<T>(eglGetProcAddress(name));
}

// Owns one EGL display and one context, current on the constructing thread. The constructor
// returns at the first step that fails and leaves m_Ready false, so a caller must check IsReady
// before Version or Link, which call through the loaded pointers.
class MesaContext
{
public:
    // api: EGL_OPENGL_API (compatibility profile) or EGL_OPENGL_ES_API (client version 2).
    explicit MesaContext(EGLenum api)
    {
        // Pins a strict OpenGL ES 2.0 compiler (Mesa's ES contexts are 3.2 otherwise). The driver
        // reads this once, when it is first loaded, and stays loaded; desktop contexts ignore it.
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        // This is an extension entry point, so it is looked up at run time, and null means that
        // the EGL library does not offer it.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return;
        m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, &major, &minor))
            return;
        // Has to come after eglInitialize, which is what loads the driver, and before the
        // destructor's eglTerminate, which could otherwise let it be unloaded.
        KeepLoadedGraphicsDriversResident();
        // The bound API is per-thread state that eglCreateContext reads, so it must be set first;
        // without it EGL would create an OpenGL ES context.
        if (!eglBindAPI(api))
            return;
        // The renderable bit must agree with the bound API, or the chosen config could not carry
        // the context.
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                        api == EGL_OPENGL_API ? EGL_OPENGL_BIT : EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(m_Display, configAttribs, &config, 1, &count) || count < 1)
            return;
        const EGLint desktopAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                         EGL_NONE};
        const EGLint esAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, api == EGL_OPENGL_API ? desktopAttribs : esAttribs);
        // No surface is attached: the context only compiles and links and never draws.
        if (m_Context == EGL_NO_CONTEXT || !eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
            return;
        ShaderFunctions& f = m_Functions;
        Load(f.createShader, "glCreateShader");
        Load(f.shaderSource, "glShaderSource");
        Load(f.compileShader, "glCompileShader");
        Load(f.getShaderiv, "glGetShaderiv");
        Load(f.getShaderInfoLog, "glGetShaderInfoLog");
        Load(f.createProgram, "glCreateProgram");
        Load(f.attachShader, "glAttachShader");
        Load(f.linkProgram, "glLinkProgram");
        Load(f.getProgramiv, "glGetProgramiv");
        Load(f.getProgramInfoLog, "glGetProgramInfoLog");
        Load(f.getUniformLocation, "glGetUniformLocation");
        Load(f.deleteShader, "glDeleteShader");
        Load(f.deleteProgram, "glDeleteProgram");
        Load(f.getString, "glGetString");
        // Set as the last step, so every early return above leaves it false.
        m_Ready = f.createShader != nullptr && f.getString != nullptr && f.getUniformLocation != nullptr;
    }
    ~MesaContext()
    {
        if (m_Display == EGL_NO_DISPLAY)
            return;
        // The context is released first because eglDestroyContext only marks a context that is
        // still current and frees it later.
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Context != EGL_NO_CONTEXT)
            eglDestroyContext(m_Display, m_Context);
        eglTerminate(m_Display);
    }
    bool IsReady() const { return m_Ready; }
    // Needs a ready context, since getString is null until the constructor has loaded it.
    std::string Version() const { return reinterpret_cast<const char*>(m_Functions.getString(GL_VERSION)); }

    // Compiles and links; on failure the compiler's log goes to outLog. Uniform locations
    // of the fog uniforms go to the out arguments.
    bool Link(const std::string& vertex, const std::string& fragment, std::string& outLog, int& outParams, int& outColor)
    {
        const ShaderFunctions& f = m_Functions;
        const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, outLog);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, outLog);
        bool linked = false;
        if (vs != 0 && fs != 0)
        {
            const GLuint program = f.createProgram();
            f.attachShader(program, vs);
            f.attachShader(program, fs);
            f.linkProgram(program);
            GLint status = 0;
            f.getProgramiv(program, GL_LINK_STATUS, &status);
            linked = status != 0;
            if (!linked)
                outLog += InfoLog(program, f.getProgramInfoLog);
            // Must be read before the program is deleted. A uniform that the linked program does
            // not use gives -1, and so does a program that failed to link.
            outParams = f.getUniformLocation(program, "_vorna_FogParams");
            outColor = f.getUniformLocation(program, "_vorna_FogColor");
            f.deleteProgram(program);
        }
        // Deleting a shader that is still attached only flags it; the program is already gone
        // here, so the shader is freed at once. A zero means that the stage failed and was cleaned
        // up in Compile.
        if (vs != 0)
            f.deleteShader(vs);
        if (fs != 0)
            f.deleteShader(fs);
        return linked;
    }

private:
    // Serves shaders and programs alike: the caller passes the query that fits the object. A log
    // too long for the buffer is cut, and length does not count the terminator.
    template<class GetLog>
    static std::string InfoLog(GLuint object, GetLog getLog)
    {
        char log[4096] = {};
        GLsizei length = 0;
        getLog(object, sizeof(log) - 1, &length, log);
        return std::string(log, length);
    }

    // Returns a shader that the caller must delete, or 0, which is never a valid shader name. On
    // failure the compiler's log and the full source are appended, so a failing test shows the
    // patched text.
    GLuint Compile(GLenum type, const std::string& text, std::string& outLog)
    {
        const ShaderFunctions& f = m_Functions;
        const GLuint shader = f.createShader(type);
        const GLchar* source = text.c_str();
        // A null length array makes GL read up to the terminating zero, so text after an embedded
        // zero would be ignored.
        f.shaderSource(shader, 1, &source, nullptr);
        f.compileShader(shader);
        GLint status = 0;
        f.getShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (status != 0)
            return shader;
        outLog += InfoLog(shader, f.getShaderInfoLog) + "\n--- in ---\n" + text;
        f.deleteShader(shader);
        return 0;
    }

    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLContext m_Context = EGL_NO_CONTEXT;
    // Zeroed so that the pointers are null, not garbage, when the constructor returns early.
    ShaderFunctions m_Functions = {};
    bool m_Ready = false;
};

std::string Str(const EngineString& s) { return std::string(s.c_str(), s.size()); }

TEST(GLSLFogCompile, DesktopPatchedProgramsLinkInCompatibilityContext)
{
    MesaContext context(EGL_OPENGL_API);
    ASSERT_TRUE(context.IsReady()) << "no desktop OpenGL context on the surfaceless EGL platform";
    for (int mode = 0; mode <= 3; ++mode)
    {
        SCOPED_TRACE(mode);
        // PatchGLSLFog rewrites its argument in place, so each mode starts from a new copy.
        EngineString program(kDesktopFogTestProgram);
        ASSERT_TRUE(PatchGLSLFog(program, mode));
        std::string log;
        int params = -1, color = -1;
        // One patched text holds both stages; the define put in front of it selects which one is
        // compiled.
        EXPECT_TRUE(context.Link("#define VERTEX\n" + Str(program), "#define FRAGMENT\n" + Str(program), log, params, color))
            << log;
        // With fog arithmetic both uniforms are live; without it neither is read.
        EXPECT_EQ(mode != 0, params >= 0);
        EXPECT_EQ(mode != 0, color >= 0);
    }
}

TEST(GLSLFogCompile, ESPatchedProgramsLinkInStrictES2Context)
{
    MesaContext context(EGL_OPENGL_ES_API);
    ASSERT_TRUE(context.IsReady()) << "no OpenGL ES context on the surfaceless EGL platform";
    // find gives 0 only when the version string starts with this text. It shows that the override
    // took effect, as a newer ES compiler could accept shaders that strict 2.0 rejects.
    EXPECT_EQ(0u, context.Version().find("OpenGL ES 2.0")) << context.Version();
    for (int mode = 0; mode <= 3; ++mode)
        for (int premultiplied = 0; premultiplied < 2; ++premultiplied)
        {
            // Puts both loop values into one number: mode 2 with premultiplied 1 is traced as 21.
            SCOPED_TRACE(mode * 10 + premultiplied);
            EngineString vertex(kESFogTestVertex), fragment(kESFogTestFragment);
            ASSERT_TRUE(PatchGLSLESFog(vertex, fragment, mode, premultiplied != 0));
            std::string log;
            int params = -1, color = -1;
            EXPECT_TRUE(context.Link(Str(vertex), Str(fragment), log, params, color)) << log;
            EXPECT_EQ(mode != 0, params >= 0);
            // The plain form always reads the colour in the fragment stage; the premultiplied one only with fog.
            EXPECT_EQ(premultiplied == 0 || mode != 0, color >= 0);
        }
}
}
