// The generation step of a ProceduralMaterial on the SubstanceSystem's worker: outputs kept in
// the output cache are read back; the changed inputs and the other wanted outputs are pushed to
// the material's engine handle (values, then the same again as hints), the computation is
// started, its outputs are written to the cache, and image inputs asked for during it are
// converted from their Texture2D into the layout the engine requested.
//
// The inputs are read and their bits cleared under the inputs lock, since script setters change
// them on the main thread meanwhile. An image input's texture is shared with other threads; it is
// looked up by instance ID and read under the shared-texture lock, which its destruction and any
// change of its pixel block take too: one destroyed before gives the white image, one destroyed
// meanwhile waits for the read. No object lock is taken (destroying a material holds it while
// waiting for the material's computation).
#include "Runtime/Graphics/ProceduralGeneration.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kImageInternalType = 5;

struct EngineInputFormat
{
    int engineFormat;
    int textureFormat;
    int channels16; // channels of the 16-bit buffer, 0 for formats the image supplies as is
};
const EngineInputFormat kEngineInputFormats[] = {
    {0, kTexFormatRGBA32, 0}, {8, kTexFormatRGB24, 0},  {16, kTexFormatRGBA32, 4}, {24, kTexFormatRGB24, 3},
    {1, kTexFormatDXT1, 0},   {9, kTexFormatDXT3, 0},   {17, kTexFormatDXT5, 0},   {12, kTexFormatAlpha8, 0},
};

const EngineInputFormat* FindEngineInputFormat(int engineFormat)
{
    for (const EngineInputFormat& format : kEngineInputFormats)
        if (format.engineFormat == engineFormat)
            return &format;
    return nullptr;
}

bool IsFloatInternalType(int type) { return type >= 0 && type <= 3; }
bool IsIntInternalType(int type) { return type == 4 || (type >= 8 && type <= 10); }
}

bool ProceduralMaterial::ProcessRequest(SubstanceRequest::OutputMap& outputs)
{
    if ((m_Flags & kFlagBroken) != 0)
        return true;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr || m_LinkedHandle == nullptr || m_LinkedHandle->handle == nullptr)
        return false;
    system->BeginRequestBudget();

    OutputUIDSet toCompute, fromCache;
    if (ReadOutputsFromCache(fromCache))
        return true;
    bool need = false;
    {
        Mutex::AutoLock inputsLock(GetInputsLock());
        PushInputs(need, false, toCompute);
        ApplyOutputs(need, false, toCompute, fromCache);
        PushInputs(need, true, toCompute);
        ApplyOutputs(need, true, toCompute, fromCache);
    }
    SubstanceEngine::Handle* handle = m_LinkedHandle->handle;
    if (!need)
    {
        SubstanceEngine::Flush(handle);
        return false;
    }
    if (SubstanceEngine::Start(handle, 0) != 0)
        ErrorStringObject("Failed to start substance computation", GetInstanceID());
    SubstanceEngine::Flush(handle);
    WriteOutputsToCache(outputs, fromCache);
    return true;
}

