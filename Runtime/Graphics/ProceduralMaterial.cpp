// ProceduralMaterial: serialized form, input access and clamping, animation, reference
// resolution, the awake steps, cloning, the linked handle and the reload after a device reset.
#include "Runtime/Graphics/ProceduralMaterial.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

// Lets scripts read and change a procedural material's inputs, and turns those changes into
// linking and generation requests for the SubstanceSystem. Loading fills the serialized fields,
// ResolveReferences turns instance IDs into pointers, and the awake steps queue the material.
// Script setters check the input name and hand the value to the system, while SetInputValue clamps
// and stores it under the inputs lock. A linked handle may be shared by several materials and is
// reference counted. A clone starts on its source's textures and gets its own at the first rebuild
// request.
IMPLEMENT_CLASS(ProceduralMaterial)

namespace
{
// Saves the processor usage, sets another for its scope.
class ScopedProcessorUsage
{
public:
    ScopedProcessorUsage(SubstanceSystem& system, int usage) : m_System(system), m_Saved(system.GetProcessorUsage())
    {
        m_System.SetProcessorUsage(usage);
    }
    ~ScopedProcessorUsage() { m_System.SetProcessorUsage(m_Saved); }
    // A copy would restore the saved usage a second time when destroyed, possibly after another
    // scope had changed it, so copying is disabled.
    ScopedProcessorUsage(const ScopedProcessorUsage&) = delete;
    ScopedProcessorUsage& operator=(const ScopedProcessorUsage&) = delete;

private:
    SubstanceSystem& m_System;
    int m_Saved;
};

bool IsMaterialSizeOrSeedInput(const EngineString& name) { return name == "$outputsize" || name == "$randomseed"; }

// The object of an instance ID when it derives from classID: thread-safe lookup or the ordinary
// dereference (which may load it).
Object* ResolveDerived(int instanceID, int classID, bool threadSafe)
{
    // ID 0 stands for no object. The class check on the result is what makes the callers'
    // static_cast valid, and an object of another class is treated like a missing one.
    if (instanceID == 0)
        return nullptr;
    Object* object = threadSafe ? InstanceIDToObjectThreadSafe(instanceID) : PPtrToObject(instanceID);
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}

// The engine's image input type.
const int kMaterialImageInternalType = 5;
// The package class (SubstanceArchive).
const int kSubstanceArchiveClassID = 184;
}

// Gives the number of scalars an input type uses. Images and unknown types give 0, so the loops
// over components in ClampInputValue and SetInputValue do nothing for them.
int GetSubstanceComponentCount(int internalType)
{
    switch (internalType)
    {
    case 0: case 4: return 1;
    case 1: case 8: return 2;
    case 2: case 9: return 3;
    case 3: case 10: return 4;
    default: return 0;
    }
}

// Must agree with GetSubstanceComponentCount: 4 is the one-component integer type, and 8, 9 and 10
// are those with two, three and four components.
bool IsSubstanceIntegerType(int internalType) { return internalType == 4 || (internalType >= 8 && internalType <= 10); }

// Converting a float outside the range of int, or a NaN, is undefined behaviour in C++, so these
// cases are handled before the cast. NaN gives 0 and large values stop at the limits: 3e9 gives
// 2147483647.
int SaturatingFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return 2147483647;
    // The minimum is written as a subtraction because the literal 2147483648 does not fit in an
    // int before the minus sign is applied.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int(value);
}

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    // A cached flag never survives a load; every input is sent at the first computation.
    if (transfer.IsReading())
        flags = (flags & ~UInt32(kCached)) | kSendNext;
}

// The system may not exist when a material is built, in which case the load stamp is 0. The other
// uses of GetSubstanceSystem in this class check for null for the same reason.
ProceduralMaterial::ProceduralMaterial(MemLabelId label, ObjectCreationMode mode)
    : Material(label, mode), m_ResolvedPackage(nullptr), m_LinkedHandle(nullptr), m_Width(9), m_Height(9),
      m_AnimationUpdateRate(42), m_LastAnimationTime(0), m_Flags(0), m_LoadingBehavior(1),
      m_LoadStamp(GetSubstanceSystem() != nullptr ? GetSubstanceSystem()->GetLoadBatchStamp() : 0)
{
}

