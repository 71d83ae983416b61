// The Direct3D 11 layer: its state and records, the "d3d11.dll" module, the device with its
// creations, and the DXGI device, adapter, factory and swap chain behind it. Resources and the
// context are in D3D11LayerContext.cpp.
#include "Platform/D3D11/D3D11Layer.h"
#include <cstring>
#include "Platform/Win32/Modules.h"

namespace
{
// The single state that all the code below shares. Tests set its configuration before the calls
// under test, each fake object reads its answers from it and writes its calls, errors and counts
// back, and GetD3D11Layer hands it out by reference. Nothing here takes a lock, so calls from
// several threads at once would race on it.
D3D11Layer s_D3D11Layer;

// Compares all 16 bytes; a GUID has no padding, so equal bytes mean equal ids.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Takes the next scripted result off the queue. An S_OK entry is used up like any other, so a
// queue of S_OK, E_FAIL lets the first creation through, fails the second and lets the third
// through because the queue is then empty.
HRESULT NextResult(std::deque<HRESULT>& results)
{
    if (results.empty())
        return S_OK;
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

// Pointers are logged as plain numbers, so an entry neither holds a reference nor proves that the
// object still exists.
int64_t Arg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }

// DXGI objects count among the layer's live objects like device children.
struct D3D11LayerCounted
{
    D3D11LayerCounted() { ++s_D3D11Layer.liveObjects; }
    ~D3D11LayerCounted() { --s_D3D11Layer.liveObjects; }
    // The creator owns this first reference; the Release that brings the count to 0 deletes the
    // object, which also lowers liveObjects.
    UINT references = 1;
};

class D3D11LayerSwapChain : public IDXGISwapChain, D3D11LayerCounted
{
public:
    // The fullscreen flag starts as the inverse of Windowed. m_State must be complete before
    // MakeBuffer runs, because the buffer's size and format are read from it.
    D3D11LayerSwapChain(const DXGI_SWAP_CHAIN_DESC& desc) : m_State{desc, desc.Windowed ? FALSE : TRUE, 0}
    {
        MakeBuffer();
    }
    // Only buffer 0 exists, whatever BufferCount the description asked for, and only as a 2D
    // texture.
    HRESULT GetBuffer(UINT index, const GUID& interfaceId, void** buffer) override
    {
        s_D3D11Layer.Record("GetBuffer", {int64_t(index)});
        *buffer = nullptr;
        if (index != 0 || !SameGuid(interfaceId, IID_ID3D11Texture2D))
            return E_INVALIDARG;
        // This reference belongs to the caller. Until it is released, ResizeBuffers refuses to
        // work.
        m_Buffer->AddRef();
        *buffer = m_Buffer;
        return S_OK;
    }
    // Only logs the requested mode; the stored description and the back buffer keep their size
    // until ResizeBuffers is called.
    HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) override
    {
        s_D3D11Layer.Record("ResizeTarget", {int64_t(mode->Width), int64_t(mode->Height),
                                             int64_t(mode->RefreshRate.Numerator),
                                             int64_t(mode->RefreshRate.Denominator), int64_t(mode->Format)});
        return S_OK;
    }
    HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override
    {
        s_D3D11Layer.Record("ResizeBuffers", {int64_t(count), int64_t(width), int64_t(height), int64_t(format),
                                              int64_t(flags)});
        // Views or other holders of the buffer must be gone first.
        if (m_Buffer->References() > 1)
        {
            // One reference is the swap chain's own, so a count of 2 already means an outside
            // holder. Returning here, before anything is changed, leaves the old buffer and
            // description in force.
            s_D3D11Layer.RecordError("ResizeBuffers while the back buffer is referenced");
            return DXGI_ERROR_INVALID_CALL;
        }
        // The old buffer has to be released before MakeBuffer overwrites m_Buffer, or its last
        // reference would be lost and liveObjects would never come down.
        m_Buffer->Release();
        m_State.desc.BufferDesc.Width = width;
        m_State.desc.BufferDesc.Height = height;
        // DXGI_FORMAT_UNKNOWN means keep the present format, as in DXGI itself.
        if (format != DXGI_FORMAT_UNKNOWN)
            m_State.desc.BufferDesc.Format = format;
        m_State.desc.Flags = flags;
        MakeBuffer();
        return S_OK;
    }
    HRESULT SetFullscreenState(BOOL fullscreen, void*) override
    {
        s_D3D11Layer.Record("SetFullscreenState", {int64_t(fullscreen)});
        m_State.fullscreen = fullscreen;
        return S_OK;
    }
    HRESULT Present(UINT syncInterval, UINT flags) override
    {
        s_D3D11Layer.Record("Present", {int64_t(syncInterval), int64_t(flags)});
        ++m_State.presents;
        return S_OK;
    }
    void Release() override
    {
        if (--references != 0)
            return;
        // The record is cleared only if it still names this swap chain: when a newer one has been
        // made since, releasing the older one must not wipe the newer entry.
        if (s_D3D11Layer.swapChain == this)
            s_D3D11Layer.swapChain = nullptr;
        // Drops the swap chain's own reference only; a buffer that a caller still holds outlives
        // the swap chain.
        m_Buffer->Release();
        delete this;
    }
    const D3D11SwapChainState& State() const { return m_State; }

private:
    // Builds the back buffer from the stored description, so callers update m_State first. It
    // overwrites m_Buffer without releasing it.
    void MakeBuffer()
    {
        const DXGI_MODE_DESC& mode = m_State.desc.BufferDesc;
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = mode.Width;
        desc.Height = mode.Height;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = mode.Format;
        desc.SampleDesc = m_State.desc.SampleDesc;
        desc.Usage = D3D11_USAGE_DEFAULT;
        // The buffer can always be a render target; shader resource views of it succeed only if
        // the swap chain was described with DXGI_USAGE_SHADER_INPUT, since view creation tests
        // these flags.
        desc.BindFlags = D3D11_BIND_RENDER_TARGET |
                         ((m_State.desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) != 0 ? D3D11_BIND_SHADER_RESOURCE : 0u);
        m_Buffer = new ID3D11Texture2D(desc);
    }
    D3D11SwapChainState m_State;
    ID3D11Texture2D* m_Buffer = nullptr;
};

