#pragma once
// The buffer objects of the OpenGL ES 2.0 device: VBOGLES20 for meshes (a CPU copy mirrored in
// one buffer name, or three taken in turn while a stream is dynamic, and an index buffer),
// StreamBufferRing (equally sized stream buffers for one target, each upload going to the next)
// and DynamicVBOGLES20, whose four rings carry per-frame geometry.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/VBO.h"

class GLES20GfxDevice;

// The memory-statistics key of a buffer name: the name with its top two bits set.
const void* GLES20BufferMemoryKey(GLuint name);
// The OpenGL ES mode of a topology (quads arrive converted to triangles).
GLenum GLES20PrimitiveMode(GfxPrimitiveType topology);

class StreamBufferRing
{
public:
    // count buffer names of size bytes (rounded up to a multiple of 8) for target.
    StreamBufferRing(GLenum target, int count, UInt32 size);
    ~StreamBufferRing();

    // Records n and answers the staging copy, grown to n rounded up to a multiple of 8.
    UInt8* Acquire(UInt32 n);
    // Uploads n staging bytes into the next buffer (glBufferData when n exceeds its recorded
    // size, else glBufferSubData) and answers its name.
    GLuint Release(UInt32 n);
    // Generates the names again (the old ones died with their context).
    void Recreate();
    UInt32 GetNextBufferSize() const { return m_Sizes[m_Next]; }
    GLuint GetLastBuffer() const { return m_Names[size_t(m_Last)]; }
    UInt32 GetRequestedSize() const { return m_Requested; }

    StreamBufferRing(const StreamBufferRing&) = delete;
    StreamBufferRing& operator=(const StreamBufferRing&) = delete;

private:
    void Create();

    GLenum m_Target;
    std::vector<GLuint, stl_allocator<GLuint, kMemDynamicGeometryId> > m_Names;
    std::vector<UInt32, stl_allocator<UInt32, kMemDynamicGeometryId> > m_Sizes;
    UInt32 m_InitialSize;
    int m_Next = 0;
    int m_Last = 0;
    UInt8* m_Staging = nullptr;
    UInt32 m_StagingCapacity = 0;
    UInt32 m_Requested = 0;
};

// The big ring when 2 x the small ring's next size is below n or at least half the big ring's.
StreamBufferRing* ChooseStreamBufferRing(StreamBufferRing* small, StreamBufferRing* big, UInt32 n);

class DynamicVBOGLES20 : public DynamicVBO
{
public:
    enum { kQuadCount = 16380 };
    explicit DynamicVBOGLES20(GLES20GfxDevice& device);
    ~DynamicVBOGLES20() override;

    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode, void** outVB,
                  void** outIB) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ShaderChannelBindings& channels) override;
    void Recreate() override;

    // Memory of n bytes from the vertex (GL_ARRAY_BUFFER) or index rings, and its release.
    UInt8* AcquireStreamBuffer(GLenum target, UInt32 n);
    GLuint ReleaseStreamBuffer(UInt32 n);

    StreamBufferRing& GetRing(int index) { return *m_Rings[index]; }
    enum { kSmallVertexRing = 0, kBigVertexRing, kSmallIndexRing, kBigIndexRing };

    DynamicVBOGLES20(const DynamicVBOGLES20&) = delete;
    DynamicVBOGLES20& operator=(const DynamicVBOGLES20&) = delete;

private:
    GLES20GfxDevice& m_Device;
    StreamBufferRing* m_Rings[4];
    StreamBufferRing* m_VertexRing = nullptr;
    StreamBufferRing* m_IndexRing = nullptr;
    StreamBufferRing* m_LentRing = nullptr;
    GLuint m_QuadIndexBuffer = 0;
    UInt32 m_ChunkOffsets[kShaderChannelCount] = {};
    ChannelInfo m_ChunkChannels[kShaderChannelCount] = {};
};

class VBOGLES20 : public BufferedVBO
{
public:
    explicit VBOGLES20(GLES20GfxDevice& device);
    ~VBOGLES20() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                 GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    bool IsUsingSourceVertices() const override { return m_VertexBuffers[0] == 0; }
    bool IsUsingSourceIndices() const override { return m_IndexBuffer == 0; }
    void SetReleaseCPUCopy(bool) override {}
    void ResetDynamicStreams() override {}
    // Unregisters and deletes every buffer name, then unbinds both targets.
    void ReleaseBuffers();

    int GetVertexBufferCount() const;
    GLuint GetCurrentVertexBuffer() const { return m_VertexBuffers[m_CurrentVertexBuffer]; }
    GLuint GetIndexBuffer() const { return m_IndexBuffer; }

private:
    void UploadVertices();
    void UploadIndices();
    void DrawInternal(GLuint vertexBuffer, GLuint indexBuffer, const ShaderChannelBindings& channels,
                      const void* indexOffset, UInt32 indexCount, GfxPrimitiveType topology, UInt32 vertexCount);
    void RegisterBuffer(GLuint name, UInt32 bytes);

    GLES20GfxDevice& m_Device;
    GLuint m_VertexBuffers[3] = {0, 0, 0};
    int m_CurrentVertexBuffer = 0;
    UInt32 m_VertexBytes = 0;
    GLuint m_IndexBuffer = 0;
    UInt32 m_IndexBytes = 0;
    // The buffer's own copy of its indices: quads are converted from it at draw time.
    std::vector<UInt16, stl_allocator<UInt16, kMemGeometryId> > m_Indices;
    GLenum m_VertexUsage = GL_STATIC_DRAW;
};
