#pragma once
// Shader (class 48): the asset holding one shader text in the Prismel language and the runtime
// form parsing makes of it. Also keeps the process-wide shared error shader (the parsed built-in
// "Default" text, drawn magenta whatever the device), the hidden default shader whose parsed form
// it is, the built-in clear shader (Direct3D 11 only) and the global maximum LOD. Main thread
// only, except AwakeFromLoadThreaded, which only resets fields of the object being loaded.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Utilities/LinkedList.h"

class Material;
class ShaderChannelBindings;
namespace Prismel
{
class Pass;
class PropertyValueSheet;
}

// A material's entry in its shader's user list.
struct ShaderUserNode : public ListNode
{
    explicit ShaderUserNode(Material* owner) : material(owner) {}
    Material* material;
};

class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
public:
    typedef std::vector<PPtr<Shader>, stl_allocator<PPtr<Shader>, kMemShaderId> > Dependencies;

    // Ensures the shared error shader and starts as a placeholder answering with its passes
    // (post-loaded unless created on a loading thread).
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    // Releases the device resources of an own parsed shader; true.
    bool MainThreadCleanup() override;
    // Parses the text and post-loads.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Drops the constructor's placeholder so the main thread parses once.
    void AwakeFromLoadThreaded() override;
    // The name written inside the text (not the asset's m_Name).
    const char* GetName() const override { return m_ParsedName.c_str(); }
    using TextAsset::SetScript;
    // Stores and parses the text; true when the result is not the shared error shader.
    bool SetScript(const EngineString& text) override;
    const EngineString& GetParsedName() const { return m_ParsedName; }

    // TextAsset's fields, "m_Dependencies", "m_ShaderIsBaked", aligned to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Parse(const char* text, size_t length);
    // Active subshaders, then the shader-wide shadow caster and collector passes.
    void PostLoad();
    bool IsSupported() const { return m_Shader != GetShaderErrorShader(); }
    // Null only between a threaded load and the first parse.
    Prismel::IntShader* GetShader() const { return m_Shader; }
    // A new copy (reference 1, the caller's) of the parsed shader's default sheet.
    Prismel::PropertyValueSheet* MakeProperties() const;

    // Applies one pass with the sheet. Indices outside the parsed shader's subshaders and
    // passes apply nothing and answer null.
    const ShaderChannelBindings* SetPass(int subShaderIndex, int passIndex, const Prismel::PropertyValueSheet* props);
    bool IsGrabPass(int subShaderIndex, int passIndex) const;
    bool IsValidPass(int subShaderIndex, int passIndex) const;
    const ShaderChannelBindings* SetShadowCasterPass(int subShaderIndex, const Prismel::PropertyValueSheet* props);
    const ShaderChannelBindings* SetShadowCollectorPass(int subShaderIndex, const Prismel::PropertyValueSheet* props);
    bool CanCastShadows(int subShaderIndex) const;
    Prismel::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Prismel::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }

    int GetActiveSubShaderIndex() const { return m_Shader->GetFirstSupportedSubShaderIndex(); }
    int GetMaximumLOD() const { return m_Shader->GetMaximumLOD(); }
    void SetMaximumLOD(int lod);
    int GetSubShaderWithTagValue(int tagNameID, int tagValueID) const;
    // The shader of a "Dependency" entry, resolved against m_Dependencies; null when none.
    Shader* GetDependency(const char* name);

    void AddMaterialUser(ShaderUserNode& node) { m_Users.push_back(node); }
    const List& GetMaterialUsers() const { return m_Users; }
    Dependencies& GetDependencies() { return m_Dependencies; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }
    bool GetNeedsParsing() const { return m_NeedsParsing; }
    // Drops an own parsed shader (after clearing its users' pass caches) until the next parse.
    void UnloadParsedShader();
    // The default shader's state: the shared error shader, post-loaded.
    void SetParsedShaderToErrorShader();
    // Re-picks the subshaders for the global limit and refreshes the users' shader-following queues.
    void OnGlobalMaximumLODChanged();

    // The shared error shader: created on first need (with the Prismel globals), null after CleanupShaders.
    static Prismel::IntShader* GetShaderErrorShader();
    static void InitShaderErrorShader();
    static void LoadDefaultShaders();

private:
    // Stores the parsed shader's queue in every user material that follows its shader's queue.
    void UpdateUserQueues();

    Prismel::IntShader* m_Shader;
    Prismel::Pass* m_ShadowCasterPass;
    Prismel::Pass* m_ShadowCollectorPass;
    List m_Users;
    EngineString m_ParsedName;
    Dependencies m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParsing;
};

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

// The first counted pass, over the subshaders in order, whose "LIGHTMODE" tag names the light
// mode (0-9, compared in any case); null when none or for a null shader.
Prismel::Pass* FindPassWithLightMode(const Prismel::IntShader* shader, int lightMode);
// Parses the shader when a threaded load or a reload left it waiting, keeping the parser's
// current shader name around the nested parse.
void EnsureShaderParsed(Shader* shader);
// The hidden (flags 13) shader whose parsed form is the shared error shader.
Shader* GetDefaultShader();
// A shader made from code with the text and hide flags, awoken (so parsed once).
Shader* CreateShaderFromText(const char* text, int hideFlags);
// The built-in "Internal-Clear.shader" on Direct3D 11, else null.
Shader* GetClearShader();
// Drops and re-parses every live shader except the default one (the error shader is kept).
void ReloadAllShaders();
// Stores a changed global limit and re-picks every shader's subshaders and its users' queues.
void SetGlobalMaximumLOD(int lod);
int GetGlobalMaximumLOD();
// Engine shutdown: destroys the default shader's link to the error shader, then the error shader.
void CleanupShaders();
// The built-in "Default" text the error shader is parsed from.
const char* GetShaderErrorShaderText();