class D3D11LayerFactory : public IDXGIFactory, D3D11LayerCounted
{
public:
    // Defined after D3D11LayerAdapter, because it needs the complete class to create one.
    HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) override;
    HRESULT CreateSwapChain(void* device, const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain) override
    {
        s_D3D11Layer.Record("CreateSwapChain", {Arg(device), int64_t(desc->BufferDesc.Width),
                                                int64_t(desc->BufferDesc.Height), int64_t(desc->BufferDesc.Format),
                                                int64_t(desc->SampleDesc.Count), int64_t(desc->BufferUsage)});
        *swapChain = nullptr;
        // The scripted result comes before the argument checks, so even a call with bad arguments
        // uses up one entry.
        const HRESULT result = NextResult(s_D3D11Layer.createSwapChainResults);
        if (result != S_OK)
            return result;
        // The device must be the one the layer last created and still has on record; an older
        // device, or one made before ResetD3D11Layer, is turned down with E_INVALIDARG.
        if (device == nullptr || device != s_D3D11Layer.device || desc->BufferCount == 0)
            return E_INVALIDARG;
        *swapChain = new D3D11LayerSwapChain(*desc);
        // A plain pointer without a reference; the swap chain's last Release sets it back to null.
        s_D3D11Layer.swapChain = *swapChain;
        return S_OK;
    }
    HRESULT MakeWindowAssociation(HWND window, UINT flags) override
    {
        s_D3D11Layer.Record("MakeWindowAssociation", {Arg(window), int64_t(flags)});
        return S_OK;
    }
    void AddRef() { ++references; }
    void Release() override
    {
        if (--references == 0)
            delete this;
    }
};