ProceduralMaterial::~ProceduralMaterial()
{
    // The system is told first, while the handle, the inputs and the texture buffers still exist;
    // they are released in the steps below.
    if (GetSubstanceSystem() != nullptr)
        GetSubstanceSystem()->RemoveMaterial(this);
    ReleaseLinkedHandle();
    // Textures that outlive the material must not keep pointing at it.
    for (const PPtr<ProceduralTexture>& ref : m_Textures)
    {
        // IDToPointer is used here instead of ResolveDerived, whose ordinary dereference may load
        // an object just to have it forget this owner.
        Object* object = Object::IDToPointer(ref.GetInstanceID());
        if (object != nullptr && object->IsDerivedFrom(ProceduralTexture::GetClassIDStatic()))
            static_cast<ProceduralTexture*>(object)->ForgetOwner(this);
    }
    for (SubstanceTextureInput* input : m_TextureInputs)
    {
        // The pixel buffer is a separate allocation owned by the texture input, so it is freed
        // before the structure that points to it.
        if (input->buffer != nullptr)
            VORNA_FREE(kMemSubstance, input->buffer);
        VORNA_DELETE(input, kMemSubstance);
    }
    m_TextureInputs.clear();
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Data of version 2 or older holds one size for both dimensions: a stored m_MaximumSize of 8
    // gives width 8 and height 8.
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        int maximumSize = m_Width;
        transfer.Transfer(maximumSize, "m_MaximumSize");
        m_Width = m_Height = maximumSize;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Flags, "m_Flags");
    if (transfer.IsReading())
    {
        // The loading behavior can also arrive packed in the flag bits. It is taken from there
        // before m_LoadingBehavior itself is transferred, so a value read for that field replaces
        // it. The bits are then cleared, so m_Flags no longer carries a second copy.
        m_LoadingBehavior = int(m_Flags & kFlagStoredLoadingBehavior);
        m_Flags &= ~UInt32(kFlagStoredLoadingBehavior);
    }
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Hash, "m_Hash");
}

INSTANTIATE_TEMPLATE_TRANSFER(ProceduralMaterial)

Mutex& ProceduralMaterial::GetInputsLock()
{
    // One lock serves all materials, not one per object. Several methods call others that take it
    // again while holding it, as SetProceduralEnum does through SetProceduralFloat, so the same
    // thread must be able to lock it repeatedly.
    static Mutex s_InputsLock;
    return s_InputsLock;
}

// ------------------------------------------------------------------------ inputs

SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    // Returns the first match, so a later input with the same name is never reached. The pointer
    // leads into m_Inputs and is good only while that vector is not resized; callers hold the
    // inputs lock while they use it.
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

// Changes the scalars in place to values the input accepts. An enum value missing from the list
// becomes the first entry: with values 10, 20 and 30, a wanted 25 becomes 10. Enums return early,
// so the minimum and maximum do not apply to them unless their list is empty.
void ProceduralMaterial::ClampInputValue(const SubstanceInput& input, float scalars[4])
{
    if (input.type == SubstanceInput::kTypeEnum && !input.enumValues.empty())
    {
        const int wanted = SaturatingFloatToInt(scalars[0]);
        bool found = false;
        for (const SubstanceEnumItem& item : input.enumValues)
            found = found || item.value == wanted;
        if (!found)
            scalars[0] = float(input.enumValues.front().value);
        return;
    }
    const int components = GetSubstanceComponentCount(input.internalType);
    const bool integer = IsSubstanceIntegerType(input.internalType);
    const bool clamp = (input.flags & SubstanceInput::kClamp) != 0;
    for (int c = 0; c < components; ++c)
    {
        if (integer)
        {
            // Adding 0.5 before the truncating conversion rounds to the nearest integer: 2.6
            // becomes 3.1 and then 3. This happens even without kClamp, which controls only the
            // range check.
            int d = SaturatingFloatToInt(scalars[c] + 0.5f);
            if (clamp)
            {
                const int low = SaturatingFloatToInt(input.minimum), high = SaturatingFloatToInt(input.maximum);
                d = d < low ? low : (d > high ? high : d);
            }
            scalars[c] = float(d);
        }
        else if (clamp)
            scalars[c] = scalars[c] < input.minimum ? input.minimum : (scalars[c] > input.maximum ? input.maximum : scalars[c]);
    }
}

