#pragma once
// Prismel::IntShader: the runtime form of a parsed shader. An ordered list of owned subshaders
// (best first), the default property sheet, render queue and LOD limit, the fallback and the
// dependencies. After loading it drops the subshaders the device cannot run, appends those of
// its fallback and picks, per render path and for the LOD limit, the subshader the renderer
// uses. Main thread only.
#include <utility>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/EngineString.h"

namespace Prismel
{
class PropertyValueSheet;
class IntShader;

enum { kRenderPathCount = 4, kDefaultRenderQueue = 2000 };

// Finds a loaded shader's runtime form by name (the shader name registry answers it); null
// when there is none.
typedef IntShader* (*IntShaderLookupFn)(const char* shaderName);

// A queue value: "BACKGROUND" 1000, "GEOMETRY" 2000, "ALPHATEST" 2450, "TRANSPARENT" 3000,
// "OVERLAY" 4000 (any case), optionally followed by a base-10 offset read as strtol reads it.
// False (outQueue unchanged) when no name with a readable rest matches.
bool ParseRenderQueue(const char* text, int& outQueue);

class IntShader
{
public:
    // No subshaders, no sheet, queue 2000, maximum LOD -1 (the global one).
    IntShader();
    // Releases the default sheet and deletes the subshaders.
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // Takes ownership of a subshader made with VORNA_NEW under kMemShader.
    void AddSubShader(SubShader* subShader);
    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[size_t(index)]; }
    // Takes over the caller's reference (null allowed).
    void SetDefaultProperties(PropertyValueSheet* sheet);
    PropertyValueSheet* GetDefaultProperties() const { return m_DefaultProperties; }
    EngineString& GetCustomEditorName() { return m_CustomEditorName; }
    EngineString& GetFallbackName() { return m_FallbackName; }
    void AddDependency(const char* dependencyName, const char* shaderName);

    // With a fallback name, appends a copy (sharing the passes) of each of the fallback's
    // subshaders; a missing fallback prints "Shader '%s': fallback shader '%s' not found\n".
    // shaderName is the shader being loaded (for the message).
    void AddFallbackSubShaders(const char* shaderName, IntShaderLookupFn lookup);
    // Prints each dependency whose shader is missing, validates the subshaders from the last to
    // the first against the default sheet, deletes the invalid ones and computes the required
    // channels of the rest.
    void ResolveDependencies(const char* shaderName, IntShaderLookupFn lookup);
    // Render paths of each subshader, the active subshader per render path within the LOD limit,
    // the first supported one, the render queue and ignore-projector from its tags.
    void UpdateActiveSubShaders();

    // Stores the limit (-1: the global one) and updates the active subshaders when it changed.
    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const { return m_MaximumLOD; }
    // The limit of shaders whose own is -1 (largest integer at start-up).
    static void SetGlobalMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();

    // The tag-value id of a tag: of the first supported subshader only, or of the first subshader
    // that has it; -1 when none.
    int GetTag(int tagNameID, bool onlyFirstSupported) const;
    // The shader name of a dependency (exact comparison); null when none.
    const char* GetDependencyShaderName(const char* dependencyName) const;
    void ReleaseDeviceResources();

    // Index of the subshader serving a render path (0-3), -1 none.
    int GetActiveSubShaderIndex(int renderPath) const;
    int GetFirstSupportedSubShaderIndex() const { return m_FirstSupportedSubShader; }
    int GetRenderQueue() const { return m_RenderQueue; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }

private:
    typedef std::pair<EngineString, EngineString> Dependency;

    std::vector<SubShader*, stl_allocator<SubShader*, kMemShaderId> > m_SubShaders;
    int m_ActiveSubShader[kRenderPathCount];
    int m_FirstSupportedSubShader;
    int m_RenderQueue;
    int m_MaximumLOD;
    bool m_IgnoreProjector;
    PropertyValueSheet* m_DefaultProperties;
    EngineString m_CustomEditorName;
    EngineString m_FallbackName;
    std::vector<Dependency, stl_allocator<Dependency, kMemShaderId> > m_Dependencies;
};
}
