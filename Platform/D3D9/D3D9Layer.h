#pragma once
// The recording layer's process-wide state: what tests configure (adapters, Check* answers,
// scripted results of device calls) and what it recorded (every call with its arguments, live
// objects, module loads). The module entry of "d3d9.dll" is installed only by tests; the
// player's module map lists the name as absent.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "Platform/D3D9/D3D9Interfaces.h"

struct ModuleMapEntry;

struct D3D9AdapterSetup
{
    D3DADAPTER_IDENTIFIER9 identifier = {};
    std::vector<D3DDISPLAYMODE> modes;  // EnumAdapterModes lists those of the asked format
    D3DDISPLAYMODE displayMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    HRESULT displayModeResult = S_OK;
    D3DCAPS9 caps = {};
    HRESULT capsResult = S_OK;
    HMONITOR monitor = nullptr;
};

// One accepted answer of a Check* call; D3DFMT_UNKNOWN and -1 match anything.
struct D3D9DeviceTypeAnswer
{
    D3DFORMAT adapterFormat, backBufferFormat;
    int windowed;
};
struct D3D9FormatAnswer
{
    DWORD usage;
    D3DRESOURCETYPE resourceType;
    D3DFORMAT format;
};
struct D3D9MultiSampleAnswer
{
    D3DFORMAT format;
    int windowed;
    D3DMULTISAMPLE_TYPE type;
};

// One declaration element of a recorded draw: the bytes it fetched, vertex after vertex in the
// order of D3D9DrawRecord::vertices.
struct D3D9FetchedElement
{
    BYTE usage, usageIndex, type;
    std::vector<uint8_t> bytes;
};

// A draw as the device would have run it: the vertex index of every corner in primitive order
// (base vertex added; strips as given, not unrolled), and what each element fetched for them.
struct D3D9DrawRecord
{
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    bool indexed = false;
    UINT primitiveCount = 0;
    std::vector<UINT> vertices;
    std::vector<D3D9FetchedElement> elements;
    std::vector<DWORD> renderStates;  // every render state at the draw, indexed by D3DRENDERSTATETYPE
    // With a vertex shader bound: its tokens, the 256 float and 16 integer constant registers at
    // the draw.
    std::vector<DWORD> vertexShader;
    std::vector<float> vertexConstants;
    std::vector<int> vertexConstantsI;
    // The bound pixel shader's tokens (empty without one) and the fixed-function state at the
    // draw: world, view and projection transforms, material, the eight lights and whether each
    // is enabled, and the texture-stage states of stages 0-7 (stage after stage).
    std::vector<DWORD> pixelShader;
    D3DMATRIX transforms[3] = {};
    D3DMATERIAL9 material = {};
    D3DLIGHT9 lights[8] = {};
    bool lightEnabled[8] = {};
    std::vector<DWORD> textureStageStates;
};

// A recorded call: its name and integer arguments (pointers as their values).
struct D3D9Call
{
    std::string name;
    std::vector<int64_t> args;
    // The address of the object the call made (0 when none), so that logs tell a new object from
    // an old one whose address it reuses.
    int64_t made = 0;
};

