/*
 * Reads and writes the bundle object's tables, answers name and range queries, and tracks where
 * the bundle's files come from. m_SourceKind says which source field is in use, and the setters
 * run ClearSource before storing theirs, so two sources are never held together. GetFileNames then
 * picks the list by that kind. Names found through LookupAssetName lead to preload ranges read
 * from the file, which must pass IsValidPreloadRange before they index m_PreloadTable.
 */
#include "Runtime/Misc/AssetBundle.h"
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(AssetBundle)

namespace
{
const int kAssetBundleHideFlags = 4;
}

template<class TransferFunction>
void AssetBundleScriptInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(className, "className");
    transfer.Transfer(nameSpace, "nameSpace");
    transfer.Transfer(assemblyName, "assemblyName");
    transfer.Transfer(hash, "hash");
}

template<class TransferFunction>
void AssetBundle::AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(preloadIndex, "preloadIndex", "int");
    transfer.TransferWithTypeString(preloadSize, "preloadSize", "int");
    transfer.Transfer(asset, "asset");
}

template<class TransferFunction>
void AssetBundle::ClassHash::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(first, "first", "int");
    transfer.Transfer(second, "second");
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsOldVersion(1))
    {
        // Version 1 kept a plain pointer per name and for the main asset; nothing was
        // preloaded with them.
        std::multimap<EngineString, PPtr<Object>, std::less<EngineString>,
                      stl_allocator<std::pair<const EngineString, PPtr<Object> >, kMemBaseObjectId> >
            container;
        PPtr<Object> mainAsset;
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
        // The entries are inserted one by one into a multimap, which would otherwise keep those of
        // an earlier read beside the new ones.
        m_Container.clear();
        for (const auto& entry : container)
        {
            // The default range of index 0 and size 0 stays in place; IsValidPreloadRange accepts
            // it even for an empty table, since 0 + 0 <= 0.
            AssetInfo info;
            info.asset = entry.second;
            m_Container.insert(std::make_pair(entry.first, info));
        }
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = mainAsset;
        return;
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
}

INSTANTIATE_TEMPLATE_TRANSFER(AssetBundleScriptInfo)
INSTANTIATE_TEMPLATE_TRANSFER(AssetBundle::AssetInfo)
INSTANTIATE_TEMPLATE_TRANSFER(AssetBundle::ClassHash)
INSTANTIATE_TEMPLATE_TRANSFER(AssetBundle)

AssetBundle::AssetBundle(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SourceKind(kNoSource), m_WebStream(nullptr)
{
    SetHideFlagsObjectOnly(kAssetBundleHideFlags);
}

AssetBundle::~AssetBundle() { ClearSource(); }

AssetBundle::AssetRange AssetBundle::LookupAssetName(const EngineString& name) const
{
    // Asking for "Icons/Sword" finds entries stored as "icons/sword". Duplicates all fall in the
    // range, and an unknown name gives two equal iterators, so a loop over the result does
    // nothing.
    return m_Container.equal_range(ToLower(name));
}

bool AssetBundle::IsValidPreloadRange(int index, int size) const
{
    // The sum is taken in 64 bits because index 2147483647 with size 1 would overflow an int. For
    // a table of 10 entries, index 8 with size 2 passes and index 9 with size 2 fails.
    return index >= 0 && size >= 0 && int64_t(index) + int64_t(size) <= int64_t(m_PreloadTable.size());
}

void AssetBundle::ClearSource()
{
    // The pointer is set to null after the release, so a second call, such as the destructor's,
    // does not give up the same reference twice.
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    m_WebStream = nullptr;
    m_CachedFileNames.clear();
    m_FileEntries.clear();
    m_SourceKind = kNoSource;
}

void AssetBundle::SetWebStream(VornaWebStream* stream)
{
    // Retained first: the stream may be the one being replaced.
    if (stream != nullptr)
        stream->Retain();
    ClearSource();
    m_WebStream = stream;
    m_SourceKind = stream != nullptr ? kWebStreamSource : kNoSource;
}

void AssetBundle::SetCachedFileNames(const EngineStringVector& names)
{
    ClearSource();
    m_CachedFileNames = names;
    m_SourceKind = kCachedFilesSource;
}

void AssetBundle::SetBundleFileEntries(const AssetBundleFileEntries& entries)
{
    ClearSource();
    m_FileEntries = entries;
    m_SourceKind = kBundleFileSource;
}

EngineStringVector AssetBundle::GetFileNames() const
{
    EngineStringVector names;
    switch (m_SourceKind)
    {
    case kWebStreamSource:
        // A stream can have no file stream; the list then stays empty, which UnloadAssetBundle
        // treats as a bundle with nothing left to unload.
        if (const FileStream* files = m_WebStream->GetFileStream())
            for (const FileStreamEntry& entry : files->GetEntries())
                names.push_back(entry.name);
        break;
    case kCachedFilesSource:
        names = m_CachedFileNames;
        break;
    case kBundleFileSource:
        for (const AssetBundleFileEntry& entry : m_FileEntries)
            names.push_back(entry.name);
        break;
    case kNoSource:
        break;
    }
    return names;
}

void RegisterAssetBundleClass()
{
    SetClassRegistrationWithTransferSlots<AssetBundle>();
}
