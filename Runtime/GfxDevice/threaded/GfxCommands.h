#pragma once
// The command protocol between the threaded client device and the graphics worker:
// the command identifiers, the fixed blocks that some commands carry, and the field
// rules both sides use to place values in a CommandStreamBuffer.
//
// Framing: a record is a 32-bit identifier followed by its arguments. Every field
// starts at the next multiple of 4 (pointers, 8 bytes here, at the next multiple of
// 8). A payload that the worker only reads (pixels, vertices) follows by the data
// block rule: larger than half the stream and not recorded, it is streamed in 4096-byte
// chunks; otherwise it is one aligned reservation of its size rounded up to 4.
#include <cstddef>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Threads/CommandStreamBuffer.h"
#include "Runtime/Utilities/BaseTypes.h"

struct VBOHandleCell;
class GpuProgram;
class GpuProgramParamList;

enum GfxCommand
{
    kGfxCmdFirst = 10001,
    GfxCmdInvalidateState = 10001,
    GfxCmdSetMaxBufferedFrames = 10003,
    GfxCmdClear = 10004,
    GfxCmdSetInvertCulling = 10005,
    GfxCmdSetInvertProjectionMatrix = 10006,
    GfxCmdCreateBlendState = 10008,
    GfxCmdCreateDepthState = 10009,
    GfxCmdCreateStencilState = 10010,
    GfxCmdCreateRasterState = 10011,
    GfxCmdSetBlendState = 10012,
    GfxCmdSetDepthState = 10013,
    GfxCmdSetStencilState = 10014,
    GfxCmdSetRasterState = 10015,
    GfxCmdSetSRGBWrite = 10016,
    GfxCmdSetWorldMatrix = 10017,
    GfxCmdSetViewMatrix = 10018,
    GfxCmdSetProjectionMatrix = 10019,
    GfxCmdSetInverseScale = 10020,
    GfxCmdSetNormalizationBackface = 10021,
    GfxCmdSetFixedFunctionLighting = 10022,
    GfxCmdSetMaterial = 10023,
    GfxCmdSetColor = 10024,
    GfxCmdSetViewport = 10025,
    GfxCmdSetScissorRect = 10026,
    GfxCmdDisableScissor = 10027,
    GfxCmdCreateTextureCombiners = 10028,
    GfxCmdDeleteTextureCombiners = 10029,
    GfxCmdSetTextureCombiners = 10030,
    GfxCmdSetTexture = 10031,
    GfxCmdSetTextureParams = 10032,
    GfxCmdSetTextureTransform = 10033,
    GfxCmdSetMaterialProperties = 10034,
    GfxCmdCreateGpuProgram = 10035,
    GfxCmdSetShaders = 10036,
    GfxCmdCreateShaderParameters = 10037,
    GfxCmdDestroyGpuProgram = 10038,
    GfxCmdSetConstantBufferInfo = 10039,
    GfxCmdDisableLights = 10040,
    GfxCmdSetLight = 10041,
    GfxCmdSetAmbient = 10042,
    GfxCmdEnableFog = 10043,
    GfxCmdDisableFog = 10044,
    GfxCmdBeginSkinning = 10045,
    GfxCmdSkinMesh = 10046,
    GfxCmdEndSkinning = 10047,
    GfxCmdBeginStaticBatching = 10048,
    GfxCmdStaticBatchMesh = 10049,
    GfxCmdEndStaticBatching = 10050,
    GfxCmdBeginDynamicBatching = 10051,
    GfxCmdDynamicBatchMesh = 10052,
    GfxCmdEndDynamicBatching = 10053,
    GfxCmdAddBatchingStats = 10054,
    GfxCmdCreateRenderColorSurface = 10055,
    GfxCmdCreateRenderDepthSurface = 10056,
    GfxCmdDestroyRenderSurface = 10057,
    GfxCmdDiscardContents = 10058,
    GfxCmdSetRenderTargets = 10059,
    GfxCmdSetRenderTargetsWithFlags = 10060,
    GfxCmdResolveDepthIntoTexture = 10061,
    GfxCmdSetSurfaceFlags = 10062,
    GfxCmdUploadTexture2D = 10063,
    GfxCmdUploadTextureSubData2D = 10064,
    GfxCmdUploadTextureCube = 10065,
    GfxCmdUploadTexture3D = 10066,
    GfxCmdDeleteTexture = 10067,
    GfxCmdBeginFrame = 10068,
    GfxCmdEndFrame = 10069,
    GfxCmdPresentFrame = 10070,
    GfxCmdFinishRendering = 10072,
    GfxCmdInsertCPUFence = 10073,
    GfxCmdImmediateVertex = 10074,
    GfxCmdImmediateNormal = 10075,
    GfxCmdImmediateColor = 10076,
    GfxCmdImmediateTexCoordAll = 10077,
    GfxCmdImmediateTexCoord = 10078,
    GfxCmdImmediateBegin = 10079,
    GfxCmdImmediateEnd = 10080,
    GfxCmdCaptureScreenshot = 10081,
    GfxCmdReadbackImage = 10082,
    GfxCmdGrabIntoRenderTexture = 10083,
    GfxCmdSetActiveContext = 10084,
    GfxCmdResetFrameStats = 10085,
    GfxCmdBeginFrameStats = 10086,
    GfxCmdEndFrameStats = 10087,
    GfxCmdSaveFrameStats = 10088,
    GfxCmdRestoreFrameStats = 10089,
    GfxCmdSynchronizeStats = 10090,
    GfxCmdSetWireframe = 10092,
    GfxCmdQuit = 10094,
    GfxCmdVBOUpdateVertexData = 10095,
    GfxCmdVBOUpdateIndexData = 10096,
    GfxCmdVBODraw = 10097,
    GfxCmdVBODrawCustomIndexed = 10098,
    GfxCmdVBORecreate = 10099,
    GfxCmdVBOUnmapVertexStream = 10100,
    GfxCmdVBOSetVertexStreamMode = 10102,
    GfxCmdVBOSetIndicesDynamic = 10103,
    GfxCmdCreateVBO = 10108,
    GfxCmdDeleteVBO = 10109,
    GfxCmdDynVBOReleaseChunk = 10110,
    GfxCmdDynVBODrawChunk = 10111,
    GfxCmdCallRecordedList = 10112,
    GfxCmdEndRecordedList = 10113,
    GfxCmdAcquireThreadOwnership = 10120,
    GfxCmdReleaseThreadOwnership = 10121,
    GfxCmdBeginProfileEvent = 10122,
    GfxCmdEndProfileEvent = 10123,
    GfxCmdBeginTimerQueries = 10124,
    GfxCmdEndTimerQueries = 10125,
    GfxCmdCreateTimerQuery = 10126,
    GfxCmdDeleteTimerQuery = 10127,
    GfxCmdTimerQueryMeasure = 10128,
    GfxCmdTimerQueryGetElapsed = 10129,
    GfxCmdIssuePluginEvent = 10130,
    GfxCmdSetComputeBufferData = 10131,
    GfxCmdGetComputeBufferData = 10132,
    GfxCmdCopyComputeBufferCount = 10133,
    GfxCmdSetRandomWriteTargetTexture = 10134,
    GfxCmdSetRandomWriteTargetBuffer = 10135,
    GfxCmdClearRandomWriteTargets = 10136,
    GfxCmdCreateComputeProgram = 10137,
    GfxCmdDestroyComputeProgram = 10138,
    GfxCmdCreateComputeConstantBuffers = 10139,
    GfxCmdDestroyComputeConstantBuffers = 10140,
    GfxCmdCreateComputeBuffer = 10141,
    GfxCmdDestroyComputeBuffer = 10142,
    GfxCmdUpdateComputeConstantBuffers = 10143,
    GfxCmdUpdateComputeResources = 10144,
    GfxCmdDispatchComputeProgram = 10145,
    GfxCmdDrawProcedural = 10146,
    GfxCmdDrawProceduralIndirect = 10147,
    kGfxCmdLast = 10147,
};