struct D3D9Layer
{
    // Configuration --------------------------------------------------------------------
    std::vector<D3D9AdapterSetup> adapters;
    bool createReturnsNull = false;                   // Direct3DCreate9 answers null
    DWORD supportedDeviceTypes = (1u << D3DDEVTYPE_HAL) | (1u << D3DDEVTYPE_REF);
    std::vector<D3D9DeviceTypeAnswer> deviceTypes;    // accepted by CheckDeviceType
    std::vector<D3D9FormatAnswer> formats;            // accepted by CheckDeviceFormat
    std::vector<D3DFORMAT> depthStencilMatches;       // depth formats CheckDepthStencilMatch accepts
    std::vector<D3D9MultiSampleAnswer> multiSamples;  // accepted by CheckDeviceMultiSampleType
    HRESULT createDeviceResult = S_OK;
    HRESULT createDepthStencilResult = S_OK;
    // Results of CreateTexture, CreateCubeTexture and CreateVolumeTexture, consumed one per call.
    std::deque<HRESULT> createTextureResults;
    // Consumed one per call; S_OK once empty.
    std::deque<HRESULT> resetResults, presentResults, cooperativeResults;
    HRESULT eventQueryResult = S_OK, timestampQueryResult = S_OK, timestampFreqQueryResult = S_OK;
    int queryBusyAnswers = 0;  // GetData answers S_FALSE this many times after each issue
    // The GPU's time-stamp counter: a TIMESTAMP query's Issue takes its value (tests advance it),
    // a TIMESTAMPFREQ query answers the frequency in ticks per second.
    uint64_t gpuTimestamp = 0;
    uint64_t timestampFrequency = 1000000;
    // Consumed one per GetData call of any query before it answers (S_OK once empty).
    std::deque<HRESULT> queryDataResults;
    // Results of resource creation, consumed one per call; S_OK once empty.
    std::deque<HRESULT> createVertexBufferResults, createIndexBufferResults, createDeclarationResults;
    // Results of CreateVertexShader and CreatePixelShader for streams that pass the checks.
    std::deque<HRESULT> createShaderResults;

    // Records -------------------------------------------------------------------------
    std::vector<D3D9Call> calls;
    int liveObjects = 0;
    int moduleLoads = 0;  // loads of the test module not yet freed
    IDirect3DDevice9* device = nullptr;  // the device last created and not yet destroyed
    std::vector<std::u16string> openMarkers;  // profiler markers begun and not ended
    std::vector<D3D9DrawRecord> draws;
    std::vector<D3D9BufferResource*> buffers;  // live vertex and index buffers
    // Misuse a driver would not catch but a test must: fetches past a buffer, locks outside a
    // buffer, no-overwrite locks over bytes drawn this frame. Tests expect it empty.
    std::vector<std::string> errors;
    void RecordError(std::string text) { errors.push_back(std::move(text)); }

    // Appends a call; returns it for more arguments.
    D3D9Call& Record(const char* name, std::initializer_list<int64_t> args = {});
    // Notes the object that recorded call callIndex made.
    void RecordMade(size_t callIndex, const void* object);
    // Calls of that name, in order.
    std::vector<D3D9Call> CallsNamed(const char* name) const;
    int CountCalls(const char* name) const;
    // The names of every recorded call, joined by one space (order checks).
    std::string CallNames() const;
};

// The byte new texture levels and DISCARD locks hold until written.
const uint8_t kD3D9UndefinedByte = 0xCD;

// Bytes per pixel of a surface format (4 for any format not listed as 2 or 1 bytes, 0 for "NULL").
int D3D9BytesPerPixel(D3DFORMAT format);
// The three DXT formats, stored as 4 x 4 blocks of 8 (DXT1) or 16 bytes.
bool D3D9IsBlockFormat(D3DFORMAT format);
int D3D9BlockBytes(D3DFORMAT format);
// Bytes of one row (one block row) of a level that wide; the number of rows (block rows).
size_t D3D9RowPitch(D3DFORMAT format, UINT width);
UINT D3D9RowCount(D3DFORMAT format, UINT height);
// Whether a depth format carries stencil bits.
bool D3D9FormatHasStencil(D3DFORMAT format);

// The layer's state; tests reset it before and after use.
D3D9Layer& GetD3D9Layer();
void ResetD3D9Layer();

// The module entry that serves "d3d9.dll" with the three exports, counting loads in moduleLoads.
// withCreate false leaves out "Direct3DCreate9" (the marker exports stay); otherwise withMarkers
// false leaves out the two marker exports.
ModuleMapEntry MakeD3D9ModuleEntry(bool withCreate = true, bool withMarkers = true);
