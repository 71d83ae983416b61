#pragma once
// ProceduralMaterial (class 185): a material whose textures the procedural-texture engine
// generates from a package (SubstanceArchive, class 184) and a set of named inputs. It keeps
// the inputs, the output textures (ProceduralTexture), the loading behaviour and the animation
// rate, offers typed access to the inputs, and asks the SubstanceSystem for linking and
// generation. The inputs of every material are guarded by one process-wide lock
// (GetInputsLock) against the worker thread.
#include <set>
#include <string>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Hash128.h"

class ProceduralTexture;
class SubstanceArchive; // class 184; materials keep only its reference and its identity

// The stored reference to a package: its instance ID as any PPtr, typed "PPtr<SubstanceArchive>".
template<>
struct SerializeTraits<PPtr<SubstanceArchive> >
{
    static const char* GetTypeString() { return "PPtr<SubstanceArchive>"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(PPtr<SubstanceArchive>& data, TransferFunction& transfer)
    {
        int instanceID = data.GetInstanceID();
        transfer.TransferPPtr(instanceID);
        if (transfer.IsReadingPPtr())
            data.SetInstanceID(instanceID);
    }
};

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int value = 0;
    EngineString text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

struct SubstanceInput
{
    // Input flags.
    enum { kNoHint = 0x1, kChanged = 0x2, kCached = 0x4, kSendNext = 0x8, kClamp = 0x10 };
    // Script-facing types the runtime tells apart.
    enum { kTypeEnum = 7, kTypeTexture = 8 };

    EngineString name, label, group;
    int type = 1;
    SubstanceValue value;
    int internalType = 0;
    UInt32 internalIndex = 0;
    UInt32 internalIdentifier = 0;
    UInt32 linkedUID = 0; // not serialized
    float minimum = -3.40282347e38f;
    float maximum = 3.40282347e38f;
    float step = 0;
    UInt32 flags = kSendNext;
    std::set<UInt32, std::less<UInt32>, stl_allocator<UInt32, kMemSubstanceId> > alteredTexturesUID;
    std::vector<SubstanceEnumItem, stl_allocator<SubstanceEnumItem, kMemSubstanceId> > enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The components of an engine input type (0 for images and unknown types).
int GetSubstanceComponentCount(int internalType);
bool IsSubstanceIntegerType(int internalType);
// (int)value with values beyond the int range (and NaN, as 0) saturated instead of undefined.
int SaturatingFloatToInt(float value);

struct SubstanceTextureInput
{
    Texture2D* texture = nullptr;
    // What the worker reads: it looks the shared texture up by ID (see Texture2D::ShareWithOtherThreads).
    int textureInstanceID = 0;
    Image image;
    SubstanceEngine::InputImageDesc descriptor = {};
    void* buffer = nullptr; // label kMemSubstance
};

// Preset text reading: the text from cursor to the next line feed (excluded), the cursor moved
// past it; and the comma-separated tokens of the first `name="..."` in a line, their count.
std::string ReadPresetLine(const std::string& text, size_t& cursor);
int ParsePresetAttribute(const std::string& line, const char* name, std::vector<std::string>& tokens);

class ProceduralMaterial : public Material
{
    REGISTER_DERIVED_CLASS(ProceduralMaterial, Material)
public:
    enum Flags
    {
        kFlagStoredLoadingBehavior = 0x1, kFlagAnimated = 0x4, kFlagMustClone = 0x8, kFlagConstSizeAndSeed = 0x20,
        kFlagRequestedWhilePlaying = 0x40, kFlagClone = 0x80, kFlagBroken = 0x800, kFlagReadable = 0x1000,
    };
    typedef std::vector<SubstanceInput, stl_allocator<SubstanceInput, kMemSubstanceId> > Inputs;
    typedef std::vector<PPtr<ProceduralTexture>, stl_allocator<PPtr<ProceduralTexture>, kMemSubstanceId> > TextureRefs;
    typedef std::vector<ProceduralTexture*, stl_allocator<ProceduralTexture*, kMemSubstanceId> > TexturePtrs;

    ProceduralMaterial(MemLabelId label, ObjectCreationMode mode);
    // Leaves the system, drops the linked handle and frees the image inputs.
    ~ProceduralMaterial() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ------------------------------------------------------------ native operations
    // The first input named exactly so, or null. Caller holds the inputs lock.
    SubstanceInput* FindInput(const char* name);
    void SetInputValue(const char* name, SubstanceInputValue value);
    static void ClampInputValue(const SubstanceInput& input, float scalars[4]);
    void ResolveReferences(bool threadSafe);
    void ReleaseLinkedHandle();
    void CloneOutputTextures();
    ProceduralMaterial* Clone();
    void RebuildTextures();
    void RebuildTexturesImmediately();
    void UpdateAnimation(float time);
    ProceduralTexture* GetGeneratedTexture(const char* name);

