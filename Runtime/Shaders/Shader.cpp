// Shader asset. Sections: the error shader and the built-in text, construction and load,
// parsing, passes, LOD, the process-wide shaders (default, clear, reload, clean-up).
#include "Runtime/Shaders/Shader.h"
#include "External/prismel/Library/PrismelParseState.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/ErrorShaderProgramsD3D11.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Shader)

using Prismel::IntShader;
using Prismel::Pass;
using Prismel::SubShader;

namespace
{
// Borrowed by each Shader that has no parsed form of its own, and owned by none of them: code that
// frees m_Shader compares it with this pointer first. The same comparison is how IsSupported and
// SetScript recognise failure.
IntShader* s_ErrorShader = nullptr;
void* s_PrismelRoot = nullptr;
Shader* s_DefaultShader = nullptr;
Shader* s_ClearShader = nullptr;

// The project's own built-in text: a Direct3D 11 pass (programs written by the Direct3D 11
// shader bytecode builder, with their feature-level 9 twins) and a fixed-function pass that every
// device can run; both draw magenta.
const char kErrorShaderText[] =
    "Shader \"Default\" {\n"
    "SubShader { Pass {\n"
    " Program \"vp\" {\n"
    "  SubProgram \"d3d11 \" { Bind \"vertex\" Vertex ConstBuffer \"VornaPerDraw\" 336 Matrix 0 [glstate_matrix_mvp] "
    "BindCB \"VornaPerDraw\" 0 \"vs_4_0\n" VORNA_ERROR_SHADER_D3D11_VERTEX "\" }\n"
    "  SubProgram \"d3d11_9x \" { Bind \"vertex\" Vertex ConstBuffer \"VornaPerDraw\" 336 Matrix 0 [glstate_matrix_mvp] "
    "BindCB \"VornaPerDraw\" 0 \"vs_4_0_level_9_1\n" VORNA_ERROR_SHADER_D3D11_VERTEX "\" }\n"
    " }\n"
    " Program \"fp\" {\n"
    "  SubProgram \"d3d11 \" { \"ps_4_0\n" VORNA_ERROR_SHADER_D3D11_PIXEL "\" }\n"
    "  SubProgram \"d3d11_9x \" { \"ps_4_0_level_9_1\n" VORNA_ERROR_SHADER_D3D11_PIXEL "\" }\n"
    " }\n"
    "} }\n"
    "SubShader { Tags { \"ForceSupported\" = \"True\" } Pass { Cull Off\n"
    " SetTexture [Dummy] { ConstantColor (1,0,1,1) combine constant }\n"
    "} }\n"
    "}\n";

// Answers the null renderer kind while no device exists, so a parse can be started before graphics
// are up.
GfxDeviceKind CurrentRenderer()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxDeviceKindNull;
}
}

const char* GetShaderErrorShaderText() { return kErrorShaderText; }

IntShader* Shader::GetShaderErrorShader() { return s_ErrorShader; }

// Returns at once when the error shader exists, so callers such as Parse can run it every time.
// After CleanupShaders has reset the pointers, the next call builds everything again.
void Shader::InitShaderErrorShader()
{
    if (s_ErrorShader != nullptr)
        return;
    if (s_PrismelRoot == nullptr)
    {
        // The memory profiler's root "Prismel": the shader library's allocations are charged to it.
        s_PrismelRoot = operator new(sizeof(void*), kMemShader, true, __FILE__, __LINE__);
        PopAndRegisterAllocationRoot(s_PrismelRoot, kMemShader, "Prismel", nullptr);
        // Set before InitPrismel and the first parse, so that their allocations already have a
        // root to be charged to.
        SetShaderLibraryAllocationRoot(s_PrismelRoot);
    }
    Prismel::InitPrismel();
    ShaderErrorList errors;
    Prismel::IntermediateShader* intermediate = nullptr;
    // The length leaves out the terminating zero that sizeof counts.
    IntShader* shader = Prismel::ParseShader(kErrorShaderText, sizeof(kErrorShaderText) - 1, false, &intermediate,
                                             errors, CurrentRenderer());
    // A failure is only logged. The code below still leaves s_ErrorShader non-null, with an empty
    // IntShader if need be, because Parse later uses it without a null test.
    if (!errors.GetErrors().empty() || shader == nullptr)
        ErrorString("Default Shader has errors! Something is wrong.");
    if (intermediate != nullptr)
        VORNA_DELETE(intermediate, kMemShader);
    // The fixed-function subshader is forced supported, so the parse only fails on a broken build.
    s_ErrorShader = shader != nullptr ? shader : VORNA_NEW(IntShader, kMemShader)();
    // Parse asks this shader for its first supported subshader without going through PostLoad, so
    // the choice has to be made here.
    s_ErrorShader->UpdateActiveSubShaders();
}