// Field placement ------------------------------------------------------------------------------
enum
{
    kGfxCommandFieldAlignment = 4,
    kGfxCommandStreamChunkSize = 4096,
    kGfxCommandRingSize = 8 * 1024 * 1024,
    // Counted lists of compute commands never carry more entries than this.
    kGfxMaxComputeListCount = 16,
};

template<class T> constexpr size_t GfxCommandAlignment()
{
    return alignof(T) > size_t(kGfxCommandFieldAlignment) ? alignof(T) : size_t(kGfxCommandFieldAlignment);
}

// Space for one field or fixed block of T; null only when the stream could not make room.
template<class T> T* ReserveGfxCommandField(CommandStreamBuffer& stream)
{
    return static_cast<T*>(stream.GetWriteDataPointer(sizeof(T), GfxCommandAlignment<T>()));
}
template<class T> void WriteGfxCommandField(CommandStreamBuffer& stream, const T& value)
{
    if (void* p = stream.GetWriteDataPointer(sizeof(T), GfxCommandAlignment<T>()))
        std::memcpy(p, &value, sizeof(T));
}
inline void WriteGfxCommand(CommandStreamBuffer& stream, GfxCommand command)
{
    WriteGfxCommandField<SInt32>(stream, SInt32(command));
}
// A bool travels as a 32-bit word holding 0 or 1; a byte as the first byte of a zeroed word.
inline void WriteGfxCommandBool(CommandStreamBuffer& stream, bool value)
{
    WriteGfxCommandField<UInt32>(stream, value ? 1u : 0u);
}

