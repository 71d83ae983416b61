// The bodies of the internal calls of the utility binding file: the log writer, the web
// requests of scripts and the download cache. A WWW handle's first field holds the native
// request and one reference to it; null once the handle is disposed.
#include "UtilsBindings.gen.h"

#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingWWWServices.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/StringUtility.h"

// The text goes to the log as it is: no decoration, no added line break.
void VornaLogWriter_WriteStringToVornaLog(ICallString text)
{
    if (text.IsNull())
        return;
    LogPrintf("%s", text.AsUTF8().c_str());
}

namespace
{
const char kDisposed[] = "WWW class has already been disposed.";
const char kNoAccess[] = "No valid crossdomain policy available to allow access";

// The handle's request; a disposed handle raises. Called first, before any object with a
// destructor exists in the body.
WWW& RequestOf(MonoObject* self)
{
    WWW* request = static_cast<WWW*>(ScriptingObjectNativePtr(self));
    if (request == nullptr)
        RaiseNullException(kDisposed);
    return *request;
}

// A request of the download cache hands out nothing but its bundle.
bool RefuseCachedRequest(WWW& request)
{
    if (request.GetType() != WWW::kTypeCached)
        return false;
    ErrorString("WWWCached data can only be accessed using the assetBundle property!");
    return true;
}

void RequireAccess(WWW& request)
{
    if (request.GetSecurityPolicy() != 1)
        RaiseSecurityException(kNoAccess);
}

MonoArray* NewByteArray(const uint8_t* data, size_t size)
{
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (bytes != nullptr && size != 0)
        std::memcpy(GetScriptingArrayData<uint8_t>(bytes), data, size);
    return bytes;
}

// Fills the texture from the request's data when it may be read, else from an empty buffer
// (the placeholder). A request that does not allow reading its data leaves the texture
// unreadable and switches screen reading off.
void FillTexture(WWW& request, Object& texture, bool canRead, int compressMode, bool markNonReadable)
{
    const ScriptingWWWServices& services = GetScriptingWWWServices();
    if (services.loadImageIntoTexture == nullptr)
        return;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (canRead)
    {
        data = request.GetData();
        size = request.GetSize();
    }
    if (request.GetSecurityPolicy() != 1)
    {
        markNonReadable = true;
        DisallowScriptScreenReading();
    }
    services.loadImageIntoTexture(texture, data, size, compressMode, markNonReadable);
}

// The audio types a file extension names; only the answer for "ogg" matters to the player.
enum ScriptAudioType { kAudioTypeUnknown = 0, kAudioTypeMPEG = 13, kAudioTypeOggVorbis = 14 };

int AudioTypeFromExtension(const char* extension)
{
    if (StrICmp(extension, "ogg") == 0)
        return kAudioTypeOggVorbis;
    if (StrICmp(extension, "mp3") == 0 || StrICmp(extension, "mp2") == 0)
        return kAudioTypeMPEG;
    return kAudioTypeUnknown;
}
}

// May run on the finalizer thread while a script disposes the handle: the pointer is taken
// out atomically, so the reference is dropped once.
void WWW_DestroyWWW(MonoObject* self, mono_byte cancel)
{
    void* taken = __atomic_exchange_n(&ScriptingObjectNativePtr(self), nullptr, __ATOMIC_ACQ_REL);
    if (taken == nullptr)
        return;
    WWW* request = static_cast<WWW*>(taken);
    if (cancel)
        request->Cancel();
    request->Release();
}

void WWW_InitWWW(MonoObject* self, ICallString url, MonoArray* postData, MonoArray* headers)
{
    WWWHeaders map;
    if (headers != nullptr)
    {
        MonoString** texts = GetScriptingArrayData<MonoString*>(headers);
        const size_t pairs = GetScriptingArrayLength(headers) / 2;
        for (size_t i = 0; i < pairs; ++i)
            map[ScriptingStringToCpp(texts[2 * i])] = ScriptingStringToCpp(texts[2 * i + 1]);
    }
    const void* post = nullptr;
    int postLength = -1;
    if (postData != nullptr)
    {
        post = GetScriptingArrayData<uint8_t>(postData);
        postLength = static_cast<int>(GetScriptingArrayLength(postData));
    }
    WWW* request = CreateWWW(url.AsUTF8().c_str(), post, postLength, &map, false, 0, 0);
    void* previous = __atomic_exchange_n(&ScriptingObjectNativePtr(self), request, __ATOMIC_ACQ_REL);
    if (previous != nullptr)
        static_cast<WWW*>(previous)->Release();
}