// ------------------------------------------------------------------ construction and load

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_Shader(nullptr), m_ShadowCasterPass(nullptr), m_ShadowCollectorPass(nullptr),
      m_ShaderIsBaked(false), m_NeedsParsing(false)
{
    // The parser is main-thread only: a loading thread takes the error shader graphics start-up
    // made (or none), and AwakeFromLoadThreaded drops it anyway.
    if (mode != kCreateObjectFromNonMainThread)
        InitShaderErrorShader();
    // Null when a loading thread gets here before any error shader has been made.
    m_Shader = s_ErrorShader;
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    // Each round unlinks the front node, so front() moves on and the loop ends. The nodes are only
    // unlinked, not freed.
    while (!m_Users.empty())
        m_Users.front()->RemoveFromList();
    if (m_Shader != s_ErrorShader)
        VORNA_DELETE(m_Shader, kMemShader);
    // The statics must not outlive the object they point to. GetDefaultShader makes a new shader
    // on its next call; the clear shader stays null until LoadDefaultShaders runs again.
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
}

bool Shader::MainThreadCleanup()
{
    // The shared error shader keeps its device resources, since other shaders may still draw with
    // it; CleanupShaders releases them.
    if (m_Shader != nullptr && m_Shader != s_ErrorShader)
        m_Shader->ReleaseDeviceResources();
    return true;
}

void Shader::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // Also true when both pointers are null, which is the case while no error shader has been
    // made.
    if (m_Shader == s_ErrorShader)
    {
        m_Shader = nullptr;
        m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
        // Lets EnsureShaderParsed parse the shader on demand if it is needed before AwakeFromLoad.
        m_NeedsParsing = true;
    }
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Parse(m_Script.c_str(), m_Script.size());
    // Has to follow Parse, which leaves both shadow passes null.
    PostLoad();
}

bool Shader::SetScript(const EngineString& text)
{
    m_Script = text;
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    Parse(m_Script.c_str(), m_Script.size());
    PostLoad();
    // Parse stores the shared pointer when the parser returns no shader, so comparing pointers is
    // enough to tell the outcome.
    return m_Shader != s_ErrorShader;
}

// ------------------------------------------------------------------ parsing

void Shader::Parse(const char* text, size_t length)
{
    PROFILER_AUTO(gShaderParse, this);
    InitShaderErrorShader();
    // Cleared before the parse, not after it: if shaders name each other in a circle, a nested
    // EnsureShaderParsed on this shader returns at once instead of recursing.
    m_NeedsParsing = false;
    if (m_Shader != s_ErrorShader)
        VORNA_DELETE(m_Shader, kMemShader);
    // Keeps look-ups made during the parse from reaching the form just deleted; they see null
    // until the new one is stored at the end.
    m_Shader = nullptr;

    ShaderErrorList errors;
    Prismel::IntermediateShader* intermediate = nullptr;
    IntShader* parsed = nullptr;
    {
        // Shaders this text names are looked up against this shader's dependencies.
        ReferencedShaderScope scope(m_Dependencies, m_ShaderIsBaked);
        parsed = Prismel::ParseShader(text, length, m_ShaderIsBaked, &intermediate, errors, CurrentRenderer());
    }
    if (intermediate != nullptr)
        VORNA_DELETE(intermediate, kMemShader);
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    // The parser keeps this name in a global, so it is copied before another parse can overwrite
    // it. It is taken even when the parse failed, and GetName then answers with it.
    m_ParsedName = Prismel::GetCurrentShaderName();

    if (parsed != nullptr && !gGraphicsCaps.hasFixedFunction && parsed->GetSubShaderCount() > 0)
    {
        // Still the first subshader: only the post-load picks the first supported one.
        SubShader& first = parsed->GetSubShader(0);
        // A subshader with nothing but shadow passes would draw no visible surface, so the error
        // shader's pass is put in front of them.
        if (first.IsShadowPassesOnly())
        {
            // Objects draw magenta but still cast shadows.
            LogPrintf("Unsupported: %s\n", m_ParsedName.c_str());
            // The index and pass count are checked because the error shader may have no usable
            // subshader, for instance when it is the empty fallback. The parsed shader then stays
            // as it is.
            const int errorIndex = s_ErrorShader->GetFirstSupportedSubShaderIndex();
            if (errorIndex >= 0 && errorIndex < s_ErrorShader->GetSubShaderCount() &&
                s_ErrorShader->GetSubShader(errorIndex).GetListedPassCount() > 0)
                first.InsertSharedPassInFront(s_ErrorShader->GetSubShader(errorIndex).GetPass(0));
        }
    }
    if (parsed == nullptr)
    {
        LogPrintf("Unsupported: %s\n", m_ParsedName.c_str());
        parsed = s_ErrorShader;
    }
    m_Shader = parsed;
}