// The fixed block or field in place; stays valid until the reader releases its space.
template<class T> const T* ReadGfxCommandField(CommandStreamBuffer& stream)
{
    return static_cast<const T*>(stream.GetReadDataPointer(sizeof(T), GfxCommandAlignment<T>()));
}
template<class T> T ReadGfxCommandValue(CommandStreamBuffer& stream)
{
    T value{};
    if (const void* p = stream.GetReadDataPointer(sizeof(T), GfxCommandAlignment<T>()))
        std::memcpy(&value, p, sizeof(T));
    return value;
}
inline bool ReadGfxCommandBool(CommandStreamBuffer& stream) { return ReadGfxCommandValue<UInt32>(stream) != 0; }

// Space for size bytes right at the write position (no alignment): the parameter buffers of
// SetShaders lie back to back; the next field aligns again.
inline void* ReserveGfxCommandBytes(CommandStreamBuffer& stream, size_t size)
{
    return stream.GetWriteDataPointer(size, 1);
}
inline const void* ReadGfxCommandBytes(CommandStreamBuffer& stream, size_t size)
{
    return stream.GetReadDataPointer(size, 1);
}

// True when a payload of size bytes travels as streamed chunks: above half the stream's buffer
// and written straight to the reader (not into a recording, not played back from one).
inline bool IsGfxPayloadStreamed(const CommandStreamBuffer& stream, size_t size, bool recordedStream)
{
    return !recordedStream && size > stream.GetBufferSize() / 2;
}
// Writer side of the data block rule.
void WriteGfxDataBlock(CommandStreamBuffer& stream, const void* data, size_t size, bool recording);
// Reader side: the payload bytes, in the stream or in scratch (grown as needed); null for size 0.
// scratch and scratchSize belong to the reader and are reused between calls (label DynamicArray).
const UInt8* ReadGfxDataBlock(CommandStreamBuffer& stream, size_t size, bool playingRecordedList, UInt8*& scratch,
                              size_t& scratchSize);