// Stores a value directly, unlike the SetProcedural methods, which queue it. An unknown name is
// ignored. Only the components the type uses are written, so for a two-component input scalars 2
// and 3 keep their old contents.
void ProceduralMaterial::SetInputValue(const char* name, SubstanceInputValue value)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    ClampInputValue(*input, value.scalar);
    if (input->type == SubstanceInput::kTypeTexture)
        input->value.texture.SetInstanceID(value.texture);
    else
        for (int c = 0, n = GetSubstanceComponentCount(input->internalType); c < n; ++c)
            input->value.scalar[c] = value.scalar[c];
    input->flags |= SubstanceInput::kChanged;
    // A frozen size or seed is built into the linked data, so changing it needs a new link. The
    // flag is cleared first so that the new link leaves both inputs open, and the handle is
    // released because PackSubstances takes only materials without one. Materials sharing the old
    // handle keep it through its reference count. The inputs lock stays held, which matches the
    // order of inputs lock before linker lock.
    if ((m_Flags & kFlagConstSizeAndSeed) != 0 && IsMaterialSizeOrSeedInput(input->name))
    {
        m_Flags &= ~UInt32(kFlagConstSizeAndSeed);
        ReleaseLinkedHandle();
        // The linking entry is a function pointer that stays null until a linker is installed; the
        // material then remains without a handle.
        if (GetProceduralGenerationServices().packSubstances != nullptr)
        {
            std::vector<ProceduralMaterial*> alone(1, this);
            GetProceduralGenerationServices().packSubstances(alone);
        }
    }
}

void ProceduralMaterial::AddFlagToEveryInput(UInt32 flag)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    for (SubstanceInput& input : m_Inputs)
        input.flags |= flag;
}

// Loading behavior 3 uses the textures as they were stored while the world is playing. Outside
// play the same material can still be generated.
bool ProceduralMaterial::ShouldSkipGenerationWhilePlaying() const { return IsWorldPlaying() && m_LoadingBehavior == 3; }

// ------------------------------------------------------------------------ script-facing access

bool ProceduralMaterial::HasProceduralProperty(const char* name)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    return FindInput(name) != nullptr;
}

bool ProceduralMaterial::GetProceduralBoolean(const char* name)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    const SubstanceInput* input = FindInput(name);
    // The 0.5 threshold fits SetProceduralBoolean, which sends 1 or 0. An unknown name reads as
    // false, so HasProceduralProperty is needed to tell the two cases apart.
    return input != nullptr && input->value.scalar[0] > 0.5f;
}

float ProceduralMaterial::GetProceduralFloat(const char* name)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    const SubstanceInput* input = FindInput(name);
    return input != nullptr ? input->value.scalar[0] : 0.0f;
}

void ProceduralMaterial::GetProceduralVector(const char* name, float out[4])
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    const SubstanceInput* input = FindInput(name);
    // All four scalars are copied whatever the component count of the type, and an unknown name
    // gives four zeros.
    for (int c = 0; c < 4; ++c)
        out[c] = input != nullptr ? input->value.scalar[c] : 0.0f;
}

int ProceduralMaterial::GetProceduralEnum(const char* name)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    const SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return -1;
    // The input stores the enum item's value, while scripts work with its position in the list.
    // With values 10, 20 and 30, a stored 20 returns index 1; a value not in the list returns -1.
    const int value = SaturatingFloatToInt(input->value.scalar[0]);
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == value)
            return int(i);
    return -1;
}

Texture2D* ProceduralMaterial::GetProceduralTexture(const char* name)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    const SubstanceInput* input = FindInput(name);
    if (input == nullptr || input->internalType != kMaterialImageInternalType)
        return nullptr;
    return static_cast<Texture2D*>(ResolveDerived(input->value.texture.GetInstanceID(), Texture2D::GetClassIDStatic(), false));
}

// The other scalar setters end up here. The value is handed to the system without clamping and
// without touching m_Inputs; an unknown name or an absent system drops the change silently.
void ProceduralMaterial::SetProceduralVector(const char* name, const float value[4])
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    if (FindInput(name) == nullptr || GetSubstanceSystem() == nullptr)
        return;
    SubstanceInputValue v;
    std::memcpy(v.scalar, value, sizeof(v.scalar));
    GetSubstanceSystem()->QueueInputChange(this, name, v);
}

void ProceduralMaterial::SetProceduralFloat(const char* name, float value)
{
    const float v[4] = {value, 0, 0, 0};
    SetProceduralVector(name, v);
}

void ProceduralMaterial::SetProceduralBoolean(const char* name, bool value) { SetProceduralFloat(name, value ? 1.0f : 0.0f); }

