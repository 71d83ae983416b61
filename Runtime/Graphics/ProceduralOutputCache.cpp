/*
 * Lets a material with loading behaviour 4 take its generated images from disk rather than compute
 * them. ReadOutputsFromCache loads what it can, hands the images to the SubstanceSystem and
 * collects their package UIDs in fromCache; WriteOutputsToCache takes such a set and writes only
 * the other outputs. Both keep the folder's list of names in step with its files and delete the
 * folder when they are left with no name. A complete read, or any write pass, lowers the behaviour
 * to 1, after which both return at once.
 */
#include "Runtime/Graphics/ProceduralOutputCache.h"
#include <cstdio>
#include <ctime>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// The 4-byte image size follows the 12-byte record, hence 16; kRecordSize is also the offset of
// that size.
const size_t kRecordSize = 12, kHeaderSize = 16;
// These are the engine's own format codes; GetCachedImageSize maps them to the kTexFormat values.
const UInt8 kEngineFormatRaw = 0, kEngineFormatDXT5 = 17;

// Shifting out single bytes keeps the file independent of the machine's byte order: 640 (0x0280)
// is stored as 80 02.
void PutU16(UInt8* p, UInt16 v)
{
    p[0] = UInt8(v);
    p[1] = UInt8(v >> 8);
}
void PutU32(UInt8* p, UInt32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = UInt8(v >> (8 * i));
}
UInt16 GetU16(const UInt8* p) { return UInt16(p[0] | p[1] << 8); }
// Each byte is widened before the shift, since a top byte of 128 or more shifted by 24 would not
// fit a signed int.
UInt32 GetU32(const UInt8* p) { return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24; }

// Buffers come from SubstanceSystem::OnMalloc and must go back through OnFree. Clearing the
// pointer makes a second call on the same image harmless, which the miss path of
// ReadOutputsFromCache relies on.
void FreeImage(SubstanceOutputImage& image)
{
    if (image.buffer != nullptr)
        SubstanceSystem::OnFree(image.buffer);
    image.buffer = nullptr;
}

// Removes every entry equal to the name; erase returns the next position, so the iterator stays
// valid.
void RemoveName(CachedFileNames& names, const EngineString& name)
{
    for (CachedFileNames::iterator it = names.begin(); it != names.end();)
        it = *it == name ? names.erase(it) : it + 1;
}
}

EngineString GetCacheFolderLeafName(const Hash128& hash)
{
    static const char kHex[] = "0123456789abcdef";
    char name[33];
    for (int i = 0; i < 16; ++i)
    {
        name[2 * i] = kHex[hash.bytes[i] >> 4];
        name[2 * i + 1] = kHex[hash.bytes[i] & 15];
    }
    name[32] = '\0';
    return EngineString(name);
}

EngineString GetCacheFileName(const ProceduralTexture& texture)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%u.cache", unsigned(texture.GetPackageUID()));
    return EngineString(name);
}

// A mipmap count of 0 means the full chain: a raw 4x4 image then has levels of 64, 16 and 4 bytes,
// 84 in all. ReadCacheFile and WriteCacheFile both treat a result of 0 as failure.
size_t GetCachedImageSize(const SubstanceOutputImage& image)
{
    int format;
    if (image.pixelFormat == kEngineFormatRaw)
        format = kTexFormatARGB32;
    else if (image.pixelFormat == kEngineFormatDXT5)
        format = kTexFormatDXT5;
    else
        return 0;
    const int fullChain = CalculateMipMapCount3D(image.width, image.height, 1);
    if (image.width == 0 || image.height == 0 || image.mipmapCount > fullChain)
        return 0;
    const int levels = image.mipmapCount != 0 ? image.mipmapCount : fullChain;
    return size_t(CalculateImageMipMapSize(image.width, image.height, format, levels));
}

bool ReadCacheFile(EngineString& path, SubstanceRequest::OutputMap& outputs, const EngineString& folder, ProceduralTexture& texture)
{
    // Set before anything can fail, because the caller deletes the file at this path after a miss.
    path = AppendPathName(folder, GetCacheFileName(texture));
    File file;
    if (!file.Open(path, kReadPermission))
        return false;
    SubstanceOutputImage& image = outputs[&texture];
    // The map may already hold an image for this texture; its buffer would leak if the record were
    // simply overwritten.
    FreeImage(image);
    image = SubstanceOutputImage{};
    UInt8 header[kHeaderSize];
    bool ok = file.Read(header, int(kHeaderSize)) == int(kHeaderSize);
    if (ok)
    {
        image.width = GetU16(header + 4);
        image.height = GetU16(header + 6);
        image.pixelFormat = header[8];
        image.channelOrder = header[9];
        image.mipmapCount = header[10];
        image.spare = header[11];
        const UInt32 n = GetU32(header + kRecordSize);
        // The size must be the one the record describes, and the file must end right after the
        // image (looked at before the buffer is allocated, so a short file costs no allocation).
        UInt8 probe;
        // With n = 84 the two probes ask for offset 99, which must exist, and offset 100, which
        // must not. The upper bound on n keeps the later conversion to int valid.
        ok = n != 0 && n <= UInt32(0x7FFFFFFF) && size_t(n) == GetCachedImageSize(image) &&
             file.ReadAt(static_cast<long long>(kHeaderSize) + n - 1, &probe, 1) == 1 && file.ReadAt(static_cast<long long>(kHeaderSize) + n, &probe, 1) == 0;
        if (ok)
            image.buffer = SubstanceSystem::OnMalloc(n, 16);
        ok = ok && image.buffer != nullptr && file.ReadAt(static_cast<long long>(kHeaderSize), image.buffer, int(n)) == int(n);
    }
    file.Close();
    if (!ok)
        FreeImage(image);
    return ok;
}