// Each adapter holds one reference on the factory that made it.
class D3D11LayerAdapter : public IDXGIAdapter, D3D11LayerCounted
{
public:
    explicit D3D11LayerAdapter(D3D11LayerFactory* factory) : m_Factory(factory) { m_Factory->AddRef(); }
    // The adapter reports no outputs, so a loop over them ends at the first call.
    HRESULT EnumOutputs(UINT, IDXGIOutput** output) override
    {
        *output = nullptr;
        return DXGI_ERROR_NOT_FOUND;
    }
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override
    {
        *desc = s_D3D11Layer.adapter;
        return S_OK;
    }
    HRESULT GetParent(const GUID& interfaceId, void** parent) override
    {
        *parent = nullptr;
        if (!SameGuid(interfaceId, IID_IDXGIFactory))
            return E_NOINTERFACE;
        // The caller gets a reference of its own, so the factory may outlive this adapter.
        m_Factory->AddRef();
        *parent = static_cast<IDXGIFactory*>(m_Factory);
        // The cast above matters: the factory class has two bases, and a caller reading the void
        // pointer as IDXGIFactory needs exactly the address of that base.
        return S_OK;
    }
    void Release() override
    {
        if (--references != 0)
            return;
        // Must come before the delete, since m_Factory is a member. If nobody took the factory
        // through GetParent, this is its last reference and it goes too.
        m_Factory->Release();
        delete this;
    }

private:
    D3D11LayerFactory* m_Factory;
};

// Index 0 makes a new adapter on each call, so two calls give two separate objects. Any other
// index answers DXGI_ERROR_NOT_FOUND, the usual end of an enumeration loop.
HRESULT D3D11LayerFactory::EnumAdapters(UINT index, IDXGIAdapter** adapter)
{
    *adapter = nullptr;
    if (index != 0)
        return DXGI_ERROR_NOT_FOUND;
    *adapter = new D3D11LayerAdapter(this);
    return S_OK;
}

class D3D11LayerDXGIDevice : public IDXGIDevice, D3D11LayerCounted
{
public:
    HRESULT GetAdapter(IDXGIAdapter** adapter) override
    {
        // The factory starts with one reference, the new adapter adds a second, and the Release
        // below takes the first away. The adapter is left as sole owner, and releasing it frees
        // both.
        D3D11LayerFactory* factory = new D3D11LayerFactory;
        const HRESULT result = factory->EnumAdapters(0, adapter);
        factory->Release();
        return result;
    }
    void Release() override
    {
        if (--references == 0)
            delete this;
    }
};