void WWW_ctor(MonoObject* self, ICallString url, int32_t version, int32_t crc)
{
    WWW* request = VORNA_NEW(WWWCached, kMemCurl)(url.AsUTF8().c_str(), version, static_cast<uint32_t>(crc));
    void* previous = __atomic_exchange_n(&ScriptingObjectNativePtr(self), request, __ATOMIC_ACQ_REL);
    if (previous != nullptr)
        static_cast<WWW*>(previous)->Release();
}

EngineString WWW_get_responseHeadersString(MonoObject* self) { return RequestOf(self).GetResponseHeaders(); }

MonoArray* WWW_get_bytes(MonoObject* self)
{
    WWW& request = RequestOf(self);
    if (RefuseCachedRequest(request))
        return nullptr;
    RequireAccess(request);
    if (!request.HasDownloadedOrMayBlock())
        return NewByteArray(nullptr, 0);
    const uint8_t* data = request.GetData();
    return NewByteArray(data, request.GetSize());
}

int32_t WWW_get_size(MonoObject* self)
{
    WWW& request = RequestOf(self);
    return request.HasDownloadedOrMayBlock() ? static_cast<int32_t>(request.GetSize()) : 0;
}

MonoString* WWW_get_error(MonoObject* self)
{
    const char* error = RequestOf(self).GetError();
    return error != nullptr ? CreateScriptingString(error) : nullptr;
}

Object* WWW_GetTexture(MonoObject* self, mono_byte markNonReadable)
{
    WWW& request = RequestOf(self);
    if (RefuseCachedRequest(request))
        return nullptr;
    const ScriptingWWWServices& services = GetScriptingWWWServices();
    Object* texture = services.createTexture2D != nullptr ? services.createTexture2D() : nullptr;
    if (texture == nullptr)
        return nullptr;
    FillTexture(request, *texture, request.HasDownloadedOrMayBlock(), 0, markNonReadable != 0);
    return texture;
}

Object* WWW_GetAudioClip(MonoObject* self, mono_byte threeD, mono_byte stream, int32_t audioType)
{
    WWW& request = RequestOf(self);
    if (RefuseCachedRequest(request))
        return nullptr;
    const ScriptingWWWServices& services = GetScriptingWWWServices();
    if (services.createAudioClipFromWWW == nullptr)
        return nullptr;
    return services.createAudioClipFromWWW(request, threeD != 0, stream != 0, audioType);
}

Object* WWW_get_movie(MonoObject* self)
{
    WWW& request = RequestOf(self);
    if (RefuseCachedRequest(request))
        return nullptr;
    const ScriptingWWWServices& services = GetScriptingWWWServices();
    return services.createMovieTextureFromWWW != nullptr ? services.createMovieTextureFromWWW(request) : nullptr;
}

// The compressed formats whose texture keeps its format when an image is loaded into it.
static bool IsCompressedTextureFormat(int format) { return format >= 10 && format <= 12; }

void WWW_LoadImageIntoTexture(MonoObject* self, Object* texture)
{
    WWW& request = RequestOf(self);
    if (RefuseCachedRequest(request))
        return;
    const ScriptingWWWServices& services = GetScriptingWWWServices();
    if (texture == nullptr || services.isTexture2D == nullptr || !services.isTexture2D(*texture))
        RaiseNullExceptionObject(nullptr);
    if (!request.HasDownloadedOrMayBlock())
        return;
    const int format = services.getTextureFormat != nullptr ? services.getTextureFormat(*texture) : 0;
    FillTexture(request, *texture, true, IsCompressedTextureFormat(format) ? 2 : 0, false);
}

mono_byte WWW_get_isDone(MonoObject* self) { return RequestOf(self).IsDone(); }

EngineString WWW_GetURL(ICallString url)
{
    WWW* request = CreateWWW(url.AsUTF8().c_str(), nullptr, -1, nullptr, false, 0, 0);
    if (request->GetSecurityPolicy() != 1)
    {
        request->Release();
        RaiseSecurityException(kNoAccess);
    }
    EngineString text;
    if (request->HasDownloadedOrMayBlock())
    {
        const uint8_t* data = request->GetData();
        text.assign(reinterpret_cast<const char*>(data), request->GetSize());
    }
    request->Release();
    return text;
}

float WWW_get_progress(MonoObject* self) { return RequestOf(self).GetProgress(); }
float WWW_get_uploadProgress(MonoObject* self) { return RequestOf(self).GetUploadProgress(); }

// Web player content is only loaded by a tab host; this player notes the request.
void WWW_LoadVornaWeb(MonoObject* self)
{
    WWW& request = RequestOf(self);
    if (!request.HasDownloadedOrMayBlock())
        return;
    RequireAccess(request);
    DebugStringToFile(Format("Requested loading vorna web file %s. This will only be loaded in the tabhost.",
                             request.GetUrl()),
                      0, __FILE__, __LINE__, kLog);
}