bool WriteCacheFile(EngineString& path, const EngineString& folder, ProceduralTexture& texture, const SubstanceOutputImage& image)
{
    path = AppendPathName(folder, GetCacheFileName(texture));
    const int state = texture.GetUploadState();
    if (IsFileCreated(path) && (state == ProceduralTexture::kStateBaked || state == ProceduralTexture::kStateGenerated))
        return true;
    const size_t n = GetCachedImageSize(image);
    // Space is reserved last, so an image that cannot be written claims none.
    if (n == 0 || n > size_t(0x7FFFFFFF) || image.buffer == nullptr || !GetCachingManager().ReserveSpace(UInt64(n) + kHeaderSize))
        return false;
    UInt8 header[kHeaderSize] = {};
    PutU32(header, 0); // the buffer pointer means nothing on disk
    PutU16(header + 4, image.width);
    PutU16(header + 6, image.height);
    header[8] = image.pixelFormat;
    header[9] = image.channelOrder;
    header[10] = image.mipmapCount;
    header[11] = image.spare;
    PutU32(header + kRecordSize, UInt32(n));
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    const bool ok = file.Write(header, int(kHeaderSize)) && file.Write(image.buffer, int(n));
    // Close comes first in the expression so that it also runs after a failed write; a failing
    // Close makes the whole write fail.
    return file.Close() && ok;
}

// ------------------------------------------------------------------------ the material's side

EngineString ProceduralMaterial::GetCacheFolderName()
{
    const EngineString cache = GetCachingManager().GetActiveCache().GetFolder();
    if (cache.empty())
        return cache;
    const EngineString folder = AppendPathName(cache, GetCacheFolderLeafName(m_Hash));
    // The folder is created on the reading path too. If that fails the result is empty, which both
    // callers treat as having no cache.
    return CreateDirectoryRecursive(folder) ? folder : EngineString();
}

bool ProceduralMaterial::ReadOutputsFromCache(OutputUIDSet& fromCache)
{
    if (m_LoadingBehavior != 4)
        return false;
    const EngineString folder = GetCacheFolderName();
    time_t time = 0;
    CachedFileNames names;
    if (folder.empty() || !ReadCachedFolderInfo(folder, time, names) || names.empty())
        return false;
    bool all = true;
    SubstanceRequest::OutputMap outputs;
    for (ProceduralTexture* texture : m_TexturePtrs)
    {
        if (texture == nullptr)
            continue;
        EngineString path;
        if (ReadCacheFile(path, outputs, folder, *texture))
            fromCache.insert(texture->GetPackageUID());
        else
        {
            all = false;
            // ReadCacheFile adds the map entry once the file opens, so a bad file leaves an entry
            // without an image that must not reach the system.
            SubstanceRequest::OutputMap::iterator entry = outputs.find(texture);
            if (entry != outputs.end())
            {
                FreeImage(entry->second);
                outputs.erase(entry);
            }
            DeleteFileOrDirectory(path);
            RemoveName(names, GetCacheFileName(*texture));
        }
    }
    SubstanceSystem* system = GetSubstanceSystem();
    // Once the system accepts the map the buffers are no longer freed here; otherwise this method
    // still owns them.
    if (system == nullptr || !system->SetCurrentOutputs(outputs))
        for (SubstanceRequest::OutputMap::value_type& entry : outputs)
            FreeImage(entry.second);
    // Every listed file was a miss, so nothing is worth keeping or marking as used.
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    const time_t now = std::time(nullptr);
    WriteCachedFolderInfo(folder, names, now);
    GetCachingManager().GetActiveCache().MarkFolderUsed(folder, int64_t(now));
    // After a partial hit the value stays 4, so that WriteOutputsToCache can still add the missing
    // files.
    if (all)
        m_LoadingBehavior = 1;
    return all;
}

void ProceduralMaterial::WriteOutputsToCache(const SubstanceRequest::OutputMap& outputs, const OutputUIDSet& fromCache)
{
    if (m_LoadingBehavior != 4)
        return;
    // Lowered before the steps that can fail, so a failed write is not tried again on the next
    // request.
    m_LoadingBehavior = 1;
    const EngineString folder = GetCacheFolderName();
    if (folder.empty())
        return;
    time_t time = 0;
    CachedFileNames names;
    // The result is not checked: a folder created just now has no list yet, and names starts out
    // empty.
    ReadCachedFolderInfo(folder, time, names);
    for (const SubstanceRequest::OutputMap::value_type& entry : outputs)
    {
        ProceduralTexture* texture = entry.first;
        if (fromCache.count(texture->GetPackageUID()) != 0)
            continue;
        EngineString path;
        const EngineString name = GetCacheFileName(*texture);
        if (WriteCacheFile(path, folder, *texture, entry.second))
        {
            bool listed = false;
            for (const EngineString& listedName : names)
                listed = listed || listedName == name;
            if (!listed)
                names.push_back(name);
        }
        else
        {
            // Removes a partly written file and its name, so the list never promises an image that
            // failed to store.
            DeleteFileOrDirectory(path);
            RemoveName(names, name);
        }
    }
    if (names.empty())
        DeleteFileOrDirectory(folder);
    else
        WriteCachedFolderInfo(folder, names, std::time(nullptr));
}