// Stands in for D3D11CreateDevice and is reached through the module's export table, so its
// parameters must match how callers cast that export. The call and the requested levels are
// recorded and the outputs nulled before anything can fail, so a failed attempt can be inspected
// as well.
HRESULT LayerCreateDevice(IDXGIAdapter* adapter, UINT driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion, ID3D11Device** device,
                          D3D_FEATURE_LEVEL* grantedLevel, ID3D11DeviceContext** context)
{
    D3D11Layer& layer = s_D3D11Layer;
    layer.Record("D3D11CreateDevice", {Arg(adapter), int64_t(driverType), Arg(software), int64_t(flags),
                                       int64_t(levelCount), int64_t(sdkVersion)});
    // A null list is stored as empty, whatever levelCount says. No level can then be granted, and
    // the call ends in DXGI_ERROR_UNSUPPORTED.
    layer.requestedLevels.assign(levels, levels + (levels != nullptr ? levelCount : 0));
    if (device != nullptr)
        *device = nullptr;
    if (context != nullptr)
        *context = nullptr;
    if (layer.createDeviceResult != S_OK)
        return layer.createDeviceResult;
    D3D_FEATURE_LEVEL granted = 0;
    // The caller's order decides, not the hardware's. With hardware levels 10_0 and 9_3, a request
    // for 11_0, 9_3, 10_0 is granted 9_3, because it is the first requested level that is present.
    // 0 marks that nothing has been found yet.
    for (D3D_FEATURE_LEVEL requested : layer.requestedLevels)
    {
        for (D3D_FEATURE_LEVEL supported : layer.hardwareLevels)
            if (requested == supported)
                granted = requested;
        if (granted != 0)
            break;
    }
    if (granted == 0)
        return DXGI_ERROR_UNSUPPORTED;
    if (grantedLevel != nullptr)
        *grantedLevel = granted;
    ID3D11DeviceContext* immediate = new ID3D11DeviceContext();
    // The device takes over the context's first reference and gives it back in its destructor.
    ID3D11Device* made = new ID3D11Device(granted, immediate);
    layer.device = made;
    if (context != nullptr)
    {
        // A second reference for the caller, who may therefore keep the context after the device
        // is gone.
        immediate->AddRef();
        *context = immediate;
    }
    // Without a place to return it, the device is released at once, and its destructor clears
    // layer.device again. A call that passes neither output therefore works as a mere probe for
    // the granted level.
    if (device != nullptr)
        *device = made;
    else
        made->Release();
    return S_OK;
}

// Counts up on each load, with CloseD3D11Module as its counterpart; a balance of 0 shows that
// every load was freed.
bool OpenD3D11Module()
{
    ++s_D3D11Layer.moduleLoads;
    return true;
}
void CloseD3D11Module() { --s_D3D11Layer.moduleLoads; }

// The layer's own version entry keeps a module without "D3D11CreateDevice" present.
int LayerVersion() { return 1; }

// The creation entry must stay first, because MakeD3D11ModuleEntry leaves it out by starting one
// element later.
const ModuleExport kD3D11Exports[] = {{"D3D11CreateDevice", reinterpret_cast<FARPROC>(&LayerCreateDevice)},
                                      {"D3D11LayerVersion", reinterpret_cast<FARPROC>(&LayerVersion)}};
}  // namespace

D3D11Layer& GetD3D11Layer() { return s_D3D11Layer; }

void ResetD3D11Layer()
{
    // Both counters are carried over the reset, since they describe things that still exist. With
    // 3 objects alive, a count restarted at 0 would fall to -3 as they are destroyed; a module
    // still loaded would do the same to moduleLoads.
    const int live = s_D3D11Layer.liveObjects, loads = s_D3D11Layer.moduleLoads;
    // Also forgets the current device and swap chain, though not the objects themselves: they stay
    // alive and are still their holders' to release.
    s_D3D11Layer = D3D11Layer();
    // Objects still alive keep counting themselves out.
    s_D3D11Layer.liveObjects = live;
    s_D3D11Layer.moduleLoads = loads;
}

ModuleMapEntry MakeD3D11ModuleEntry(bool withCreate)
{
    // Without the creation entry the table has one export left, so the module loads but looking up
    // D3D11CreateDevice finds nothing.
    return {"d3d11.dll", nullptr, withCreate ? kD3D11Exports : kD3D11Exports + 1, withCreate ? 2u : 1u,
            &OpenD3D11Module, &CloseD3D11Module};
}

// The returned reference is good only until the next Record, because growing the vector may move
// its elements. Code that adds to an entry later keeps the index instead.
D3D11Call& D3D11Layer::Record(const char* name, std::initializer_list<int64_t> args)
{
    calls.push_back({name, std::vector<int64_t>(args)});
    return calls.back();
}

// callIndex must come from the same call and no reset may lie between, or the address would land
// on another entry. Described relies on the address being the last argument.
void D3D11Layer::RecordMade(size_t callIndex, const void* object)
{
    D3D11Call& call = calls[callIndex];
    call.args.push_back(int64_t(reinterpret_cast<intptr_t>(object)));
    call.made = true;
}