// Fixed blocks --------------------------------------------------------------------------------
struct GfxCmdClearBlock
{
    UInt32 clearFlags;
    float color[4];
    float depth;
    SInt32 stencil;
};
struct GfxCmdMatrixBlock
{
    float m[16];
};
struct GfxCmdVectorBlock
{
    float v[4];
};
struct GfxCmdMaterialBlock
{
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emissive[4];
    float shininess;
};
struct GfxCmdRectBlock
{
    SInt32 x, y, width, height;
};
struct GfxCmdNormalizationBackfaceBlock
{
    SInt32 mode;
    UInt8 backface;
    UInt8 padding[3];
};
struct GfxCmdFixedFunctionLightingBlock
{
    UInt8 on;
    UInt8 separateSpecular;
    UInt8 padding[2];
    SInt32 colorMaterial;
};
struct GfxCmdSetTextureBlock
{
    SInt32 shaderType, unit, samplerUnit;
    UInt32 texture;
    SInt32 dimension;
    float bias;
};
struct GfxCmdSetTextureParamsBlock
{
    UInt32 texture;
    SInt32 dimension, filter, wrap, anisoLevel;
    UInt8 hasMipMap;
    UInt8 padding[3];
    SInt32 colorSpace;
};
struct GfxCmdSetTextureTransformBlock
{
    SInt32 unit, dimension, texGen;
    UInt8 identity;
    UInt8 padding[3];
    float matrix[16];
};
struct GfxCmdUploadTexture2DBlock
{
    UInt32 texture;
    SInt32 dimension, dataSize, width, height, format, mipCount;
    UInt32 uploadFlags;
    SInt32 skipMipLevels, usageMode, colorSpace;
};
struct GfxCmdUploadTextureSubData2DBlock
{
    UInt32 texture;
    SInt32 dataSize, mipLevel, x, y, width, height, format, colorSpace;
};
struct GfxCmdUploadTextureCubeBlock
{
    UInt32 texture;
    SInt32 dataSize, faceDataSize, size, format, mipCount;
    UInt32 uploadFlags;
    SInt32 colorSpace;
};
struct GfxCmdUploadTexture3DBlock
{
    UInt32 texture;
    SInt32 dataSize, width, height, depth, format, mipCount;
    UInt32 uploadFlags;
};
struct GfxCmdVec3Block
{
    float x, y, z;
};
struct GfxCmdColorBlock
{
    float r, g, b, a;
};
struct GfxCmdTexCoordBlock
{
    SInt32 unit;
    float x, y, z;
};
struct GfxCmdReadRectBlock
{
    SInt32 left, bottom, width, height;
};
struct GfxCmdPresentBlock
{
    UInt32 signal;
    SInt32 presentNumber;
};
struct GfxCmdThreeWordBlock
{
    UInt32 a, b, c;
};
struct GfxCmdFourWordBlock
{
    UInt32 a, b, c, d;
};

// Render surfaces: the creation arguments of 10055 and 10056, and the targets of 10059/10060.
struct GfxCmdCreateColorSurfaceBlock
{
    UInt32 textureID;
    SInt32 width, height, depth, dimension, format;
    UInt32 createFlags;
};
struct GfxCmdCreateDepthSurfaceBlock
{
    UInt32 textureID;
    SInt32 width, height, dimension, depthFormat;
    UInt32 createFlags;
};
struct GfxCmdSetRenderTargetsBlock
{
    RenderSurfaceBase* colorSurfaces[4];  // client surfaces
    RenderSurfaceBase* depthSurface;
    SInt32 count;
    SInt32 cubeFace;
};
struct GfxCmdSurfaceRectBlock
{
    SInt32 x, y, width, height;
};

// Buffers: the draw records of 10097 and 10098 and the chunk header of 10110.
struct GfxCmdDrawVBOBlock
{
    VBOHandleCell* cell;
    ShaderChannelBindings channels;
    UInt32 firstIndexByte, indexCount;
    SInt32 topology;
    UInt32 firstVertex, vertexCount;
};
struct GfxCmdDrawCustomIndexedBlock
{
    VBOHandleCell* cell;
    ShaderChannelBindings channels;
    UInt32 indexCount;
    SInt32 topology;
    UInt32 vertexRangeBegin, vertexRangeEnd, drawVertexCount;
};
struct GfxCmdReleaseChunkBlock
{
    UInt32 channelMask, stride, vertexCount, indexCount;
    SInt32 renderMode;
};

// SetShaders: the programs with the parameter lists their values were prepared for (the real
// device binds both), and the byte size of each stage's values that follow the header.
struct GfxCmdSetShadersHeader
{
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParamList* params[kShaderTypeCount];
    SInt32 bufferSizes[kShaderTypeCount];
};
// Texture combiners: per stage the prepared 80-byte texture environment (a 16-byte texture
// record, then the 64-byte texture matrix), then per stage the constant colour.
enum { kGfxTexEnvRecordBytes = 80, kGfxTexEnvColorBytes = 16 };
// SetMaterialProperties: the property records, then the values, each one reservation; larger
// blocks are handed to the real device under an ownership hand-over instead.
enum { kGfxMaxMaterialPropertyBytes = 64 * 1024 };
