/*
 * Holds a shader's subshaders and works out which of them serves each render path. Loading fills
 * the list, AddFallbackSubShaders extends it, ResolveDependencies removes what does not validate,
 * and UpdateActiveSubShaders then derives the active indices, queue and projector flag. Those
 * results are indices into the list, so they have to be computed again after the list changes. The
 * global LOD limit is a static shared by all shaders.
 */
#include "Runtime/Shaders/IntShader.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Prismel
{
namespace
{
int s_GlobalMaximumLOD = INT_MAX;

// The prefix must be upper case, since only the text is folded, and only its ASCII letters. A text
// shorter than the prefix mismatches at its terminator, so nothing is read past the end.
bool StartsWithIgnoringCase(const char* text, const char* upperPrefix)
{
    for (; *upperPrefix != '\0'; ++text, ++upperPrefix)
    {
        const char c = *text >= 'a' && *text <= 'z' ? char(*text - 'a' + 'A') : *text;
        if (c != *upperPrefix)
            return false;
    }
    return true;
}
}

// "Transparent+10" matches TRANSPARENT, leaves "+10" and gives 3010; "geometry-5" gives 1995.
// Characters after the number are ignored, but a rest without a number, as in "Geometry abc", is
// no match.
bool ParseRenderQueue(const char* text, int& outQueue)
{
    static const struct { const char* name; int queue; } kQueues[] = {
        { "BACKGROUND", 1000 }, { "GEOMETRY", 2000 }, { "ALPHATEST", 2450 }, { "TRANSPARENT", 3000 }, { "OVERLAY", 4000 },
    };
    if (text == nullptr)
        return false;
    for (const auto& entry : kQueues)
    {
        if (!StartsWithIgnoringCase(text, entry.name))
            continue;
        const char* rest = text + std::strlen(entry.name);
        if (*rest == '\0')
        {
            outQueue = entry.queue;
            return true;
        }
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        if (end == rest)
            continue;
        // Offsets beyond any sensible queue are clamped so the sum stays an int.
        const long clamped = offset > INT_MAX / 2 ? INT_MAX / 2 : offset < -(INT_MAX / 2) ? -(INT_MAX / 2) : offset;
        outQueue = entry.queue + int(clamped);
        return true;
    }
    return false;
}

IntShader::IntShader()
    : m_ActiveSubShader{ -1, -1, -1, -1 }, m_FirstSupportedSubShader(0), m_RenderQueue(kDefaultRenderQueue),
      m_MaximumLOD(-1), m_IgnoreProjector(false), m_DefaultProperties(nullptr)
{
}

IntShader::~IntShader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
        VORNA_DELETE(m_SubShaders[i], kMemShader);
}

// Null is dropped here because the loops over the list dereference every entry unchecked.
void IntShader::AddSubShader(SubShader* subShader)
{
    if (subShader != nullptr)
        m_SubShaders.push_back(subShader);
}

void IntShader::SetDefaultProperties(PropertyValueSheet* sheet)
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

// Null names are stored as empty strings.
void IntShader::AddDependency(const char* dependencyName, const char* shaderName)
{
    m_Dependencies.push_back(Dependency(EngineString(dependencyName ? dependencyName : ""),
                                        EngineString(shaderName ? shaderName : "")));
}

void IntShader::AddFallbackSubShaders(const char* shaderName, IntShaderLookupFn lookup)
{
    if (m_FallbackName.empty())
        return;
    IntShader* fallback = lookup != nullptr ? lookup(m_FallbackName.c_str()) : nullptr;
    if (fallback == nullptr)
    {
        LogPrintf("Shader '%s': fallback shader '%s' not found\n", shaderName ? shaderName : "", m_FallbackName.c_str());
        return;
    }
    // A shader that names itself (or a chain back to itself) would copy while appending.
    const size_t count = fallback->m_SubShaders.size();
    // Each entry is a separate object, because the destructor and ResolveDependencies delete
    // whatever is in this list.
    for (size_t i = 0; i < count; ++i)
        m_SubShaders.push_back(VORNA_NEW(SubShader, kMemShader)(*fallback->m_SubShaders[i]));
}