// Returns copies in call order, which stay valid when further calls are recorded.
std::vector<D3D11Call> D3D11Layer::CallsNamed(const char* name) const
{
    std::vector<D3D11Call> found;
    for (const D3D11Call& call : calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

int D3D11Layer::CountCalls(const char* name) const { return int(CallsNamed(name).size()); }

// A space goes in front of every name but the first: CreateBuffer followed by Dispatch gives
// "CreateBuffer Dispatch", and no calls give an empty string.
std::string D3D11Layer::CallNames() const
{
    std::string names;
    for (const D3D11Call& call : calls)
    {
        if (!names.empty())
            names += ' ';
        names += call.name;
    }
    return names;
}

const D3D11SwapChainState& GetD3D11SwapChainState(IDXGISwapChain* swapChain)
{
    // The cast is unchecked, so the pointer must come from this layer's CreateSwapChain. The
    // reference is good only as long as that swap chain lives.
    return static_cast<D3D11LayerSwapChain*>(swapChain)->State();
}

// Device children ------------------------------------------------------------------------------

ID3D11DeviceChild::ID3D11DeviceChild() { ++s_D3D11Layer.liveObjects; }
ID3D11DeviceChild::~ID3D11DeviceChild() { --s_D3D11Layer.liveObjects; }
UINT ID3D11DeviceChild::AddRef() { return ++m_References; }

UINT ID3D11DeviceChild::Release()
{
    // Logged before the count drops, while the name can still be read, and on every Release, not
    // just the last. The stored address only identifies the object and may be stale by the time
    // the log is read.
    if (s_D3D11Layer.recordReleases)
        s_D3D11Layer.releases.push_back({this, m_Name});
    // Kept in a local because the member is gone once the object has deleted itself.
    const UINT left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ID3D11DeviceChild::SetPrivateData(const GUID& key, UINT size, const void* data)
{
    // The debug name is the only private data accepted. Null data is allowed only with size 0,
    // which clears the name.
    if (!SameGuid(key, WKPDID_D3DDebugObjectName) || (data == nullptr && size != 0))
        return E_INVALIDARG;
    // The size sets the length, so the name needs no terminating zero, and one counted in the size
    // would become part of the name.
    m_Name.assign(static_cast<const char*>(data), size);
    return S_OK;
}

// The device -----------------------------------------------------------------------------------

ID3D11Device::ID3D11Device(D3D_FEATURE_LEVEL level, ID3D11DeviceContext* context) : m_Level(level), m_Context(context)
{
}

ID3D11Device::~ID3D11Device()
{
    // With two devices alive the record names the newer one, and destroying the older must leave
    // it alone.
    if (s_D3D11Layer.device == this)
        s_D3D11Layer.device = nullptr;
    m_Context->Release();
}

void ID3D11Device::GetImmediateContext(ID3D11DeviceContext** context)
{
    m_Context->AddRef();
    *context = m_Context;
}

HRESULT ID3D11Device::QueryInterface(const GUID& interfaceId, void** object)
{
    *object = nullptr;
    // The DXGI device is a new object with its own count. It holds no reference on this device, so
    // it neither keeps it alive nor needs it to be.
    if (!SameGuid(interfaceId, IID_IDXGIDevice))
        return E_NOINTERFACE;
    *object = static_cast<IDXGIDevice*>(new D3D11LayerDXGIDevice);
    return S_OK;
}

HRESULT ID3D11Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                   ID3D11Buffer** buffer)
{
    // Recorded before the checks, so failed creations are in the log too; they can be told apart
    // because made stays false.
    s_D3D11Layer.Record("CreateBuffer", {int64_t(desc->ByteWidth), int64_t(desc->Usage), int64_t(desc->BindFlags),
                                         int64_t(desc->CPUAccessFlags)});
    const size_t callIndex = s_D3D11Layer.calls.size() - 1;
    *buffer = nullptr;
    const HRESULT result = NextResult(s_D3D11Layer.createBufferResults);
    if (result != S_OK)
        return result;
    // An immutable buffer can't be filled later, so it needs its data now. Constant buffers must
    // be a multiple of 16 bytes: 32 passes, 20 is refused.
    if (desc->ByteWidth == 0 || (desc->Usage == D3D11_USAGE_IMMUTABLE && data == nullptr) ||
        ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) != 0 && desc->ByteWidth % 16 != 0))
        return E_INVALIDARG;
    *buffer = new ID3D11Buffer(*desc);
    if (data != nullptr && data->pSysMem != nullptr)
        std::memcpy((*buffer)->Bytes(0)->data(), data->pSysMem, desc->ByteWidth);
    s_D3D11Layer.RecordMade(callIndex, *buffer);
    return S_OK;
}