// Streaming of Ogg Vorbis from a download is refused on this platform, as the audio-type
// lookup for "ogg" answers a known type other than MPEG.
Object* WWW_get_oggVorbis(MonoObject* self)
{
    WWW& request = RequestOf(self);
    const int type = AudioTypeFromExtension("ogg");
    if (type != kAudioTypeUnknown && type != kAudioTypeMPEG)
    {
        ErrorString("Streaming of 'ogg' on this platform is not supported");
        return nullptr;
    }
    if (RefuseCachedRequest(request) || !request.HasDownloadedOrMayBlock())
        return nullptr;
    const ScriptingWWWServices& services = GetScriptingWWWServices();
    if (services.createAudioClipFromWWW == nullptr)
        return nullptr;
    return services.createAudioClipFromWWW(request, true, false, type);
}

EngineString WWW_get_url(MonoObject* self) { return RequestOf(self).GetUrl(); }
AssetBundle* WWW_get_assetBundle(MonoObject* self) { return ExtractAssetBundleFromWWW(&RequestOf(self)); }
int32_t WWW_get_threadPriority(MonoObject* self) { return RequestOf(self).GetThreadPriority(); }
void WWW_set_threadPriority(MonoObject* self, int32_t priority)
{
    RequestOf(self).SetThreadPriority(static_cast<ThreadPriority>(priority));
}

// ---- The download cache -----------------------------------------------------------------

mono_byte Caching_CleanCache()
{
    CachingManager& caching = GetCachingManager();
    return caching.CleanNamedCache(caching.GetActiveCache().GetName());
}
mono_byte Caching_CleanNamedCache(ICallString name) { return GetCachingManager().CleanNamedCache(name.AsUTF8()); }
mono_byte Caching_DeleteFromCache(ICallString) { return false; }
int32_t Caching_GetVersionFromCache(ICallString) { return -1; }
mono_byte Caching_IsVersionCached(ICallString url, int32_t version)
{
    return GetCachingManager().IsVersionCached(url.AsUTF8(), version);
}
mono_byte Caching_MarkAsUsed(ICallString url, int32_t version)
{
    return GetCachingManager().MarkAsUsed(url.AsUTF8(), version);
}

namespace
{
// VornaEngine.CacheIndex as the managed assembly lays it out.
struct ScriptCacheIndex
{
    MonoString* name;
    int32_t bytesUsed;
    int32_t expires;
};
}

MonoArray* Caching_get_index()
{
    const CachingManager::CacheIndex index = GetCachingManager().GetCacheIndex();
    MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().cacheIndex, index.size());
    if (array == nullptr)
        return nullptr;
    ScriptCacheIndex* elements = GetScriptingArrayData<ScriptCacheIndex>(array);
    for (size_t i = 0; i < index.size(); ++i)
    {
        StoreScriptingArrayReference(array, &elements[i].name,
                                     reinterpret_cast<MonoObject*>(CppStringToScripting(index[i].name)));
        elements[i].bytesUsed = static_cast<int32_t>(static_cast<uint32_t>(index[i].bytesUsed));
        elements[i].expires = static_cast<int32_t>(index[i].expiration);
    }
    return array;
}

int64_t Caching_get_spaceFree() { return static_cast<int64_t>(GetCachingManager().GetSpaceFree()); }
int64_t Caching_get_maximumAvailableDiskSpace()
{
    return static_cast<int64_t>(GetCachingManager().GetMaximumDiskSpace());
}
void Caching_set_maximumAvailableDiskSpace(int64_t bytes)
{
    GetCachingManager().SetMaximumDiskSpace(static_cast<uint64_t>(bytes));
}
int64_t Caching_get_spaceOccupied() { return static_cast<int64_t>(GetCachingManager().GetSpaceUsed()); }
int64_t Caching_get_spaceAvailable() { return Caching_get_spaceFree(); }
int64_t Caching_get_spaceUsed() { return Caching_get_spaceOccupied(); }
int32_t Caching_get_expirationDelay() { return GetCachingManager().GetExpirationDelay(); }
void Caching_set_expirationDelay(int32_t seconds)
{
    CachingManager& caching = GetCachingManager();
    caching.SetExpirationDelay(seconds);
    caching.GetActiveCache().WriteInfo(false);
}
mono_byte Caching_get_enabled() { return GetCachingManager().GetEnabled(); }
void Caching_set_enabled(mono_byte enabled) { GetCachingManager().SetEnabled(enabled != 0); }
mono_byte Caching_get_ready() { return GetCachingManager().IsReady(); }
