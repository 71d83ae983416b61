#pragma once
// The Direct3D 11 recording layer's process-wide state: what tests configure (the levels the
// hardware has, the adapter, multisample answers, scripted results of creations and queries) and
// what it recorded (every call with its arguments, live objects, module loads, misuse). The
// module entry of "d3d11.dll" is installed only by tests; the player's module map lists the name
// as absent.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include "Platform/D3D11/D3D11Interfaces.h"

struct ModuleMapEntry;

struct D3D11MultisampleAnswer
{
    DXGI_FORMAT format;
    UINT sampleCount;
    UINT qualityLevels;
};

// A recorded call: its name and integer arguments (pointers as their values).
struct D3D11Call
{
    std::string name;
    std::vector<int64_t> args;
    // Set when the call made an object: its address is then the last argument, so that logs tell
    // a new object from an old one whose address it reuses.
    bool made = false;
    // The arguments without the made object's address.
    std::vector<int64_t> Described() const
    {
        return made ? std::vector<int64_t>(args.begin(), args.end() - 1) : args;
    }
};

struct D3D11Layer
{
    // Configuration --------------------------------------------------------------------
    // The levels the hardware supports: D3D11CreateDevice grants the first requested level
    // among them and fails with DXGI_ERROR_UNSUPPORTED when there is none.
    std::vector<D3D_FEATURE_LEVEL> hardwareLevels = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                     D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,
                                                     D3D_FEATURE_LEVEL_9_2, D3D_FEATURE_LEVEL_9_1};
    HRESULT createDeviceResult = S_OK;  // answered instead of creating when not S_OK
    DXGI_ADAPTER_DESC adapter = {};
    std::vector<D3D11MultisampleAnswer> multisamples;  // sample counts not listed have 0 levels
    HRESULT multisampleResult = S_OK;
    HRESULT timestampQueryResult = S_OK, disjointQueryResult = S_OK;
    int queryBusyAnswers = 0;  // GetData answers S_FALSE this many times after each End
    // The GPU's time-stamp counter: a TIMESTAMP query's End takes its value (tests advance it); a
    // TIMESTAMP_DISJOINT query answers the frequency and the disjoint flag.
    uint64_t gpuTimestamp = 0;
    uint64_t timestampFrequency = 1000000;
    bool disjoint = false;
    // Consumed one per call; S_OK once empty.
    std::deque<HRESULT> createBufferResults, createTextureResults, createStateResults, createSwapChainResults;
    std::deque<HRESULT> queryDataResults;  // consumed per GetData of a ready query before it answers
    std::deque<HRESULT> createShaderResults;  // shaders and input layouts, before their checks

    // Records -------------------------------------------------------------------------
    std::vector<D3D11Call> calls;
    std::vector<D3D11DrawRecord> draws;  // every draw, with what it fetched
    std::vector<D3D11DispatchRecord> dispatches;  // every dispatch, with what was bound
    int liveObjects = 0;  // device children and DXGI objects
    int moduleLoads = 0;  // loads of the test module not yet freed
    std::vector<D3D_FEATURE_LEVEL> requestedLevels;  // the list of the last D3D11CreateDevice
    ID3D11Device* device = nullptr;                  // the device last created and not yet destroyed
    IDXGISwapChain* swapChain = nullptr;             // the swap chain last created and not yet released
    // Misuse a driver would not catch but a test must (maps, copies and updates the resource
    // cannot take, buffers resized while referenced). Tests expect it empty.
    std::vector<std::string> errors;
    void RecordError(std::string text) { errors.push_back(std::move(text)); }
    // While recordReleases is set, every Release of a device child with its debug name, in order
    // (release-order checks; the context's own unbinding releases are among them).
    bool recordReleases = false;
    std::vector<std::pair<const void*, std::string>> releases;

    D3D11Call& Record(const char* name, std::initializer_list<int64_t> args = {});
    // Adds the object that recorded call callIndex made as its last argument.
    void RecordMade(size_t callIndex, const void* object);
    std::vector<D3D11Call> CallsNamed(const char* name) const;
    int CountCalls(const char* name) const;
    // The names of every recorded call, joined by one space (order checks).
    std::string CallNames() const;
};

// Holds a reference on what is bound and lets go of what it replaces (the context's slots).
template <typename T>
void D3D11LayerHold(T*& slot, T* object)
{
    if (object != nullptr)
        object->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = object;
}

// The byte DISCARD maps leave until written.
const uint8_t kD3D11UndefinedByte = 0xCD;

// Bytes of one element of a format (a pixel, or a 4 x 4 block of a block format); 0 when the
// layer does not know the format.
UINT D3D11LayerElementBytes(DXGI_FORMAT format);
bool D3D11LayerIsBlockFormat(DXGI_FORMAT format);
// The typeless format a format belongs to (itself for a typeless one; UNKNOWN when it has none).
DXGI_FORMAT D3D11LayerTypelessFamily(DXGI_FORMAT format);
// Whether a view of that format may be made on a resource of the other: any member of a typeless
// resource's family; else the resource's own format or its sRGB or linear twin.
bool D3D11LayerViewFormatFits(DXGI_FORMAT resourceFormat, DXGI_FORMAT viewFormat);

// The swap chain's own reads for tests.
struct D3D11SwapChainState
{
    DXGI_SWAP_CHAIN_DESC desc;
    BOOL fullscreen;
    int presents;
};
// The state of a swap chain the layer made.
const D3D11SwapChainState& GetD3D11SwapChainState(IDXGISwapChain* swapChain);

D3D11Layer& GetD3D11Layer();
// Back to the initial configuration with empty records (tests, before and after use).
void ResetD3D11Layer();

// The module entry that serves "d3d11.dll", counting loads in moduleLoads; withCreate false
// leaves out "D3D11CreateDevice".
ModuleMapEntry MakeD3D11ModuleEntry(bool withCreate = true);
