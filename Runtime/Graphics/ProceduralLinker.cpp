// PackSubstances over the linker: one linker handle per run, the packages pushed once each, every
// material's outputs shuffled and selected, one link, one engine handle shared by every material
// whose inputs are all found in it.
#include "Runtime/Graphics/ProceduralLinker.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The material a run is looking at, for the UID callback; guarded by the linker lock.
ProceduralMaterial* s_CurrentMaterial = nullptr;

// The two inputs that kFlagConstSizeAndSeed freezes: PackSubstances links their values in as
// constants, and FindInputIndices lets them be absent from the engine handle.
bool IsSizeOrSeedInput(const EngineString& name) { return name == "$outputsize" || name == "$randomseed"; }

// Keeps the other flags. A broken material is passed over by later runs of PackSubstances, and
// ProcessRequest returns for it without computing.
void MarkBroken(ProceduralMaterial* material) { material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagBroken); }

// Null when the package is unresolved or is of another class, so callers test the result before
// using it.
SubstanceArchive* GetArchive(ProceduralMaterial* material)
{
    Object* package = material->GetResolvedPackage();
    return package != nullptr && package->IsDerivedFrom(SubstanceArchive::GetClassIDStatic()) ? static_cast<SubstanceArchive*>(package) : nullptr;
}

