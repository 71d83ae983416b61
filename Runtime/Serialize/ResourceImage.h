#pragma once
// ResourceImage: a side file whose bytes objects address by (offset, size)
// pairs inside their data. Loaded whole (label kMemResource) or, for streamed
// resources, holding only its path.
#include <cstddef>
#include "Runtime/Utilities/EngineString.h"

class ResourceImage
{
public:
    // Loads the file whole when loadBytes is set; a short read logs
    // "Resource image couldn't be loaded completely".
    ResourceImage(const EngineString& path, bool loadBytes);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Null when the image holds no bytes or the view [offset, offset + size) lies outside them.
    unsigned char* Fetch(size_t offset, size_t size) const;
    const EngineString& GetPath() const { return m_Path; }
    size_t GetSize() const { return m_Size; }
    bool IsLoaded() const { return m_Data != nullptr; }

private:
    unsigned char* m_Data;
    size_t m_Size;
    EngineString m_Path;
};

// The images of a file by the side file's extension: "resG", "res" and "resS" (streamed: only
// its path is kept, for data read later from the file itself).
enum ActiveResourceImage
{
    kResourceImageNotSupported = -1,
    kResourceImage = 0,
    kTextureResourceImage = 1,
    kStreamingResourceImage = 2,
    kNbResourceImages = 3
};

// The resource images of one file (not owned by readers).
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kNbResourceImages] = {nullptr, nullptr, nullptr};
};