HRESULT ID3D11Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                      ID3D11Texture2D** texture)
{
    s_D3D11Layer.Record("CreateTexture2D", {int64_t(desc->Width), int64_t(desc->Height), int64_t(desc->MipLevels),
                                            int64_t(desc->ArraySize), int64_t(desc->Format),
                                            int64_t(desc->SampleDesc.Count), int64_t(desc->Usage),
                                            int64_t(desc->BindFlags)});
    const size_t callIndex = s_D3D11Layer.calls.size() - 1;
    *texture = nullptr;
    const HRESULT result = NextResult(s_D3D11Layer.createTextureResults);
    if (result != S_OK)
        return result;
    // An element size of 0 means the layer doesn't know the format, so it could not work out
    // pitches or storage for it.
    if (desc->Width == 0 || desc->Height == 0 || desc->ArraySize == 0 || desc->SampleDesc.Count == 0 ||
        D3D11LayerElementBytes(desc->Format) == 0 || (desc->Usage == D3D11_USAGE_IMMUTABLE && data == nullptr))
        return E_INVALIDARG;
    ID3D11Texture2D* made = new ID3D11Texture2D(*desc);
    if (data != nullptr)
        for (UINT sub = 0; sub < made->SubresourceCount(); ++sub)
        {
            // The caller's array needs one entry per subresource, in the texture's own subresource
            // order.
            const D3D11_SUBRESOURCE_DATA& level = data[sub];
            std::vector<uint8_t>& bytes = *made->Bytes(sub);
            const UINT pitch = made->RowPitch(sub);
            if (level.pSysMem == nullptr || level.SysMemPitch < pitch)
            {
                // The half-filled texture is given up here, while the output is still null and the
                // log entry still unmarked.
                made->Release();
                return E_INVALIDARG;
            }
            // Rows are copied one by one because the source may have padding. With a tight pitch
            // of 16 and a source pitch of 256, row 1 is read at byte 256 and stored at byte 16.
            for (UINT row = 0; row < made->RowCount(sub); ++row)
                std::memcpy(bytes.data() + size_t(row) * pitch,
                            static_cast<const uint8_t*>(level.pSysMem) + size_t(row) * level.SysMemPitch, pitch);
        }
    s_D3D11Layer.RecordMade(callIndex, made);
    *texture = made;
    return S_OK;
}