// The result can be null, which callers check. Blocks go back through VORNA_FREE with the same
// kMemSubstance label.
void* AllocateAligned32(size_t size)
{
    return malloc_internal(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// A linker context with its UID callback and one handle; released in reverse order.
struct LinkerSession
{
    SubstanceLinker::LinkerContext* context = nullptr;
    SubstanceLinker::LinkerHandle* handle = nullptr;

    bool Open()
    {
        using namespace SubstanceLinker;
        // Stops at the first step that fails. What was created by then stays in the members, and
        // Close releases just that.
        return CreateLinkerContext(&context, 0x10001, 19) == 0 && SetLinkerCallback(context, kCallbackUIDChanged, &OnLinkerUIDChanged) == 0 &&
               CreateLinkerHandle(&handle, context) == 0;
    }
    void Close()
    {
        // The handle was created from the context, so it goes first. Clearing both pointers makes
        // a second call do nothing, which matters because PackSubstances closes explicitly and the
        // destructor closes again.
        if (handle != nullptr)
            SubstanceLinker::ReleaseLinkerHandle(handle);
        if (context != nullptr)
            SubstanceLinker::ReleaseLinkerContext(context);
        handle = nullptr;
        context = nullptr;
    }
    ~LinkerSession() { Close(); }
};

// Data made before identifiers were stored: the package is linked as it is, and each input
// takes the UID of the engine input at its index. False when the linker could not run.
bool UpdateInputIdentifiers(ProceduralMaterial* material, SubstanceArchive* package)
{
    // A session of its own, so this trial link leaves nothing in the linker handle of the
    // surrounding run.
    LinkerSession session;
    const void* data = nullptr;
    size_t size = 0;
    dynamic_array<UInt8>& bytes = package->GetPackageData();
    if (!session.Open() || SubstanceLinker::substanceLinkerHandlePushAssemblyMemory(session.handle, bytes.data(), bytes.size()) != 0 ||
        SubstanceLinker::substanceLinkerHandleLink(session.handle, &data, &size) != 0)
    {
        ErrorStringObject("Failed to initialize substance linker", material->GetInstanceID());
        return false;
    }
    SubstanceSystem* system = GetSubstanceSystem();
    SubstanceEngine::Handle* temporary = nullptr;
    // Only a linker failure counts as false. Without an engine handle the identifiers stay as they
    // were and the run goes on.
    if (system == nullptr || SubstanceEngine::substanceHandleInit(&temporary, system->GetContext(), data, size, nullptr) != 0)
        return true;
    for (SubstanceInput& input : material->GetInputs())
    {
        SubstanceEngine::InputDesc desc;
        if (SubstanceEngine::GetInputDesc(temporary, input.internalIndex, &desc) == 0)
            input.internalIdentifier = desc.uid;
    }
    // Released while the session is still open, since the handle was initialized from data that
    // the linker returned.
    SubstanceEngine::ReleaseHandle(temporary);
    return true;
}

// Every input's engine index in the handle by its linked UID; false when one that counts is missing.
bool FindInputIndices(ProceduralMaterial* material, SubstanceEngine::Handle* handle)
{
    bool complete = true;
    const bool frozen = (material->GetFlags() & ProceduralMaterial::kFlagConstSizeAndSeed) != 0;
    for (SubstanceInput& input : material->GetInputs())
    {
        // The value -1 marks an input as not found, which also wipes an index left from an earlier
        // link.
        input.internalIndex = UInt32(-1);
        SubstanceEngine::InputDesc desc;
        // The handle may hold the inputs of several materials, so an input's index cannot be taken
        // from its position in the list. A nonzero result from GetInputDesc ends the scan.
        for (unsigned i = 0; SubstanceEngine::GetInputDesc(handle, i, &desc) == 0; ++i)
        {
            if (desc.uid == input.linkedUID)
            {
                input.internalIndex = i;
                break;
            }
        }
        // Frozen size and seed inputs may be missing, because PushInputs skips them. A missing
        // input does not stop the loop, so the remaining ones still get their indices.
        if (input.internalIndex == UInt32(-1) && !(frozen && IsSizeOrSeedInput(input.name)))
            complete = false;
    }
    return complete;
}
}

Mutex& GetLinkerLock()
{
    // Constructed on the first call, so it does not depend on the initialization order of other
    // statics.
    static Mutex s_LinkerLock;
    return s_LinkerLock;
}

int GetShuffleFormatCode(int textureFormat)
{
    switch (textureFormat)
    {
    case kTexFormatDXT5: return 17;
    case kTexFormatPVRTC_RGBA4: return 7;
    case kTexFormatETC_RGB4: return 11;
    // ARGB32 gets 0 as well; its channel order is handled in ShuffleOutputs by reordering the
    // sources.
    default: return 0;
    }
}

// Matches on the stored identifiers, internalIdentifier and the package UID, and writes to the
// linked ones, so one rename does not disturb the matching of the next. Changes reported while no
// material is current, or for another kind, are ignored.
void OnLinkerUIDChanged(void*, int kind, uint32_t oldUID, uint32_t newUID)
{
    ProceduralMaterial* material = s_CurrentMaterial;
    if (material == nullptr)
        return;
    if (kind == SubstanceLinker::kUIDInput)
    {
        for (SubstanceInput& input : material->GetInputs())
            if (input.internalIdentifier == oldUID)
            {
                input.linkedUID = newUID;
                return;
            }
    }
    else if (kind == SubstanceLinker::kUIDOutput)
    {
        for (ProceduralTexture* texture : material->GetTexturePtrs())
            if (texture != nullptr && texture->GetPackageUID() == oldUID)
            {
                texture->SetOutputUID(newUID);
                return;
            }
    }
}

bool ShuffleOutputs(SubstanceLinker::LinkerHandle* handle, ProceduralMaterial::TexturePtrs& textures, ProceduralMaterial::Inputs& inputs)
{
    using SubstanceLinker::ChannelSource;
    for (ProceduralTexture* texture : textures)
    {
        if (texture == nullptr)
            continue;
        texture->SetRuntimeFlags(texture->GetRuntimeFlags() & ~UInt32(ProceduralTexture::kAltered));
        // Kept because the shuffle below replaces the output UID, while the selection in
        // PackSubstances still needs the UID from before it.
        texture->SetShuffleSourceUID(texture->GetOutputUID());
        const UInt32 u = texture->GetOutputUID();
        // The starting point is the identity: each channel reads the channel of the same index
        // from the texture's own output.
        ChannelSource r = {u, 0, 0, 0}, g = {u, 1, 0, 0}, b = {u, 2, 0, 0}, a = {u, 3, 0, 0};
        UInt32 useValues = 0;
        ProceduralTexture* alphaTexture = nullptr;
        switch (texture->GetLightmapFormat())
        {
        case 4:
            r = {u, 0, 0.0f, 1.0f};
            g = {u, 1, 1.0f, 0.0f};
            b = {u, 2, 0.0f, 1.0f};
            a = {u, 3, 0.0f, 1.0f};
            useValues = 1;
            break;
        case 3:
            // Source channel 1 fills red, green and blue, and channel 0 moves to alpha.
            r = g = b = {u, 1, 1.0f, 0.0f};
            a = {u, 0, 0.0f, 1.0f};
            useValues = 1;
            break;
        default:
            a.sourceChannel = texture->GetType() == 5 ? 0 : 3;
            if (texture->GetAlphaSource() != 0)
            {
                // The first texture of the wanted type supplies alpha from its channel 0. When
                // there is none, the texture keeps its own alpha source.
                for (ProceduralTexture* other : textures)
                    if (other != nullptr && other->GetType() == texture->GetAlphaSource())
                    {
                        alphaTexture = other;
                        break;
                    }
                if (alphaTexture != nullptr)
                    a = {alphaTexture->GetOutputUID(), 0, 0, 0};
            }
            break;
        }
        SubstanceLinker::ShuffleSources sources;
        std::memset(&sources, 0, sizeof(sources));
        // The array position is the destination channel, so for ARGB32 alpha goes first and the
        // colours move up by one.
        const ChannelSource rgba[4] = {r, g, b, a}, argb[4] = {a, r, g, b};
        std::memcpy(sources.channels, texture->GetTextureFormat() == kTexFormatARGB32 ? argb : rgba, sizeof(sources.channels));
        sources.useValues = useValues;
        uint32_t newUID = 0;
        // Textures handled before a failure already carry their new UIDs; the caller marks the
        // whole material broken.
        if (SubstanceLinker::ShuffleOutput(handle, &newUID, GetShuffleFormatCode(texture->GetTextureFormat()), 0, 2, &sources) != 0)
            return false;
        texture->SetOutputUID(newUID);
        // An input that changes the alpha texture now changes this one too, because its alpha is
        // packed in. If texture 3 takes alpha from texture 7, an input altering {7} ends up
        // altering {3, 7}, and PushInputs then asks for both. A texture that no input alters is
        // left without kAltered.
        for (SubstanceInput& input : inputs)
        {
            bool altered = input.alteredTexturesUID.count(texture->GetPackageUID()) != 0;
            if (alphaTexture != nullptr && input.alteredTexturesUID.count(alphaTexture->GetPackageUID()) != 0)
            {
                input.alteredTexturesUID.insert(texture->GetPackageUID());
                altered = true;
            }
            if (altered)
                texture->SetRuntimeFlags(texture->GetRuntimeFlags() | ProceduralTexture::kAltered);
        }
    }
    return true;
}

void PackSubstances(std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    // Both locks are held for the whole run, which keeps inputs and linked UIDs from changing
    // midway. Other code that needs both has to take them in this order, or the two threads can
    // deadlock.
    Mutex::AutoLock inputsLock(ProceduralMaterial::GetInputsLock());
    Mutex::AutoLock linkerLock(GetLinkerLock());
    // Declared after the locks, so it is destroyed before they are released.
    LinkerSession session;
    if (!session.Open())
    {
        ErrorString("Failed to initialize substance linker");
        for (ProceduralMaterial* material : materials)
            MarkBroken(material);
        return;
    }

    std::vector<ProceduralMaterial*> selected;
    SubstanceLinkedHandle* record = nullptr;
    bool linkerClosed = false;
    // Every exit after the linker opened: pushed flags cleared, linker released, an untaken record freed.
    auto closeLinker = [&] {
        // The successful path closes the linker early and endRun calls this again, so the second
        // call must do nothing.
        if (linkerClosed)
            return;
        linkerClosed = true;
        // Goes through all materials, not just the selected ones: a package may have been pushed
        // for a material that failed afterwards. A flag left set would make the next run skip a
        // push that its new linker handle needs.
        for (ProceduralMaterial* material : materials)
            if (SubstanceArchive* package = GetArchive(material))
                package->SetPushed(false);
        session.Close();
    };
    auto endRun = [&] {
        closeLinker();
        s_CurrentMaterial = nullptr;
        // A count above zero means at least one material took the record, which then outlives the
        // run.
        if (record == nullptr || record->referenceCount != 0)
            return;
        // The engine handle was initialized from the linked data, so it is released before that
        // data is freed. Data owned by the package stays with the package.
        if (record->handle != nullptr)
            SubstanceEngine::ReleaseHandle(record->handle);
        if (record->linkedData != nullptr && !record->packageOwnsData)
            VORNA_FREE(kMemSubstance, record->linkedData);
        VORNA_FREE(kMemSubstance, record);
        record = nullptr;
    };
    // Marks only the materials still selected; those dropped earlier were marked when they failed.
    auto failSelected = [&](const char* message, int instanceID) {
        ErrorStringObject(message, instanceID);
        for (ProceduralMaterial* material : selected)
            MarkBroken(material);
        endRun();
    };

    for (ProceduralMaterial* material : materials)
    {
        // A material linked meanwhile (by the other thread that links) keeps its handle.
        if ((material->GetFlags() & ProceduralMaterial::kFlagBroken) != 0 || material->GetLinkedHandle() != nullptr)
            continue;
        // Set before the linker calls made for this material, so UID changes reported during them
        // reach its inputs and textures.
        s_CurrentMaterial = material;
        SubstanceArchive* package = GetArchive(material);
        if (package == nullptr)
        {
            MarkBroken(material);
            continue;
        }
        // Starts again from the package UIDs, since an earlier run may have left shuffled ones
        // behind.
        for (ProceduralTexture* texture : material->GetTexturePtrs())
            if (texture != nullptr)
                texture->SetOutputUID(texture->GetPackageUID());
        ProceduralMaterial::Inputs& inputs = material->GetInputs();
        // The first input stands for all of them: an identifier of 0 there means that none were
        // stored.
        if (!inputs.empty() && inputs[0].internalIdentifier == 0 && !UpdateInputIdentifiers(material, package))
        {
            MarkBroken(material);
            continue;
        }
        // The default for inputs the linker does not rename. It has to follow the identifier
        // update and precede the push, whose callback may overwrite it.
        for (SubstanceInput& input : inputs)
            input.linkedUID = input.internalIdentifier;
        // Materials that share a package share one push in this linker handle.
        if (!package->IsPushed())
        {
            dynamic_array<UInt8>& bytes = package->GetPackageData();
            if (SubstanceLinker::substanceLinkerHandlePushAssemblyMemory(session.handle, bytes.data(), bytes.size()) != 0)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", material->GetInstanceID());
                MarkBroken(material);
                continue;
            }
            package->SetPushed(true);
        }
        // Comes after the push, because the output UIDs it passes may have been renamed by then.
        // One failing material is dropped and the others carry on.
        if (!ShuffleOutputs(session.handle, material->GetTexturePtrs(), inputs))
        {
            ErrorStringObject("Failed to pack substance (ShuffleOutputs)", material->GetInstanceID());
            MarkBroken(material);
            continue;
        }
        if ((material->GetFlags() & ProceduralMaterial::kFlagConstSizeAndSeed) != 0)
        {
            // The frozen values become part of the linked data, so these inputs are no longer
            // pushed at generation time.
            for (const SubstanceInput& input : inputs)
            {
                if (!IsSizeOrSeedInput(input.name))
                    continue;
                int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = SaturatingFloatToInt(input.value.scalar[c]);
                if (SubstanceLinker::SetConstantInput(session.handle, input.linkedUID, values) != 0)
                    break;
            }
        }
        selected.push_back(material);
    }

    if (selected.empty())
        return endRun();
    // Clears the selection first, so that just the outputs chosen below take part in the link.
    if (SubstanceLinker::substanceLinkerHandleSelectOutputs(session.handle, SubstanceLinker::Substance_Linker_Select_UnselectAll, 0) != 0)
        return failSelected("Failed to pack substances (substanceLinkerHandleSelectOutputs)", selected.front()->GetInstanceID());
    // Runs backwards so that erasing an entry moves only those already handled. If entry 1 of
    // three fails, the old entry 2 slides down to 1 and the loop goes on with 0.
    for (size_t i = selected.size(); i-- > 0;)
    {
        ProceduralMaterial* material = selected[i];
        for (ProceduralTexture* texture : material->GetTexturePtrs())
        {
            if (texture != nullptr && SubstanceLinker::substanceLinkerHandleSelectOutputs(session.handle, SubstanceLinker::Substance_Linker_Select_Select,
                                                                                          texture->GetShuffleSourceUID()) != 0)
            {
                ErrorStringObject("Failed to pack substance (Substance_Linker_Select_Select)", material->GetInstanceID());
                MarkBroken(material);
                selected.erase(selected.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    if (selected.empty())
        return endRun();

    record = static_cast<SubstanceLinkedHandle*>(AllocateAligned32(sizeof(SubstanceLinkedHandle)));
    if (record == nullptr)
        return failSelected("Could not allocate memory for Substance data (PackSubstances)", selected.front()->GetInstanceID());
    // The block is raw memory, so the constructor has to be run in place.
    new (record) SubstanceLinkedHandle();
    record->budgetLevel = 0;
    record->cacheSize = 4;
    // Stays zero until a material takes the record, which lets endRun free it on every failing
    // path from here on.
    record->referenceCount = 0;

    // Linked data is stored in a package only when a single cloned material is packed; a link over
    // several materials belongs to no single package.
    SubstanceArchive* clonePackage = selected.size() == 1 && (selected[0]->GetFlags() & ProceduralMaterial::kFlagClone) != 0 ? GetArchive(selected[0]) : nullptr;
    const void* data = nullptr;
    size_t size = 0;
    // Skips only the link. The pushes and shuffles above have still run, as they produce the UIDs
    // the material is matched by.
    if (clonePackage != nullptr && clonePackage->HasLinkedData())
    {
        // The engine is given the stored size: it needs it to read the data.
        record->linkedData = const_cast<void*>(clonePackage->GetLinkedData());
        record->packageOwnsData = true;
        data = record->linkedData;
        size = clonePackage->GetLinkedDataSize();
    }
    else
    {
        if (SubstanceLinker::substanceLinkerHandleLink(session.handle, &data, &size) != 0)
            return failSelected("Failed to pack substances (substanceLinkerHandleLink)", selected.front()->GetInstanceID());
        // Once stored, the package's copy serves the engine handle, and no second copy is made.
        if (clonePackage != nullptr && clonePackage->SaveLinkedData(data, size))
        {
            record->linkedData = const_cast<void*>(clonePackage->GetLinkedData());
            record->packageOwnsData = true;
        }
        else
        {
            // Failing to store the data is only worth a warning, since a private copy does the
            // same job for this run.
            if (clonePackage != nullptr)
            {
                const std::string message = std::string("Failed to save SBSBIN data for material ") + selected[0]->GetName();
                WarningStringObject(message.c_str(), selected[0]->GetInstanceID());
            }
            // An empty link result takes the same failing path as a failed allocation.
            record->linkedData = size != 0 ? AllocateAligned32(size) : nullptr;
            if (record->linkedData == nullptr)
                return failSelected("Could not allocate memory for Substance linked data", selected.front()->GetInstanceID());
            // Copied before closeLinker runs, because the linker handle that returned the data is
            // released there.
            std::memcpy(record->linkedData, data, size);
        }
        data = record->linkedData;
    }
    // From here on data points at the record's or the package's copy, so the linker can go before
    // the engine handle is made.
    closeLinker();

    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr || SubstanceEngine::substanceHandleInit(&record->handle, system->GetContext(), data, size, nullptr) != 0)
    {
        // Cleared so that endRun does not try to release a handle that was not initialized.
        record->handle = nullptr;
        return failSelected("Failed to pack substances (substanceHandleInit)", selected.front()->GetInstanceID());
    }
    // Each material whose inputs are found adds one reference to the shared record. If one of
    // three is incomplete, it is marked broken and the count ends at 2; if none fits, endRun frees
    // the record and its handle.
    for (ProceduralMaterial* material : selected)
    {
        if (!FindInputIndices(material, record->handle))
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", material->GetInstanceID());
            MarkBroken(material);
            continue;
        }
        material->SetLinkedHandle(record);
        ++record->referenceCount;
    }
    endRun();
}

void InstallProceduralLinker()
{
    // Starts from the services already installed, so replacing this one entry keeps those set by
    // InstallProceduralGenerationStep, whichever of the two runs first.
    ProceduralGenerationServices services = GetProceduralGenerationServices();
    services.packSubstances = [](std::vector<ProceduralMaterial*>& materials) { PackSubstances(materials); };
    SetProceduralGenerationServices(services);
}
