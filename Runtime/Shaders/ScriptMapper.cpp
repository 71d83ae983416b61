/*
 * Finds shaders by name, both for direct queries and for the shader parser when one shader refers
 * to another. A two-way name map answers exact lookups, and a table of old names gives a second
 * chance when these fail. Parser lookups arrive through a plain callback, so the dependency list
 * they work on is passed in file-level state, which ReferencedShaderScope sets and restores.
 * Outside baked mode a shader found this way is recorded in that list; in baked mode the list
 * itself is searched.
 */
#include "Runtime/Shaders/ScriptMapper.h"
#include <cstring>
#include "External/prismel/Library/PrismelParseState.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(ScriptMapper)

namespace
{
// Pairs of old name and current name. Matching is exact, so the leading spaces count. No current
// name is also an old one, so a single replacement is enough. Keep the array size equal to the
// number of rows: unfilled rows would hold null pointers, which strcmp can't take.
const char* const kOldShaderNames[37][2] = {
    { " VertexLit", "VertexLit" },
    { " Diffuse", "Diffuse" },
    { " Glossy", "Specular" },
    { " Bumped", "Bumped Diffuse" },
    { " BumpedSpecular", "Bumped Specular" },
    { "ParallaxBump/Diffuse", "Parallax Diffuse" },
    { "ParallaxBump/Specular", "Parallax Specular" },
    { "Alpha/VertexLit", "Transparent/VertexLit" },
    { "Alpha/Diffuse", "Transparent/Diffuse" },
    { "Alpha/Glossy", "Transparent/Specular" },
    { "Alpha/Bumped", "Transparent/Bumped Diffuse" },
    { "Alpha/BumpedSpecular", "Transparent/Bumped Specular" },
    { "ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse" },
    { "ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular" },
    { "Reflective/Glossy", "Reflective/Specular" },
    { "Reflective/Bumped", "Reflective/Bumped Diffuse" },
    { "Reflective/BumpedSpecular", "Reflective/Bumped Specular" },
    { "ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse" },
    { "ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular" },
    { "Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular" },
    { "Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
    { "Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular" },
    { "Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit" },
    { "Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse" },
    { "Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular" },
    { "Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
    { "Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular" },
    { "Diffuse Fast", "Legacy Shaders/Diffuse Fast" },
    { "Self-Illumin/Glossy", "Self-Illumin/Specular" },
    { "Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse" },
    { "Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular" },
    { "ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse" },
    { "ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular" },
    { " DiffuseDetail", "Diffuse Detail" },
    { " Diffuse (fast)", "Legacy Shaders/Diffuse Fast" },
    { " Decal", "Decal" },
    { "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse" },
};

// Borrowed pointer to the list of the innermost open scope, null when no scope is open.
Shader::Dependencies* s_ScopeDependencies = nullptr;
bool s_ScopeIsBaked = false;

Prismel::IntShader* LookUpForParser(const char* name)
{
    // With no scope open, the lookup goes through the mapper and whatever it records is dropped
    // along with this local list.
    Shader::Dependencies empty;
    Shader* shader = FindReferencedShader(name, s_ScopeDependencies != nullptr ? *s_ScopeDependencies : empty,
                                          s_ScopeDependencies != nullptr && s_ScopeIsBaked);
    return shader != nullptr ? shader->GetShader() : nullptr;
}
}

// ------------------------------------------------------------------ name map

void NameToObjectMap::Add(Shader* shader, const char* name)
{
    // Adding a shader again replaces its name. The index is then rebuilt in full, since an entry
    // under the previous name would otherwise remain.
    m_ObjectToName[PPtr<Shader>(shader)] = name;
    RebuildNameIndex();
}

void NameToObjectMap::Clear()
{
    m_ObjectToName.clear();
    m_NameToObject.clear();
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (ObjectToName::const_iterator it = m_ObjectToName.begin(); it != m_ObjectToName.end(); ++it)
        m_NameToObject.insert(std::make_pair(it->second, it->first));
}

// ------------------------------------------------------------------ look-ups

const char* CurrentShaderNameFor(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const auto& pair : kOldShaderNames)
        if (std::strcmp(pair[0], name) == 0)
            return pair[1];
    return nullptr;
}

// Among shaders sharing the name, the last one without kHiddenNotSaved wins, and the first hidden
// one is used only if there is no visible one. Hidden A, visible B, visible C gives C; hidden A,
// hidden D gives A. The name must not be null, which FindShader checks beforehand.
Shader* ScriptMapper::FindShaderExact(const char* name) const
{
    const NameToObjectMap::NameToObject& index = m_Shaders.GetNameToObject();
    Shader* firstHidden = nullptr;
    Shader* lastVisible = nullptr;
    typedef NameToObjectMap::NameToObject::const_iterator Iterator;
    std::pair<Iterator, Iterator> range = index.equal_range(EngineString(name));
    for (Iterator it = range.first; it != range.second; ++it)
    {
        Shader* shader = CheckedPPtrCast<Shader>(it->second);
        if (shader == nullptr)
            continue;
        if (!shader->TestHideFlag(kHiddenNotSaved))
            lastVisible = shader;
        else if (firstHidden == nullptr)
            firstHidden = shader;
    }
    return lastVisible != nullptr ? lastVisible : firstHidden;
}

Shader* ScriptMapper::FindShader(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    if (Shader* shader = FindShaderExact(name))
        return shader;
    // A shader that really bears an old name has been returned by now. Otherwise " Glossy", for
    // example, is looked up once more as "Specular".
    if (const char* current = CurrentShaderNameFor(name))
        return FindShaderExact(current);
    return nullptr;
}

Shader* FindReferencedShader(const char* name, Shader::Dependencies& dependencies, bool isBaked)
{
    if (name == nullptr)
        return nullptr;
    // Taken by value, because parsing other shaders below can change the current name that the
    // parser holds for the shader being worked on.
    const EngineString savedName = Prismel::GetCurrentShaderName();
    Shader* answer = nullptr;
    if (isBaked)
    {
        const char* current = CurrentShaderNameFor(name);
        // Parsing a dependency may append to the vector: iterate over a copy.
        const Shader::Dependencies candidates = dependencies;
        for (const PPtr<Shader>& pointer : candidates)
        {
            Shader* shader = CheckedPPtrCast<Shader>(pointer);
            if (shader == nullptr)
                continue;
            // The parsed name is compared, so each candidate must be parsed first. The first match
            // in list order wins, whether by given or current name, unlike FindShader, which
            // prefers the given name.
            EnsureShaderParsed(shader);
            const EngineString& parsed = shader->GetParsedName();
            if (parsed == name || (current != nullptr && parsed == current))
            {
                answer = shader;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
        answer = mapper->FindShader(name);

    if (answer != nullptr)
    {
        // A shader from the mapper may still be unparsed, and LookUpForParser reads its
        // GetShader() straight after this call.
        EnsureShaderParsed(answer);
        if (!isBaked)
        {
            // Each shader is listed once, however often it is referred to. A baked list is only
            // searched, so nothing is appended here in that mode.
            const PPtr<Shader> pointer(answer);
            bool present = false;
            for (const PPtr<Shader>& existing : dependencies)
                present = present || existing == pointer;
            if (!present)
                dependencies.push_back(pointer);
        }
    }
    // Reached with or without an answer, so a failed search restores the name too.
    Prismel::GetCurrentShaderName() = savedName;
    return answer;
}

// Scopes nest: each keeps the previous state and puts it back on destruction, so they must end in
// reverse order of creation. Only the address of the list is stored, so the list must outlive the
// scope.
ReferencedShaderScope::ReferencedShaderScope(Shader::Dependencies& dependencies, bool isBaked)
    : m_SavedDependencies(s_ScopeDependencies), m_SavedIsBaked(s_ScopeIsBaked)
{
    s_ScopeDependencies = &dependencies;
    s_ScopeIsBaked = isBaked;
}

ReferencedShaderScope::~ReferencedShaderScope()
{
    s_ScopeDependencies = m_SavedDependencies;
    s_ScopeIsBaked = m_SavedIsBaked;
}

// Must run before parsing that needs to resolve references to other shaders by name.
void InstallReferencedShaderLookup() { Prismel::SetReferencedShaderLookup(&LookUpForParser); }

ScriptMapper* GetScriptMapperPtr()
{
    // Gives null when the manager slot is empty or holds an object of another type.
    return dynamic_cast<ScriptMapper*>(GetManagerFromContext(ManagerContext::kScriptMapper));
}

// For callers that require a mapper; code that may run without one uses GetScriptMapperPtr and
// tests the result, as FindReferencedShader does.
ScriptMapper& GetScriptMapper()
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Assert(mapper != nullptr);
    return *mapper;
}

INSTANTIATE_TEMPLATE_TRANSFER(ScriptMapper)
