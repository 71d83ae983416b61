#pragma once
// AssetBundle (class 142): the object in the first file of an asset bundle. It names
// the bundle's loadable assets (m_Container, looked up by lower-case name), says
// which objects must be loaded together with each of them (ranges of
// m_PreloadTable), and records the class and script layouts the bundle was built
// with. It also owns the bundle's source: the web stream whose memory blocks back
// its files, the file names of a bundle restored from the download cache, or the
// entries of a bundle file on disk. Main thread only.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/StringUtility.h"

class VornaWebStream;

// One serialized file inside a bundle file on disk.
struct AssetBundleFileEntry
{
    EngineString name;
    uint32_t offset = 0;  // absolute offset in the bundle file (directory offset + header size)
    uint32_t size = 0;
};
typedef std::vector<AssetBundleFileEntry, stl_allocator<AssetBundleFileEntry, kMemBaseObjectId> > AssetBundleFileEntries;

// A script class whose serialized layout the bundle depends on.
struct AssetBundleScriptInfo
{
    EngineString className;
    EngineString nameSpace;
    EngineString assemblyName;
    unsigned int hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class AssetBundle : public NamedObject
{
    REGISTER_DERIVED_CLASS(AssetBundle, NamedObject)
public:
    // An asset and the slots [preloadIndex, preloadIndex + preloadSize) of the preload
    // table that are loaded with it. Both numbers come from files: check them with
    // IsValidPreloadRange before use.
    struct AssetInfo
    {
        int preloadIndex = 0;
        int preloadSize = 0;
        PPtr<Object> asset;

        static const char* GetTypeString() { return "AssetInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    // (class ID, run-time class hash), stored as "pair" of "int" and "UInt32".
    struct ClassHash
    {
        int first = 0;
        unsigned int second = 0;

        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    typedef std::vector<PPtr<Object>, stl_allocator<PPtr<Object>, kMemBaseObjectId> > PreloadTable;
    // Names in byte order; equal names keep the order in which they were stored.
    typedef std::multimap<EngineString, AssetInfo, std::less<EngineString>,
                          stl_allocator<std::pair<const EngineString, AssetInfo>, kMemBaseObjectId> > AssetMap;
    typedef std::pair<AssetMap::const_iterator, AssetMap::const_iterator> AssetRange;
    typedef std::vector<AssetBundleScriptInfo, stl_allocator<AssetBundleScriptInfo, kMemBaseObjectId> > ScriptCompatibility;
    typedef std::vector<ClassHash, stl_allocator<ClassHash, kMemBaseObjectId> > ClassCompatibility;

    // Hide flags 4, empty tables, no source.
    AssetBundle(MemLabelId label, ObjectCreationMode mode);
    // Releases the web stream, when the source is one.
    ~AssetBundle() override;

    // The entries stored under the name lowered with ToLower (A-Z only); stored names
    // are compared byte for byte, so one stored with capitals is never found.
    AssetRange LookupAssetName(const EngineString& name) const;
    // Every entry, in name order.
    AssetRange GetAllAssets() const { return AssetRange(m_Container.begin(), m_Container.end()); }
    // True when [index, index + size) lies inside the preload table.
    bool IsValidPreloadRange(int index, int size) const;

    // The source; setting one replaces (and releases) the one before.
    // Takes one reference of the stream (null clears the source).
    void SetWebStream(VornaWebStream* stream);
    VornaWebStream* GetWebStream() const { return m_WebStream; }
    void SetCachedFileNames(const EngineStringVector& names);
    void SetBundleFileEntries(const AssetBundleFileEntries& entries);
    const AssetBundleFileEntries& GetBundleFileEntries() const { return m_FileEntries; }
    // The names of the bundle's serialized files, from whichever source it has (empty without one).
    EngineStringVector GetFileNames() const;

    // Version 2: "m_PreloadTable", "m_Container", "m_MainAsset", "m_ScriptCompatibility",
    // "m_ClassCompatibility" after the NamedObject fields. Safe reading of version 1 data
    // converts its name -> pointer container and main pointer (preload ranges {0, 0}).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PreloadTable m_PreloadTable;
    AssetMap m_Container;
    AssetInfo m_MainAsset;
    ScriptCompatibility m_ScriptCompatibility;
    ClassCompatibility m_ClassCompatibility;

private:
    enum SourceKind
    {
        kNoSource,
        kWebStreamSource,
        kCachedFilesSource,
        kBundleFileSource
    };
    void ClearSource();

    SourceKind m_SourceKind;
    VornaWebStream* m_WebStream;
    EngineStringVector m_CachedFileNames;
    AssetBundleFileEntries m_FileEntries;
};

// Replaces the placeholder of class 142 (before RegisterAllClasses); the register
// callback installs the class's transfer slots as well.
void RegisterAssetBundleClass();
