// The bodies of VornaEngine.WebCamTexture's internal calls: creation with the requested
// settings, the device records, playback and pixel reads of the current frame. Pixel reads of a
// webcam that is not running log and never raise.
#include "VornaEngineWebCamTextureBindings.gen.h"

#include <cstring>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kNotRunning[] = "Cannot get pixels when webcam is not running";

bool IsRunning(const WebCamTexture& self) { return self.IsCapturing() && self.GetImageBuffer() != nullptr; }

// Where a field of a value type lies inside one of its boxed-free array elements.
size_t ValueFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field != nullptr ? size_t(mono_field_get_offset(field)) - kScriptingObjectHeaderSize : 0;
}
}

// Made and bound to its wrapper as the Part's creation order says; no camera opens until Play.
void WebCamTexture_Internal_CreateWebCamTexture(MonoObject* self, ICallString device, int32_t requestedWidth,
                                                int32_t requestedHeight, int32_t maxFramerate)
{
    WebCamTexture* texture = static_cast<WebCamTexture*>(Object::Produce(CLASS_WebCamTexture));
    if (texture == nullptr)
        return;
    texture->Reset();
    if (self != nullptr)
        ConnectScriptingWrapper(self, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetRequestedFPS(float(maxFramerate));
    texture->SetRequestedWidth(requestedWidth);
    texture->SetRequestedHeight(requestedHeight);
    texture->SetDevice(device.AsUTF8());
}

// The devices counted again, as name and flags records (every device front facing: flags 1).
MonoArray* WebCamTexture_get_devices()
{
    WebCamDeviceList devices;
    WebCamTexture::GetWebCamDevices(devices, true);
    MonoClass* klass = GetCommonScriptingClasses().webCamDevice;
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, devices.size());
    if (array == nullptr)
        return nullptr;
    const size_t stride = size_t(mono_class_array_element_size(klass));
    const size_t nameOffset = ValueFieldOffset(klass, "m_Name"), flagsOffset = ValueFieldOffset(klass, "m_Flags");
    char* elements = GetScriptingArrayData<char>(array);
    for (size_t i = 0; i < devices.size(); ++i)
    {
        char* element = elements + i * stride;
        const int32_t flags = devices[i].isFrontFacing ? 1 : 0;
        std::memcpy(element + flagsOffset, &flags, sizeof(flags));
        StoreScriptingArrayReference(array, element + nameOffset,
                                     reinterpret_cast<MonoObject*>(CreateScriptingString(devices[i].name.c_str())));
    }
    return array;
}

void WebCamTexture_INTERNAL_CALL_Play(WebCamTexture& self) { self.Play(); }
void WebCamTexture_INTERNAL_CALL_Pause(WebCamTexture& self) { self.Pause(); }
void WebCamTexture_INTERNAL_CALL_Stop(WebCamTexture& self) { self.Stop(); }
mono_byte WebCamTexture_get_isPlaying(WebCamTexture& self) { return self.IsPlaying(); }
EngineString WebCamTexture_get_deviceName(WebCamTexture& self) { return self.GetDeviceName(); }
// Stored for the next time the camera opens; an open camera keeps its device.
void WebCamTexture_set_deviceName(WebCamTexture& self, ICallString value) { self.SetDevice(value.AsUTF8()); }
float WebCamTexture_get_requestedFPS(WebCamTexture& self) { return self.GetRequestedFPS(); }
void WebCamTexture_set_requestedFPS(WebCamTexture& self, float value) { self.SetRequestedFPS(value); }
int32_t WebCamTexture_get_requestedWidth(WebCamTexture& self) { return self.GetRequestedWidth(); }
void WebCamTexture_set_requestedWidth(WebCamTexture& self, int32_t value) { self.SetRequestedWidth(value); }
int32_t WebCamTexture_get_requestedHeight(WebCamTexture& self) { return self.GetRequestedHeight(); }
void WebCamTexture_set_requestedHeight(WebCamTexture& self, int32_t value) { self.SetRequestedHeight(value); }

// Transparent black while the camera is not running.
void WebCamTexture_GetPixel(WebCamTexture& self, int32_t x, int32_t y, ColorRGBAf& value)
{
    value = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    if (!IsRunning(self))
    {
        ErrorString(kNotRunning);
        return;
    }
    self.GetPixel(x, y, value);
}

// Null for a size whose element count overflows 32 bits or is negative; otherwise the array of
// blockWidth x blockHeight colours, filled when the camera runs and the rectangle is valid.
MonoArray* WebCamTexture_GetPixels(WebCamTexture& self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    int32_t count = 0;
    if (blockWidth < 0 || blockHeight < 0 || __builtin_mul_overflow(blockWidth, blockHeight, &count))
        return nullptr;
    MonoClass* klass = GetCommonScriptingClasses().color;
    MonoArray* array = klass != nullptr ? mono_array_new(mono_domain_get(), klass, size_t(count)) : nullptr;
    if (array == nullptr || count == 0)
        return array;
    if (!IsRunning(self))
        ErrorString(kNotRunning);
    else
        self.GetPixels(x, y, blockWidth, blockHeight, GetScriptingArrayData<ColorRGBAf>(array));
    return array;
}

// Into the given array (its length must be the picture's pixel count) or a new one; left
// untouched while the camera is not running.
MonoArray* WebCamTexture_GetPixels32(WebCamTexture& self, MonoArray* colors)
{
    const int w = self.GetDataWidth(), h = self.GetDataHeight();
    const size_t pixels = size_t(w) * size_t(h);
    if (colors != nullptr && GetScriptingArrayLength(colors) != pixels)
    {
        ErrorString(Format("Input color array length needs to match width * height, but %d != %d * %d",
                           int(GetScriptingArrayLength(colors)), w, h)
                        .c_str());
        return nullptr;
    }
    if (colors == nullptr)
    {
        MonoClass* klass = GetCommonScriptingClasses().color32;
        colors = klass != nullptr ? mono_array_new(mono_domain_get(), klass, pixels) : nullptr;
        if (colors == nullptr)
            return nullptr;
    }
    if (IsRunning(self))
        self.GetPixels32(GetScriptingArrayData<UInt8>(colors), GetScriptingArrayLength(colors) * 4);
    return colors;
}

int32_t WebCamTexture_get_videoRotationAngle(WebCamTexture& self) { return self.GetVideoTextureQuery(); }
mono_byte WebCamTexture_get_didUpdateThisFrame(WebCamTexture& self) { return self.IsUpdatedThisFrame(); }