void ProceduralMaterial::SetProceduralEnum(const char* name, int index)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    const SubstanceInput* input = FindInput(name);
    if (input == nullptr || index < 0 || size_t(index) >= input->enumValues.size())
        return;
    // Turns the list position back into the stored value, the reverse of GetProceduralEnum: with
    // values 10, 20 and 30, index 1 sends 20.
    SetProceduralFloat(name, float(input->enumValues[index].value));
}

void ProceduralMaterial::SetProceduralTexture(const char* name, Texture2D* texture)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    // Texture inputs are matched to m_TextureInputs by position, so the ones before the named
    // input are counted. For a float, texture A, a float and texture B, setting B counts 1 and
    // uses slot 1. The bounds check below covers a slot that ResolveReferences has not created
    // yet.
    size_t textureInputsBefore = 0;
    const SubstanceInput* named = nullptr;
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.name == name)
        {
            named = &input;
            break;
        }
        if (input.type == SubstanceInput::kTypeTexture)
            ++textureInputsBefore;
    }
    if (named == nullptr || named->type != SubstanceInput::kTypeTexture || textureInputsBefore >= m_TextureInputs.size() ||
        GetSubstanceSystem() == nullptr)
        return;
    if (texture != nullptr)
        texture->ShareWithOtherThreads(); // the worker reads its pixels
    m_TextureInputs[textureInputsBefore]->texture = texture;
    m_TextureInputs[textureInputsBefore]->textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    SubstanceInputValue value;
    value.texture = texture != nullptr ? texture->GetInstanceID() : 0;
    GetSubstanceSystem()->QueueInputChange(this, name, value);
}

void ProceduralMaterial::CacheProceduralProperty(const char* name, bool value)
{
    // The worker changes input bits too: these take the inputs lock.
    Mutex::AutoLock inputsLock(GetInputsLock());
    if (SubstanceInput* input = FindInput(name))
        input->flags = value ? (input->flags | SubstanceInput::kCached) : (input->flags & ~UInt32(SubstanceInput::kCached));
}

bool ProceduralMaterial::IsProceduralPropertyCached(const char* name)
{
    Mutex::AutoLock inputsLock(GetInputsLock());
    const SubstanceInput* input = FindInput(name);
    return input != nullptr && (input->flags & SubstanceInput::kCached) != 0;
}

// The inner scope releases the inputs lock before the system is called. Clearing the cached bits
// does not itself mark the inputs for sending.
void ProceduralMaterial::ClearCache()
{
    {
        Mutex::AutoLock inputsLock(GetInputsLock());
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~UInt32(SubstanceInput::kCached);
    }
    if (GetSubstanceSystem() != nullptr)
        GetSubstanceSystem()->QueueForGenerationAndResetBudget(this);
}

// The setting lives in the linked handle, so it affects all materials sharing that handle and is
// lost when the handle is released. Values 0 to 3 select a level from the table; anything else
// gives level 0.
void ProceduralMaterial::SetCacheSize(int value)
{
    if (m_LinkedHandle == nullptr)
        return;
    static const int kLevels[4] = {1, 2, 3, 3};
    m_LinkedHandle->cacheSize = value;
    m_LinkedHandle->budgetLevel = value >= 0 && value <= 3 ? kLevels[value] : 0;
}

// Returns the budget level, not the number passed to SetCacheSize: after SetCacheSize(0) it
// returns 1. Without a linked handle it returns 4, a level the setter never stores.
int ProceduralMaterial::GetCacheSize() const { return m_LinkedHandle != nullptr ? m_LinkedHandle->budgetLevel : 4; }

bool ProceduralMaterial::IsProcessing() { return GetSubstanceSystem() != nullptr && GetSubstanceSystem()->IsMaterialPending(this); }

// ------------------------------------------------------------------------ generation requests

void ProceduralMaterial::RebuildTextures()
{
    // A clone that still shares its source's textures must get its own before anything is
    // generated, or the results would be written over the source's. CloneOutputTextures queues the
    // link itself, so nothing more is queued here.
    if ((m_Flags & kFlagMustClone) != 0)
        CloneOutputTextures();
    else if (!ShouldSkipGenerationWhilePlaying() && GetSubstanceSystem() != nullptr)
        GetSubstanceSystem()->QueueForGeneration(this);
}