    // ------------------------------------------------------------ generation (worker thread)
    typedef std::set<UInt32, std::less<UInt32>, stl_allocator<UInt32, kMemSubstanceId> > OutputUIDSet;
    // Reads the outputs from the cache (loading behaviour 4), else pushes the changed inputs and
    // the wanted outputs, computes them and writes them to the cache. True when the request goes
    // to the main thread (read, computed, or the material is unusable).
    bool ProcessRequest(SubstanceRequest::OutputMap& outputs);
    // Callback 9: fills image input `inputIndex` in the layout the engine asks for.
    void ApplyTextureInput(unsigned inputIndex, SubstanceEngine::InputImageDesc* desc);

    // ------------------------------------------------------------ output cache (worker thread)
    // The material's folder in the download cache (made when missing); empty without a cache.
    EngineString GetCacheFolderName();
    // With loading behaviour 4: the outputs found on disk become the current request's; true
    // (and loading behaviour 1) when every output was read. Misses are deleted and unlisted.
    bool ReadOutputsFromCache(OutputUIDSet& fromCache);
    // With loading behaviour 4 (then 1): every computed output not read from the cache is written.
    void WriteOutputsToCache(const SubstanceRequest::OutputMap& outputs, const OutputUIDSet& fromCache);

    // ------------------------------------------------------------ script-facing operations
    bool HasProceduralProperty(const char* name);
    bool GetProceduralBoolean(const char* name);
    float GetProceduralFloat(const char* name);
    void GetProceduralVector(const char* name, float out[4]);
    int GetProceduralEnum(const char* name);
    Texture2D* GetProceduralTexture(const char* name);
    void SetProceduralFloat(const char* name, float value);
    void SetProceduralBoolean(const char* name, bool value);
    void SetProceduralVector(const char* name, const float value[4]);
    void SetProceduralEnum(const char* name, int index);
    void SetProceduralTexture(const char* name, Texture2D* texture);
    void CacheProceduralProperty(const char* name, bool value);
    bool IsProceduralPropertyCached(const char* name);
    void ClearCache();
    void SetCacheSize(int value);
    int GetCacheSize() const;
    bool IsProcessing();
    // Every input as a preset text; and a preset text's inputs queued as changes, then a
    // regeneration. False (nothing changed) when the first line lacks formatversion="1.0".
    EngineString GetPreset();
    bool SetPreset(const char* text);
    bool IsLoadTimeGenerated() const { return (m_Flags & kFlagAnimated) != 0 || m_LoadingBehavior != 0; }
    void SetLoadTimeGenerated(bool value) { m_LoadingBehavior = value ? 1 : 0; }
    bool IsReadable() const { return (m_Flags & kFlagReadable) != 0; }

    // After every texture was reloaded to the device: generated textures come back.
    static void ReloadAll();
    // Guards the inputs of every material.
    static Mutex& GetInputsLock();

    // ------------------------------------------------------------ state
    UInt32 GetFlags() const { return m_Flags; }
    void SetFlags(UInt32 flags) { m_Flags = flags; }
    int GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int value) { m_LoadingBehavior = value; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetSize(int width, int height) { m_Width = width; m_Height = height; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    int GetLoadStamp() const { return m_LoadStamp; }
    Inputs& GetInputs() { return m_Inputs; }
    TextureRefs& GetTextureRefs() { return m_Textures; }
    TexturePtrs& GetTexturePtrs() { return m_TexturePtrs; }
    std::vector<SubstanceTextureInput*, stl_allocator<SubstanceTextureInput*, kMemSubstanceId> >& GetTextureInputs() { return m_TextureInputs; }
    PPtr<SubstanceArchive> GetPackagePPtr() const { return m_SubstancePackage; }
    void SetPackagePPtr(PPtr<SubstanceArchive> package) { m_SubstancePackage = package; }
    Object* GetResolvedPackage() const { return m_ResolvedPackage; }
    SubstanceLinkedHandle* GetLinkedHandle() const { return m_LinkedHandle; }
    void SetLinkedHandle(SubstanceLinkedHandle* handle) { m_LinkedHandle = handle; }
    Hash128& GetHash() { return m_Hash; }

private:
    // Both run with the inputs lock held.
    void PushInputs(bool& needCompute, bool hint, OutputUIDSet& toCompute);
    void ApplyOutputs(bool& needCompute, bool hint, OutputUIDSet& toCompute, const OutputUIDSet& fromCache);
    void AddFlagToEveryInput(UInt32 flag);
    bool ShouldSkipGenerationWhilePlaying() const;

    PPtr<SubstanceArchive> m_SubstancePackage;
    Object* m_ResolvedPackage;
    SubstanceLinkedHandle* m_LinkedHandle;
    int m_Width, m_Height;
    TextureRefs m_Textures;
    TexturePtrs m_TexturePtrs;
    Inputs m_Inputs;
    Hash128 m_Hash;
    std::vector<SubstanceTextureInput*, stl_allocator<SubstanceTextureInput*, kMemSubstanceId> > m_TextureInputs;
    int m_AnimationUpdateRate;
    float m_LastAnimationTime;
    UInt32 m_Flags;
    int m_LoadingBehavior;
    int m_LoadStamp;
};