// Both shadow pointers lead into m_Shader, so this must run again whenever m_Shader is replaced. A
// shader still waiting for its parse is left alone.
void Shader::PostLoad()
{
    if (m_Shader == nullptr)
        return;
    m_Shader->UpdateActiveSubShaders();
    m_ShadowCasterPass = FindPassWithLightMode(m_Shader, Prismel::kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassWithLightMode(m_Shader, Prismel::kLightModeShadowCollector);
}

void EnsureShaderParsed(Shader* shader)
{
    if (shader == nullptr || !shader->GetNeedsParsing())
        return;
    // A copy, since the nested parse overwrites the global. Example: while "A" is parsed it looks
    // up the waiting "B"; without the restore below, the global would still say "B" and A's Parse
    // would store that as its own m_ParsedName.
    const EngineString savedName = Prismel::GetCurrentShaderName();
    shader->Parse(shader->GetScript().c_str(), shader->GetScript().size());
    shader->PostLoad();
    Prismel::GetCurrentShaderName() = savedName;
}

// Does not return null: a shader that is unparsed or has no defaults gives an empty sheet.
Prismel::PropertyValueSheet* Shader::MakeProperties() const
{
    const Prismel::PropertyValueSheet* defaults = m_Shader != nullptr ? m_Shader->GetDefaultProperties() : nullptr;
    if (defaults == nullptr)
        return VORNA_NEW(Prismel::PropertyValueSheet, kMemShader)();
    return VORNA_NEW(Prismel::PropertyValueSheet, kMemShader)(*defaults);
}

// ------------------------------------------------------------------ passes

bool Shader::IsValidPass(int subShaderIndex, int passIndex) const
{
    // The order of the tests matters: with 2 subshaders, index 2 fails the count test before
    // GetSubShader(2) is reached.
    return m_Shader != nullptr && subShaderIndex >= 0 && subShaderIndex < m_Shader->GetSubShaderCount() &&
           passIndex >= 0 && passIndex < m_Shader->GetSubShader(subShaderIndex).GetPassCount();
}

const ShaderChannelBindings* Shader::SetPass(int subShaderIndex, int passIndex, const Prismel::PropertyValueSheet* props)
{
    if (!IsValidPass(subShaderIndex, passIndex))
        return nullptr;
    // Placed after the check, so rejected indices do not show up as profiler samples.
    PROFILER_AUTO(gShaderSetPass, this);
    return m_Shader->GetSubShader(subShaderIndex).GetPass(passIndex)->ApplyPass(props);
}

bool Shader::IsGrabPass(int subShaderIndex, int passIndex) const
{
    return IsValidPass(subShaderIndex, passIndex) &&
           m_Shader->GetSubShader(subShaderIndex).GetPass(passIndex)->GetKind() == Pass::kKindGrab;
}

const ShaderChannelBindings* Shader::SetShadowCasterPass(int subShaderIndex, const Prismel::PropertyValueSheet* props)
{
    PROFILER_AUTO(gShaderSetShadowCasterPass, this);
    // Starts from the shader-wide pass and replaces it if the given subshader has a caster of its
    // own. An index out of range, such as -1, therefore still applies the shader-wide pass, unlike
    // SetPass, which answers null.
    Pass* pass = m_ShadowCasterPass;
    if (m_Shader != nullptr && subShaderIndex >= 0 && subShaderIndex < m_Shader->GetSubShaderCount() &&
        m_Shader->GetSubShader(subShaderIndex).GetShadowCasterPass() != nullptr)
        pass = m_Shader->GetSubShader(subShaderIndex).GetShadowCasterPass();
    return pass != nullptr ? pass->ApplyPass(props) : nullptr;
}

const ShaderChannelBindings* Shader::SetShadowCollectorPass(int subShaderIndex, const Prismel::PropertyValueSheet* props)
{
    PROFILER_AUTO(gShaderSetShadowCollectorPass, this);
    // Same choice as for the caster: the subshader's own collector wins over the shader-wide one.
    Pass* pass = m_ShadowCollectorPass;
    if (m_Shader != nullptr && subShaderIndex >= 0 && subShaderIndex < m_Shader->GetSubShaderCount() &&
        m_Shader->GetSubShader(subShaderIndex).GetShadowCollectorPass() != nullptr)
        pass = m_Shader->GetSubShader(subShaderIndex).GetShadowCollectorPass();
    return pass != nullptr ? pass->ApplyPass(props) : nullptr;
}

// Stricter about the index than SetShadowCasterPass: out of range means no shadows. The subshader
// must agree to cast before the shader-wide pass counts as a substitute.
bool Shader::CanCastShadows(int subShaderIndex) const
{
    if (m_Shader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_Shader->GetSubShaderCount())
        return false;
    const SubShader& subShader = m_Shader->GetSubShader(subShaderIndex);
    if (!subShader.CastsShadows())
        return false;
    return subShader.GetShadowCasterPass() != nullptr || m_ShadowCasterPass != nullptr;
}

// Tag names and values are compared as integer IDs. The lowest matching index wins, and -1 means
// no match or no parsed shader.
int Shader::GetSubShaderWithTagValue(int tagNameID, int tagValueID) const
{
    if (m_Shader == nullptr)
        return -1;
    for (int i = 0; i < m_Shader->GetSubShaderCount(); ++i)
    {
        const Prismel::ShaderTagMap& tags = m_Shader->GetSubShader(i).GetTags();
        Prismel::ShaderTagMap::const_iterator it = tags.find(tagNameID);
        if (it != tags.end() && it->second == tagValueID)
            return i;
    }
    return -1;
}

Shader* Shader::GetDependency(const char* name)
{
    if (m_Shader == nullptr)
        return nullptr;
    const char* shaderName = m_Shader->GetDependencyShaderName(name);
    // An empty shader name counts as no dependency, so the registry is not searched for it.
    if (shaderName == nullptr || shaderName[0] == '\0')
        return nullptr;
    return FindReferencedShader(shaderName, m_Dependencies, m_ShaderIsBaked);
}

Prismel::Pass* FindPassWithLightMode(const IntShader* shader, int lightMode)
{
    if (shader == nullptr)
        return nullptr;
    // Takes the first match, so a pass in subshader 0 hides a pass of the same light mode in
    // subshader 1.
    for (int i = 0; i < shader->GetSubShaderCount(); ++i)
        if (Pass* pass = shader->GetSubShader(i).FindPassWithLightMode(lightMode))
            return pass;
    return nullptr;
}

// ------------------------------------------------------------------ LOD

void Shader::UpdateUserQueues()
{
    if (m_Shader == nullptr)
        return;
    for (const ListNode* node = m_Users.front(); node != m_Users.end(); node = node->GetNext())
        static_cast<const ShaderUserNode*>(node)->material->FollowShaderRenderQueue(m_Shader->GetRenderQueue());
}

void Shader::SetMaximumLOD(int lod)
{
    if (m_Shader == nullptr || m_Shader->GetMaximumLOD() == lod)
        return;
    m_Shader->SetMaximumLOD(lod);
    // A new limit can change which subshader is used and with it the render queue, so materials
    // that follow the queue are told.
    UpdateUserQueues();
}

int GetGlobalMaximumLOD() { return IntShader::GetGlobalMaximumLOD(); }

void SetGlobalMaximumLOD(int lod)
{
    if (IntShader::GetGlobalMaximumLOD() == lod)
        return;
    // Stored before the loop, because the shaders re-pick their subshaders against this value.
    IntShader::SetGlobalMaximumLOD(lod);
    std::vector<Object*> shaders;
    Object::FindObjectsOfType(CLASS_Shader, &shaders);
    for (Object* object : shaders)
        static_cast<Shader*>(object)->OnGlobalMaximumLODChanged();
}

void Shader::OnGlobalMaximumLODChanged()
{
    // An unparsed shader can be skipped: the PostLoad after its parse updates the active
    // subshaders anyway.
    if (m_Shader == nullptr)
        return;
    m_Shader->UpdateActiveSubShaders();
    UpdateUserQueues();
}

// ------------------------------------------------------------------ process-wide shaders

Shader* GetDefaultShader()
{
    if (s_DefaultShader == nullptr)
    {
        Object* object = Shader::PRODUCE(kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        Object::AllocateAndAssignInstanceID(object);
        object->Reset();
        s_DefaultShader = static_cast<Shader*>(object);
        // Drops whatever Reset may have left before the shared error shader is taken over.
        s_DefaultShader->UnloadParsedShader();
        s_DefaultShader->SetParsedShaderToErrorShader();
        object->SetHideFlags(13);
    }
    return s_DefaultShader;
}

// Null until LoadDefaultShaders has found the resource.
Shader* GetClearShader() { return s_ClearShader; }

Shader* CreateShaderFromText(const char* text, int hideFlags)
{
    Object* object = Shader::PRODUCE(kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(object);
    object->Reset();
    object->SetHideFlags(hideFlags);
    Shader* shader = static_cast<Shader*>(object);
    // Null text is stored as an empty string. This call only stores; the parse happens in
    // AwakeFromLoad below. Text that fails to parse still returns a shader, one whose IsSupported
    // is false.
    shader->SetScriptDontDirty(EngineString(text != nullptr ? text : ""));
    shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return shader;
}

void Shader::LoadDefaultShaders()
{
    GetDefaultShader();
    if (IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxDeviceKindD3D11)
    {
        Object* object = GetBuiltinResourceManager().GetResource(CLASS_Shader, "Internal-Clear.shader");
        // The type is checked before the cast; a resource that is absent or of another class
        // leaves the pointer null.
        s_ClearShader = object != nullptr && object->IsDerivedFrom(CLASS_Shader) ? static_cast<Shader*>(object) : nullptr;
    }
}

void Shader::UnloadParsedShader()
{
    // Materials cache passes of the parsed shader, so the caches are emptied before those passes
    // are freed.
    for (const ListNode* node = m_Users.front(); node != m_Users.end(); node = node->GetNext())
        static_cast<const ShaderUserNode*>(node)->material->ClearPassCache();
    if (m_Shader != s_ErrorShader)
        VORNA_DELETE(m_Shader, kMemShader);
    m_Shader = nullptr;
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    // Until the next parse SetPass answers null. GetMaximumLOD and GetActiveSubShaderIndex read
    // m_Shader directly, so call them only once it is set again.
    m_NeedsParsing = true;
}

void Shader::SetParsedShaderToErrorShader()
{
    if (m_Shader != s_ErrorShader)
        VORNA_DELETE(m_Shader, kMemShader);
    m_Shader = s_ErrorShader;
    // Keeps EnsureShaderParsed from replacing the error form with a parse of the script.
    m_NeedsParsing = false;
    PostLoad();
}

void ReloadAllShaders()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(CLASS_Shader, &ids);
    std::vector<Shader*> shaders;
    for (int id : ids)
        if (Shader* shader = CheckedPPtrCast<Shader>(id))
            shaders.push_back(shader);
    // All shaders are unloaded before the first is parsed, so a look-up during a parse cannot pick
    // up another shader's old form.
    for (Shader* shader : shaders)
        shader->UnloadParsedShader();
    for (Shader* shader : shaders)
    {
        if (shader == s_DefaultShader)
            shader->SetParsedShaderToErrorShader();
        else
        {
            shader->Parse(shader->GetScript().c_str(), shader->GetScript().size());
            shader->PostLoad();
        }
    }
}

void CleanupShaders()
{
    // Detaches the default shader first, which also empties its users' pass caches while the error
    // shader's passes still exist.
    if (s_DefaultShader != nullptr)
        s_DefaultShader->UnloadParsedShader();
    if (s_ErrorShader != nullptr)
    {
        // Shaders still alive that fell back to the shared error shader must not keep it once freed.
        std::vector<Object*> shaders;
        Object::FindObjectsOfType(CLASS_Shader, &shaders);
        for (Object* object : shaders)
            if (static_cast<Shader*>(object)->GetShader() == s_ErrorShader)
                static_cast<Shader*>(object)->UnloadParsedShader();
        s_ErrorShader->ReleaseDeviceResources();
        VORNA_DELETE(s_ErrorShader, kMemShader);
        s_ErrorShader = nullptr;
    }
    if (s_PrismelRoot != nullptr)
    {
        // The library lets go of the root before its memory is freed, so later allocations are not
        // charged to a dead root.
        SetShaderLibraryAllocationRoot(nullptr);
        free_alloc_internal(s_PrismelRoot, kMemShader);
        s_PrismelRoot = nullptr;
    }
}

INSTANTIATE_TEMPLATE_TRANSFER(Shader)