void ProceduralMaterial::RebuildTexturesImmediately()
{
    RebuildTextures();
    if (GetSubstanceSystem() != nullptr)
        GetSubstanceSystem()->WaitForMaterial(this);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds and the time in seconds. With a rate of 42 and a last update at
    // 1.0, the next one comes after 1.042. A time earlier than the last update passes at once, so
    // the animation continues after the clock is reset.
    if (!(time < m_LastAnimationTime || time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastAnimationTime = time;
    // The time change is queued before the rebuild is requested. A material without a "$time"
    // input ignores the change but is still queued for a rebuild.
    SetProceduralFloat("$time", time);
    RebuildTextures();
}

ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const char* name)
{
    for (const PPtr<ProceduralTexture>& ref : m_Textures)
    {
        Object* object = ResolveDerived(ref.GetInstanceID(), ProceduralTexture::GetClassIDStatic(), false);
        if (object != nullptr && std::strcmp(object->GetName(), name) == 0)
            return static_cast<ProceduralTexture*>(object);
    }
    return nullptr;
}

// ------------------------------------------------------------------------ references and awake

void ProceduralMaterial::ResolveReferences(bool threadSafe)
{
    // Each failure sets kFlagBroken and returns, leaving the later references unresolved. Nothing
    // in this method clears the flag again.
    if (m_Textures.empty())
    {
        m_Flags |= kFlagBroken;
        return;
    }
    m_ResolvedPackage = ResolveDerived(m_SubstancePackage.GetInstanceID(), kSubstanceArchiveClassID, threadSafe);
    if (m_ResolvedPackage == nullptr)
        m_SubstancePackage.SetInstanceID(0);
    // A missing package is accepted for loading behavior 3, which can rely on its stored textures;
    // for the others there is nothing to generate from.
    if (m_ResolvedPackage == nullptr && m_LoadingBehavior != 3)
    {
        m_Flags |= kFlagBroken;
        return;
    }
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != kMaterialImageInternalType)
            continue;
        // Slots are created on first use and reused afterwards, because this method can run more
        // than once for a material: in both awake steps, and again after the outputs are cloned. A
        // missing image clears its slot but does not break the material.
        if (m_TextureInputs.size() <= imageIndex)
            m_TextureInputs.push_back(VORNA_NEW(SubstanceTextureInput, kMemSubstance)());
        Object* texture = ResolveDerived(input.value.texture.GetInstanceID(), Texture2D::GetClassIDStatic(), threadSafe);
        if (texture == nullptr)
            input.value.texture.SetInstanceID(0);
        else
            static_cast<Texture2D*>(texture)->ShareWithOtherThreads(); // the worker reads its pixels
        m_TextureInputs[imageIndex]->textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
        m_TextureInputs[imageIndex++]->texture = static_cast<Texture2D*>(texture);
    }
    m_TexturePtrs.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        Object* object = ResolveDerived(m_Textures[i].GetInstanceID(), ProceduralTexture::GetClassIDStatic(), threadSafe);
        m_TexturePtrs[i] = static_cast<ProceduralTexture*>(object);
        if (object == nullptr)
        {
            m_Textures[i].SetInstanceID(0);
            m_Flags |= kFlagBroken;
            return;
        }
        // Records this material as owner in the texture; the destructor undoes this through
        // ForgetOwner.
        m_TexturePtrs[i]->SetOwner(this);
    }
}

void ProceduralMaterial::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    ResolveReferences(true);
    // Behaviors 2 and 3 are not linked at load time. The others are queued once their references
    // have been looked up.
    if (m_LoadingBehavior != 2 && m_LoadingBehavior != 3 && GetSubstanceSystem() != nullptr)
        GetSubstanceSystem()->QueueForLink(this);
}

void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SubstanceSystem* system = GetSubstanceSystem();
    // When bit 0x2 is set in the mode, references are not resolved again and no generation is
    // queued here. Registration with the system happens in both cases.
    if ((mode & 0x2) == 0)
    {
        ResolveReferences(false);
        if (system != nullptr)
            system->QueueForGeneration(this);
    }
    if (system != nullptr)
        system->RegisterMaterial(this);
}

// ------------------------------------------------------------------------ clones and the linked handle

ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* clone = CreateObjectFromCode<ProceduralMaterial>(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_Textures = m_Textures;
    {
        Mutex::AutoLock inputsLock(GetInputsLock());
        clone->m_Inputs = m_Inputs;
    }
    // The clone gives up the frozen size and seed, so both can be changed on it without the
    // relinking done in SetInputValue. kFlagMustClone puts off copying the textures until the
    // first rebuild request.
    clone->m_Flags = (m_Flags & ~UInt32(kFlagConstSizeAndSeed)) | kFlagClone | kFlagMustClone;
    clone->m_LoadingBehavior = m_LoadingBehavior;
    clone->ResolveReferences(false);
    return clone;
}

