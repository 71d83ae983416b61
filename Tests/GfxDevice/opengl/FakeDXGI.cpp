/*
 * Serves DXGI queries from the adapter list of one FakeDXGI object instead of a real system
 * library. The constructor publishes that object in s_Fake and installs a module map; a caller
 * then gets CreateDXGIFactory from it and walks from factory to adapter to output by index until
 * an index runs out. Each interface raises the live count when built and lowers it in Release, so
 * a test can spot one that was never released. The FakeDXGI must outlive the interfaces, since
 * Release still writes to it.
 */
#include "Tests/GfxDevice/opengl/FakeDXGI.h"
#include <cstring>
#include "Platform/Win32/Modules.h"

namespace
{
FakeDXGI* s_Fake = nullptr;

class Output : public IDXGIOutput
{
public:
    explicit Output(HMONITOR monitor) : m_Monitor(monitor) { ++s_Fake->live; }
    HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) override
    {
        memset(desc, 0, sizeof(*desc));
        desc->Monitor = m_Monitor;
        return S_OK;
    }
    void Release() override
    {
        --s_Fake->live;
        delete this;
    }

private:
    HMONITOR m_Monitor;
};

class Adapter : public IDXGIAdapter
{
public:
    explicit Adapter(const FakeDXGI::Adapter& adapter) : m_Adapter(adapter) { ++s_Fake->live; }
    HRESULT EnumOutputs(UINT index, IDXGIOutput** output) override
    {
        // Running past the end is how enumeration stops: with two monitors, index 2 gives
        // DXGI_ERROR_NOT_FOUND and output stays unwritten.
        if (index >= m_Adapter.monitors.size())
            return DXGI_ERROR_NOT_FOUND;
        *output = new Output(m_Adapter.monitors[index]);
        return S_OK;
    }
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override
    {
        if (!m_Adapter.describes)
            return E_FAIL;
        memset(desc, 0, sizeof(*desc));
        desc->DedicatedVideoMemory = size_t(m_Adapter.dedicatedVideo);
        desc->DedicatedSystemMemory = size_t(m_Adapter.dedicatedSystem);
        desc->SharedSystemMemory = size_t(m_Adapter.sharedSystem);
        return S_OK;
    }
    void Release() override
    {
        --s_Fake->live;
        delete this;
    }

private:
    // Held by value, so the adapter stays usable if the test changes or reallocates the adapters
    // vector.
    FakeDXGI::Adapter m_Adapter;
};

class Factory : public IDXGIFactory
{
public:
    Factory() { ++s_Fake->live; }
    HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) override
    {
        if (index >= s_Fake->adapters.size())
            return DXGI_ERROR_NOT_FOUND;
        *adapter = new Adapter(s_Fake->adapters[index]);
        return S_OK;
    }
    void Release() override
    {
        --s_Fake->live;
        // There is no reference count: one Release frees the object.
        delete this;
    }
};

HRESULT CreateFactory(const GUID& interfaceId, void** factory)
{
    if (memcmp(&interfaceId, &IID_IDXGIFactory, sizeof(GUID)) != 0)
        return E_FAIL;
    *factory = static_cast<IDXGIFactory*>(new Factory);
    return S_OK;
}

bool CountLoad()
{
    ++s_Fake->libraryLoads;
    return true;
}

const ModuleExport kExports[] = {{"CreateDXGIFactory", reinterpret_cast<FARPROC>(&CreateFactory)}};
const ModuleMapEntry kModules[] = {{"dxgi.dll", nullptr, kExports, 1, &CountLoad, nullptr}};
}

FakeDXGI::FakeDXGI()
{
    s_Fake = this;
    SetModuleNameMap(kModules, 1);
}

const ModuleMapEntry& FakeDXGI::ModuleEntry() { return kModules[0]; }

FakeDXGI::~FakeDXGI()
{
    SetModuleNameMap(nullptr, 0);
    s_Fake = nullptr;
}
