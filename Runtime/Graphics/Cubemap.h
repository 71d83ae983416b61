#pragma once
// Cubemap (class 89): a Texture2D whose six frames are the cube faces +X, -X, +Y, -Y,
// +Z, -Z. Faces are square powers of two; the upload is one cube upload with clamp.
// Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    REGISTER_DERIVED_CLASS(Cubemap, Texture2D)
public:
    typedef std::vector<PPtr<Texture2D>, stl_allocator<PPtr<Texture2D>, kMemTextureId> > SourceTextures;

    Cubemap(MemLabelId label, ObjectCreationMode mode);
    // Leaves the shared table before anything of the cubemap is destroyed.
    ~Cubemap() override;

    // Texture2D's fields, then "m_SourceTextures".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetDimension() const override { return kTexDimCUBE; }
    // Square power-of-two faces only, always six frames (the count is ignored).
    bool InitTexture(int width, int height, int format, int flags = kMipmapMask, int imageCount = 6) override;
    // One cube upload on devices with cube textures; nothing otherwise. A block that does not
    // hold six faces is reported and not uploaded.
    void UploadTexture(bool force) override;
    void RebuildMipMap() override;
    // Blends texels across the face edges of every mip level, width texels deep; nothing
    // without data or without mips.
    void SmoothEdges(int width);

    const SourceTextures& GetSourceTextures() const { return m_SourceTextures; }

private:
    SourceTextures m_SourceTextures;
};