void ProceduralMaterial::CloneOutputTextures()
{
    // Cleared up front so that the textures are cloned once; later calls to RebuildTextures take
    // the ordinary generation path.
    m_Flags &= ~UInt32(kFlagMustClone);
    if (ShouldSkipGenerationWhilePlaying())
        return;
    for (PPtr<ProceduralTexture>& ref : m_Textures)
    {
        Object* object = ResolveDerived(ref.GetInstanceID(), ProceduralTexture::GetClassIDStatic(), false);
        ProceduralTexture* clone = object != nullptr ? static_cast<ProceduralTexture*>(object)->Clone(this) : nullptr;
        // A texture that is missing or cannot be cloned leaves ID 0, which makes the
        // ResolveReferences call below mark the material broken.
        ref.SetInstanceID(clone != nullptr ? clone->GetInstanceID() : 0);
    }
    // The new textures hold no results yet, so all inputs are marked for sending.
    // ResolveReferences must follow the loop, since m_TexturePtrs still points at the source's
    // textures until then.
    AddFlagToEveryInput(SubstanceInput::kSendNext);
    ResolveReferences(false);
    if (m_LoadingBehavior == 0)
        m_Flags |= kFlagRequestedWhilePlaying;
    if (GetSubstanceSystem() != nullptr)
        GetSubstanceSystem()->QueueForLink(this);
}

void ProceduralMaterial::ReleaseLinkedHandle()
{
    if (m_LinkedHandle == nullptr)
        return;
    // The last holder frees everything; an earlier one just lowers the count. The engine handle
    // goes before the linked data it was made from, and that data is left alone when the package
    // owns it.
    if (m_LinkedHandle->referenceCount <= 1)
    {
        if (m_LinkedHandle->handle != nullptr)
            SubstanceEngine::ReleaseHandle(m_LinkedHandle->handle);
        if (m_LinkedHandle->linkedData != nullptr && !m_LinkedHandle->packageOwnsData)
            VORNA_FREE(kMemSubstance, m_LinkedHandle->linkedData);
        VORNA_FREE(kMemSubstance, m_LinkedHandle);
    }
    else
        --m_LinkedHandle->referenceCount;
    m_LinkedHandle = nullptr;
    // The next handle will know none of the values sent to this one, so all inputs are marked for
    // sending again.
    AddFlagToEveryInput(SubstanceInput::kSendNext);
}

// ------------------------------------------------------------------------ reload after a device reset

void ProceduralMaterial::ReloadAll()
{
    SubstanceSystem* system = GetSubstanceSystem();
    std::vector<int> ids;
    Object::FindAllDerivedObjects(ProceduralMaterial::GetClassIDStatic(), &ids, true);
    if (ids.empty() || system == nullptr)
        return;
    // Waiting before the loop keeps the reset of upload states from starting ahead of the load
    // batch.
    system->WaitForLoadBatch(nullptr);
    for (int id : ids)
    {
        // The list holds IDs, not pointers, so a material that no longer resolves is skipped
        // instead of being used after it is gone.
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(ResolveDerived(id, ProceduralMaterial::GetClassIDStatic(), false));
        if (material == nullptr)
            continue;
        std::vector<ProceduralTexture*> textures;
        for (const PPtr<ProceduralTexture>& ref : material->m_Textures)
            if (Object* object = ResolveDerived(ref.GetInstanceID(), ProceduralTexture::GetClassIDStatic(), false))
            {
                static_cast<ProceduralTexture*>(object)->ResetUploadState();
                textures.push_back(static_cast<ProceduralTexture*>(object));
            }
        // Three ways to restore the textures: behavior 3 uploads its existing ones again, a clone
        // still sharing textures gets its own and is linked, and the rest are generated anew.
        if (material->m_LoadingBehavior == 3)
            for (ProceduralTexture* texture : textures)
                texture->ReloadToGfxDevice();
        else if ((material->m_Flags & kFlagMustClone) != 0)
            material->CloneOutputTextures();
        else
            system->QueueForGeneration(material);
    }
    // The changed processor usage covers the final wait and is put back when the function returns.
    ScopedProcessorUsage usage(*system, 3);
    system->WaitForLoadBatch(nullptr);
}