void ProceduralMaterial::PushInputs(bool& need, bool hint, OutputUIDSet& toCompute)
{
    SubstanceEngine::Handle* handle = m_LinkedHandle->handle;
    size_t imageCount = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        const bool isImage = input.internalType == kImageInternalType;
        const size_t image = imageCount;
        if (isImage)
            ++imageCount;
        if ((m_Flags & kFlagConstSizeAndSeed) != 0 && (input.name == "$outputsize" || input.name == "$randomseed"))
            continue;
        if (hint)
        {
            if ((input.flags & (SubstanceInput::kChanged | SubstanceInput::kCached)) != 0)
            {
                if ((input.flags & SubstanceInput::kNoHint) == 0 &&
                    SubstanceEngine::PushInput(handle, SubstanceEngine::kPushHint, input.internalIndex, input.internalType, nullptr, 0) != 0)
                    ErrorStringObject("Failed to apply substance input as hint", GetInstanceID());
                need = true;
                input.flags &= ~UInt32(SubstanceInput::kChanged);
                // A cached input's outputs are hinted even when its value did not change, so the
                // output step below keeps the computation it asks for.
                toCompute.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
            }
            if ((input.flags & SubstanceInput::kSendNext) != 0)
            {
                need = true;
                input.flags &= ~UInt32(SubstanceInput::kSendNext);
            }
            continue;
        }
        if ((input.flags & (SubstanceInput::kChanged | SubstanceInput::kSendNext)) == 0)
            continue;
        const void* value = nullptr;
        SInt32 integers[4];
        if (IsFloatInternalType(input.internalType))
            value = input.value.scalar;
        else if (IsIntInternalType(input.internalType))
        {
            for (int c = 0; c < 4; ++c)
                integers[c] = SaturatingFloatToInt(input.value.scalar[c]);
            value = integers;
        }
        else if (isImage)
        {
            if (image < m_TextureInputs.size())
                value = &m_TextureInputs[image]->descriptor;
            else
                ErrorStringObject("failed to apply substance input image", GetInstanceID());
        }
        else
            ErrorStringObject("unsupported substance input type", GetInstanceID());
        if (value != nullptr && SubstanceEngine::PushInput(handle, 0, input.internalIndex, input.internalType, value, 0) != 0)
            ErrorStringObject("Failed to apply substance input", GetInstanceID());
        toCompute.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

void ProceduralMaterial::ApplyOutputs(bool& need, bool hint, OutputUIDSet& toCompute, const OutputUIDSet& fromCache)
{
    if (!hint)
    {
        for (ProceduralTexture* texture : m_TexturePtrs)
        {
            if (texture != nullptr && texture->GetLastUploadWidth() == 0)
            {
                toCompute.insert(texture->GetPackageUID());
                need = true;
            }
        }
    }
    SubstanceSystem::OutputTextureMap& outputTextures = GetSubstanceSystem()->GetOutputTextures();
    outputTextures.clear();
    std::vector<UInt32, stl_allocator<UInt32, kMemSubstanceId> > uids;
    for (ProceduralTexture* texture : m_TexturePtrs)
    {
        if (texture == nullptr || toCompute.count(texture->GetPackageUID()) == 0 || fromCache.count(texture->GetPackageUID()) != 0)
            continue;
        outputTextures[texture->GetOutputUID()] = texture;
        uids.push_back(texture->GetOutputUID());
    }
    if (uids.empty())
    {
        toCompute.clear();
        need = false;
        return;
    }
    const unsigned flags = hint ? (SubstanceEngine::kPushOutputs | SubstanceEngine::kPushHint) : SubstanceEngine::kPushOutputs;
    if (SubstanceEngine::PushOutputs(m_LinkedHandle->handle, flags, uids.data(), unsigned(uids.size()), 0) != 0)
        ErrorStringObject("Failed to apply substance texture outputs", GetInstanceID());
}

void ProceduralMaterial::ApplyTextureInput(unsigned inputIndex, SubstanceEngine::InputImageDesc* request)
{
    SubstanceTextureInput* entry = nullptr;
    int textureID = 0;
    {
        Mutex::AutoLock inputsLock(GetInputsLock());
        size_t image = 0;
        bool found = false;
        for (const SubstanceInput& input : m_Inputs)
        {
            if (input.internalIndex == inputIndex)
            {
                // Only an image input takes an image (another type would be handed a stranger's entry).
                found = input.internalType == kImageInternalType;
                break;
            }
            if (input.internalType == kImageInternalType)
                ++image;
        }
        if (found && image < m_TextureInputs.size())
        {
            entry = m_TextureInputs[image];
            textureID = entry->textureInstanceID;
        }
    }
    if (entry == nullptr || request == nullptr)
    {
        ErrorStringObject("Failed to push Substance texture input", GetInstanceID());
        return;
    }
    const EngineInputFormat* format = FindEngineInputFormat(request->requestedFormat);
    if (format == nullptr)
    {
        ErrorStringObject("Failed to push Substance texture input : unsupported format", GetInstanceID());
        return;
    }

    SubstanceEngine::InputImageDesc& desc = entry->descriptor;
    if (desc.requestedWidth != request->requestedWidth || desc.requestedHeight != request->requestedHeight ||
        desc.requestedFormat != request->requestedFormat)
    {
        desc = *request;
        desc.width = UInt16(request->requestedWidth);
        desc.height = UInt16(request->requestedHeight);
        desc.mipmapCount = request->requestedMipmapCount;
        desc.pixelFormat = request->requestedFormat;
        desc.channelOrder = 0;
        entry->image.Reformat(int(request->requestedWidth), int(request->requestedHeight), format->textureFormat, true);
        if (entry->buffer != nullptr)
            VORNA_FREE(kMemSubstance, entry->buffer);
        entry->buffer = nullptr;
        desc.pixels = nullptr;
        if (format->channels16 != 0)
        {
            const size_t size = size_t(desc.width) * desc.height * size_t(format->channels16) * 2;
            entry->buffer = VORNA_MALLOC_ALIGNED(kMemSubstance, size, 16);
            if (entry->buffer == nullptr)
            {
                ErrorString("Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
                desc.requestedWidth = desc.requestedHeight = 0; // the next request tries again
                return;
            }
            desc.pixels = entry->buffer;
        }
        else
            desc.pixels = entry->image.GetImageData();
    }

    // Only the extraction runs under the lock; what went wrong is logged after it.
    bool found = false, inMemory = false, extracted = false;
    {
        Mutex::AutoLock sharedLock(Texture2D::GetSharedTextureLock());
        const Texture2D* texture = textureID != 0 ? Texture2D::FindSharedTexture(textureID) : nullptr;
        found = texture != nullptr;
        inMemory = found && texture->GetRawImageData() != nullptr;
        extracted = inMemory && texture->ExtractImageInternal(&entry->image, true, 0);
    }
    if (!found)
        entry->image.ClearImage(PackedColor32(255, 255, 255, 255), ImageReference::kClearAll);
    else if (extracted)
        entry->image.FlipImageY();
    else
    {
        ErrorStringObject("Incorrect ProceduralMaterial input", GetInstanceID());
        if (!inMemory)
            ErrorStringObject("ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport", textureID);
        else
            ErrorStringObject("ProceduralMaterial: Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material",
                              textureID);
        entry->image.ClearImage(PackedColor32(255, 0, 0, 255), ImageReference::kClearAll);
    }

    if (format->channels16 != 0 && entry->buffer != nullptr && entry->image.GetImageData() != nullptr)
    {
        const size_t count = size_t(desc.width) * desc.height * size_t(format->channels16);
        const UInt8* source = entry->image.GetImageData();
        UInt16* target = static_cast<UInt16*>(entry->buffer);
        for (size_t i = 0; i < count; ++i)
            target[i] = UInt16(source[i] * 257);
    }
    // The engine reads the image from the descriptor it asked with.
    *request = desc;
}

void InstallProceduralGenerationStep()
{
    ProceduralGenerationServices services = GetProceduralGenerationServices();
    services.processRequest = [](ProceduralMaterial& material, SubstanceRequest::OutputMap& outputs) {
        return material.ProcessRequest(outputs);
    };
    services.applyTextureInput = [](ProceduralMaterial& material, unsigned inputIndex, SubstanceEngine::InputImageDesc* desc) {
        material.ApplyTextureInput(inputIndex, desc);
    };
    SetProceduralGenerationServices(services);
}