// A missing dependency only logs a message; loading goes on.
void IntShader::ResolveDependencies(const char* shaderName, IntShaderLookupFn lookup)
{
    for (size_t i = 0; i < m_Dependencies.size(); ++i)
    {
        if (lookup == nullptr || lookup(m_Dependencies[i].second.c_str()) == nullptr)
            LogPrintf("Shader '%s': dependency '%s' shader '%s' not found\n", shaderName ? shaderName : "",
                      m_Dependencies[i].first.c_str(), m_Dependencies[i].second.c_str());
    }
    // Going backwards keeps erase from skipping entries: when 1 of 0, 1, 2 is erased, the old 2
    // moves to 1, and it has already been checked.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->Validate(m_DefaultProperties))
            continue;
        VORNA_DELETE(m_SubShaders[i], kMemShader);
        m_SubShaders.erase(m_SubShaders.begin() + std::ptrdiff_t(i));
    }
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
        m_SubShaders[i]->ComputeRequiredChannels(m_DefaultProperties);
}

void IntShader::UpdateActiveSubShaders()
{
    // The path masks must be fresh before the selection below tests them.
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
        m_SubShaders[i]->UpdateRenderPaths();
    const int limit = m_MaximumLOD == -1 ? s_GlobalMaximumLOD : m_MaximumLOD;
    int firstSupported = -1;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        m_ActiveSubShader[path] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            if (m_SubShaders[i]->GetLOD() > limit)
                continue;
            // The first supported subshader is the first within the LOD limit, whatever paths it
            // serves.
            if (firstSupported == -1)
                firstSupported = int(i);
            if ((m_SubShaders[i]->GetRenderPaths() & (1u << path)) != 0)
            {
                m_ActiveSubShader[path] = int(i);
                break;
            }
        }
        // A later path does not take a worse subshader than an earlier path already serves
        // (path 1, the lightmapped vertex-lit path, is exempt).
        if (path == 1 || m_ActiveSubShader[path] == -1)
            continue;
        // If path 0 uses subshader 0 and path 2 found only subshader 1, path 2 is set back to -1.
        // An equal index is kept, so one subshader can serve several paths.
        for (int earlier = 0; earlier < path; ++earlier)
        {
            if (m_ActiveSubShader[earlier] != -1 && m_ActiveSubShader[earlier] < m_ActiveSubShader[path])
            {
                m_ActiveSubShader[path] = -1;
                break;
            }
        }
    }
    // When the limit rules out every subshader, index 0 stands in, so tags are still read from the
    // first one.
    m_FirstSupportedSubShader = firstSupported == -1 ? 0 : firstSupported;

    // Back to the defaults first, so a tag that is absent now does not leave an earlier value
    // behind.
    m_RenderQueue = kDefaultRenderQueue;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    const SubShader& first = *m_SubShaders[size_t(m_FirstSupportedSubShader)];
    const int queueValue = first.GetTag(TagNameToID("QUEUE"));
    if (queueValue != -1)
    {
        const char* text = TagIDToText(queueValue);
        // Unreadable text leaves the default queue in place, as ParseRenderQueue writes only on
        // success.
        if (!ParseRenderQueue(text, m_RenderQueue))
            ErrorString(EngineString("Undefined Queue: '") + text + "'");
    }
    const int ignoreProjector = first.GetTag(TagNameToID("IGNOREPROJECTOR"));
    m_IgnoreProjector = ignoreProjector != -1 && TagTextEquals(TagIDToText(ignoreProjector), "true");
}

void IntShader::SetMaximumLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    UpdateActiveSubShaders();
}

// Only stores the number; a shader whose own limit is -1 takes it up at its next
// UpdateActiveSubShaders.
void IntShader::SetGlobalMaximumLOD(int lod) { s_GlobalMaximumLOD = lod; }
int IntShader::GetGlobalMaximumLOD() { return s_GlobalMaximumLOD; }

int IntShader::GetTag(int tagNameID, bool onlyFirstSupported) const
{
    if (onlyFirstSupported)
    {
        // The index is refreshed by UpdateActiveSubShaders; validation may have shortened the list since.
        const size_t first = size_t(m_FirstSupportedSubShader);
        return first < m_SubShaders.size() ? m_SubShaders[first]->GetTag(tagNameID) : -1;
    }
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
    {
        const int value = m_SubShaders[i]->GetTag(tagNameID);
        if (value != -1)
            return value;
    }
    return -1;
}

// The returned text belongs to the dependency list and is valid only while that list is unchanged.
const char* IntShader::GetDependencyShaderName(const char* dependencyName) const
{
    if (dependencyName == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_Dependencies.size(); ++i)
        if (m_Dependencies[i].first == dependencyName)
            return m_Dependencies[i].second.c_str();
    return nullptr;
}

void IntShader::ReleaseDeviceResources()
{
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
        m_SubShaders[i]->ReleaseDeviceResources();
}

int IntShader::GetActiveSubShaderIndex(int renderPath) const
{
    return renderPath >= 0 && renderPath < kRenderPathCount ? m_ActiveSubShader[renderPath] : -1;
}
}