namespace
{
template <typename View, typename Desc>
HRESULT MakeD3D11View(const char* name, ID3D11Resource* resource, const Desc* desc, UINT bindFlag, View** view)
{
    // A missing description is logged as -1 for both values, which tells it apart from a
    // description with format 0.
    s_D3D11Layer.Record(name, {Arg(resource), desc != nullptr ? int64_t(desc->Format) : -1,
                               desc != nullptr ? int64_t(desc->ViewDimension) : -1});
    const size_t callIndex = s_D3D11Layer.calls.size() - 1;
    *view = nullptr;
    // The null test comes first because the other two use the resource. The bind flag must have
    // been given when the resource was created, and a described format must suit the resource's.
    if (resource == nullptr || (resource->BindFlags() & bindFlag) == 0 ||
        (desc != nullptr && !D3D11LayerViewFormatFits(resource->Format(), desc->Format)))
        return E_INVALIDARG;
    // Without a description the view takes the resource's format, and the other fields, the
    // dimension among them, stay zero.
    Desc viewDesc = {};
    if (desc != nullptr)
        viewDesc = *desc;
    else
        viewDesc.Format = resource->Format();
    *view = new View(resource, viewDesc);
    s_D3D11Layer.RecordMade(callIndex, *view);
    return S_OK;
}

template <typename State, typename Desc>
HRESULT MakeD3D11State(const char* name, const Desc* desc, State** state)
{
    s_D3D11Layer.Record(name);
    const size_t callIndex = s_D3D11Layer.calls.size() - 1;
    *state = nullptr;
    // Blend, depth-stencil and rasterizer states draw from this one queue, so a script has to
    // follow the order in which the code under test creates them, whatever their kind.
    const HRESULT result = NextResult(s_D3D11Layer.createStateResults);
    if (result != S_OK)
        return result;
    *state = new State(*desc);
    s_D3D11Layer.RecordMade(callIndex, *state);
    return S_OK;
}
}  // namespace

HRESULT ID3D11Device::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                             ID3D11RenderTargetView** view)
{
    return MakeD3D11View("CreateRenderTargetView", resource, desc, D3D11_BIND_RENDER_TARGET, view);
}

HRESULT ID3D11Device::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                               ID3D11ShaderResourceView** view)
{
    return MakeD3D11View("CreateShaderResourceView", resource, desc, D3D11_BIND_SHADER_RESOURCE, view);
}

HRESULT ID3D11Device::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                             ID3D11DepthStencilView** view)
{
    return MakeD3D11View("CreateDepthStencilView", resource, desc, D3D11_BIND_DEPTH_STENCIL, view);
}

HRESULT ID3D11Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state)
{
    return MakeD3D11State("CreateBlendState", desc, state);
}

HRESULT ID3D11Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state)
{
    return MakeD3D11State("CreateDepthStencilState", desc, state);
}

HRESULT ID3D11Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state)
{
    return MakeD3D11State("CreateRasterizerState", desc, state);
}

HRESULT ID3D11Device::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query)
{
    s_D3D11Layer.Record("CreateQuery", {int64_t(desc->Query)});
    const size_t callIndex = s_D3D11Layer.calls.size() - 1;
    *query = nullptr;
    // Unlike the queued results, these two answers are not used up: a failure set for timestamp
    // queries meets each of them until it is changed. Other kinds of query succeed.
    HRESULT result = S_OK;
    if (desc->Query == D3D11_QUERY_TIMESTAMP)
        result = s_D3D11Layer.timestampQueryResult;
    else if (desc->Query == D3D11_QUERY_TIMESTAMP_DISJOINT)
        result = s_D3D11Layer.disjointQueryResult;
    if (result != S_OK)
        return result;
    *query = new ID3D11Query(*desc);
    s_D3D11Layer.RecordMade(callIndex, *query);
    return S_OK;
}

HRESULT ID3D11Device::CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* levels)
{
    s_D3D11Layer.Record("CheckMultisampleQualityLevels", {int64_t(format), int64_t(sampleCount)});
    *levels = 0;
    if (s_D3D11Layer.multisampleResult != S_OK)
        return s_D3D11Layer.multisampleResult;
    // An unlisted pair of format and count keeps 0 levels and still returns S_OK, which is how
    // Direct3D reports an unsupported count. If a pair is listed twice, the later entry wins.
    for (const D3D11MultisampleAnswer& answer : s_D3D11Layer.multisamples)
        if (answer.format == format && answer.sampleCount == sampleCount)
            *levels = answer.qualityLevels;
    return S_OK;
}
