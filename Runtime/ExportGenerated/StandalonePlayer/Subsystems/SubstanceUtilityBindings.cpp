// The bodies of VornaEngine.ProceduralMaterial's and VornaEngine.ProceduralTexture's internal
// calls. Input reads and writes go through the material's own operations, which hold the inputs
// lock and queue changes to the generation worker; the calls here convert and forward.
#include "SubstanceUtilityBindings.gen.h"
#include <cstring>
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The material a static call names, or System.NullReferenceException.
ProceduralMaterial& Resolved(ProceduralMaterial* material)
{
    // Tested before the dereference, which the raise keeps from being reached with a null address.
    // The two INTERNAL_CALL setters take the material as a pointer, not a reference, and so have
    // to pass through here before they use it.
    if (material == nullptr)
        RaiseNullExceptionObject(nullptr);
    return *material;
}

// Mono reads the value argument by the field's kind: for a number it is the address of the number,
// for a reference field it is the object pointer itself. Callers therefore pass &type for an
// integer but the string or array pointer as it is. A field that klass lacks is skipped without an
// error.
void SetSubstanceUtilityField(MonoObject* instance, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(instance, field, value);
}

// Makes a new managed string for each call and stores the reference, so the description shares no
// memory with the native input.
void SetStringField(MonoObject* instance, MonoClass* klass, const char* name, const EngineString& text)
{
    MonoString* string = CreateScriptingString(text.c_str());
    SetSubstanceUtilityField(instance, klass, name, string);
}

// The managed description of one input, fields as the managed class declares them.
void FillDescription(const SubstanceInput& input, MonoObject* instance, MonoClass* klass)
{
    SetStringField(instance, klass, "name", input.name);
    SetStringField(instance, klass, "label", input.label);
    SetStringField(instance, klass, "group", input.group);
    // Copied into a local because the field setter takes a non-const address, while the input is
    // const here. The same holds for the range values below.
    int32_t type = input.type;
    SetSubstanceUtilityField(instance, klass, "type", &type);
    // The clamp bit is reduced to exactly 0 or 1, wherever the bit sits in the flags.
    int32_t hasRange = (input.flags & SubstanceInput::kClamp) != 0 ? 1 : 0;
    SetSubstanceUtilityField(instance, klass, "hasRange", &hasRange);
    float minimum = input.minimum, maximum = input.maximum, step = input.step;
    SetSubstanceUtilityField(instance, klass, "minimum", &minimum);
    SetSubstanceUtilityField(instance, klass, "maximum", &maximum);
    SetSubstanceUtilityField(instance, klass, "step", &step);
    MonoClass* stringClass = GetCommonScriptingClasses().string;
    // One element per enum value. An input without enum values gets an empty array, not null.
    MonoArray* options = mono_array_new(mono_domain_get(), stringClass, input.enumValues.size());
    // On a failed allocation the fields set above stay filled and enumOptions keeps the value it
    // had.
    if (options == nullptr)
        return;
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(options);
    for (size_t i = 0; i < input.enumValues.size(); ++i)
        StoreScriptingArrayReference(options, &elements[i],
                                     reinterpret_cast<MonoObject*>(CreateScriptingString(input.enumValues[i].text.c_str())));
    // Stored only after the loop, so the description never refers to a half-filled array.
    SetSubstanceUtilityField(instance, klass, "enumOptions", options);
}
}

// The converted name is used within the one expression, so a temporary made by AsUTF8 lives until
// the material's call has returned. Keeping only the c_str() pointer in a local would leave it
// dangling. The other calls by name follow the same pattern.
mono_byte ProceduralMaterial_HasProceduralProperty(ProceduralMaterial& self, ICallString inputName)
{
    return self.HasProceduralProperty(inputName.AsUTF8().c_str());
}
mono_byte ProceduralMaterial_GetProceduralBoolean(ProceduralMaterial& self, ICallString inputName)
{
    return self.GetProceduralBoolean(inputName.AsUTF8().c_str());
}
void ProceduralMaterial_SetProceduralBoolean(ProceduralMaterial& self, ICallString inputName, mono_byte value)
{
    // A managed boolean arrives as a byte, and any value but 0 counts as true.
    self.SetProceduralBoolean(inputName.AsUTF8().c_str(), value != 0);
}
float ProceduralMaterial_GetProceduralFloat(ProceduralMaterial& self, ICallString inputName)
{
    return self.GetProceduralFloat(inputName.AsUTF8().c_str());
}
void ProceduralMaterial_SetProceduralFloat(ProceduralMaterial& self, ICallString inputName, float value)
{
    self.SetProceduralFloat(inputName.AsUTF8().c_str(), value);
}
Vector4f ProceduralMaterial_GetProceduralVector(ProceduralMaterial& self, ICallString inputName)
{
    float value[4];
    self.GetProceduralVector(inputName.AsUTF8().c_str(), value);
    return Vector4f(value[0], value[1], value[2], value[3]);
}
// Takes the material as a pointer, so a null one raises NullReferenceException in Resolved before
// anything is written. The components go over in the order x, y, z, w.
void ProceduralMaterial_INTERNAL_CALL_SetProceduralVector(ProceduralMaterial* self, ICallString inputName, const Vector4f& value)
{
    const float components[4] = { value.x, value.y, value.z, value.w };
    Resolved(self).SetProceduralVector(inputName.AsUTF8().c_str(), components);
}
// Colours have no storage of their own here: r, g, b and a are components 0 to 3 of the vector
// input. A colour read after a vector write to the same input goes through the same four numbers.
ColorRGBAf ProceduralMaterial_GetProceduralColor(ProceduralMaterial& self, ICallString inputName)
{
    float value[4];
    self.GetProceduralVector(inputName.AsUTF8().c_str(), value);
    return ColorRGBAf(value[0], value[1], value[2], value[3]);
}
void ProceduralMaterial_INTERNAL_CALL_SetProceduralColor(ProceduralMaterial* self, ICallString inputName, const ColorRGBAf& value)
{
    // Same order as the colour read above, so the two must be changed together.
    const float components[4] = { value.r, value.g, value.b, value.a };
    Resolved(self).SetProceduralVector(inputName.AsUTF8().c_str(), components);
}
int32_t ProceduralMaterial_GetProceduralEnum(ProceduralMaterial& self, ICallString inputName)
{
    return self.GetProceduralEnum(inputName.AsUTF8().c_str());
}
void ProceduralMaterial_SetProceduralEnum(ProceduralMaterial& self, ICallString inputName, int32_t indexValue)
{
    self.SetProceduralEnum(inputName.AsUTF8().c_str(), indexValue);
}
Texture2D* ProceduralMaterial_GetProceduralTexture(ProceduralMaterial& self, ICallString inputName)
{
    return self.GetProceduralTexture(inputName.AsUTF8().c_str());
}
void ProceduralMaterial_SetProceduralTexture(ProceduralMaterial& self, ICallString inputName, Texture2D* value)
{
    self.SetProceduralTexture(inputName.AsUTF8().c_str(), value);
}
mono_byte ProceduralMaterial_IsProceduralPropertyCached(ProceduralMaterial& self, ICallString inputName)
{
    return self.IsProceduralPropertyCached(inputName.AsUTF8().c_str());
}
void ProceduralMaterial_CacheProceduralProperty(ProceduralMaterial& self, ICallString inputName, mono_byte value)
{
    self.CacheProceduralProperty(inputName.AsUTF8().c_str(), value != 0);
}

MonoArray* ProceduralMaterial_GetProceduralPropertyDescriptions(ProceduralMaterial& self)
{
    MonoClass* klass = GetCommonScriptingClasses().proceduralPropertyDescription;
    // Without the managed class no description can be built. The answer is null, and the lock is
    // not taken.
    if (klass == nullptr)
        return nullptr;
    // Held until the array is complete, because inputs is a reference to the material's own
    // container and each description is read straight from it. Letting go earlier would allow the
    // inputs to change during the walk.
    Mutex::AutoLock inputsLock(ProceduralMaterial::GetInputsLock());
    const ProceduralMaterial::Inputs& inputs = self.GetInputs();
    // The callback receives an instance to fill for each input and captures klass by value, so the
    // field lookups use the same class as the array.
    return VectorToScriptingClassArray(inputs.data(), inputs.size(), klass,
                                       [klass](const SubstanceInput& input, MonoObject* instance) { FillDescription(input, instance, klass); });
}

void ProceduralMaterial_ClearCache(ProceduralMaterial& self) { self.ClearCache(); }
int32_t ProceduralMaterial_get_cacheSize(ProceduralMaterial& self) { return self.GetCacheSize(); }
void ProceduralMaterial_set_cacheSize(ProceduralMaterial& self, int32_t value) { self.SetCacheSize(value); }
int32_t ProceduralMaterial_get_animationUpdateRate(ProceduralMaterial& self) { return self.GetAnimationUpdateRate(); }
void ProceduralMaterial_set_animationUpdateRate(ProceduralMaterial& self, int32_t value) { self.SetAnimationUpdateRate(value); }
void ProceduralMaterial_RebuildTextures(ProceduralMaterial& self) { self.RebuildTextures(); }
void ProceduralMaterial_RebuildTexturesImmediately(ProceduralMaterial& self) { self.RebuildTexturesImmediately(); }
mono_byte ProceduralMaterial_get_isProcessing(ProceduralMaterial& self) { return self.IsProcessing(); }
mono_byte ProceduralMaterial_get_isLoadTimeGenerated(ProceduralMaterial& self) { return self.IsLoadTimeGenerated(); }
void ProceduralMaterial_set_isLoadTimeGenerated(ProceduralMaterial& self, mono_byte value) { self.SetLoadTimeGenerated(value != 0); }
int32_t ProceduralMaterial_get_loadingBehavior(ProceduralMaterial& self) { return self.GetLoadingBehavior(); }
EngineString ProceduralMaterial_get_preset(ProceduralMaterial& self) { return self.GetPreset(); }
void ProceduralMaterial_set_preset(ProceduralMaterial& self, ICallString value) { self.SetPreset(value.AsUTF8().c_str()); }

MonoArray* ProceduralMaterial_GetGeneratedTextures(ProceduralMaterial& self)
{
    // Only the instance IDs are gathered here; turning them into managed objects is left to the
    // array helper. The element class is Texture, so the managed array is typed by the base class,
    // not by ProceduralTexture.
    dynamic_array<int> ids(kMemDynamicArray);
    for (const PPtr<ProceduralTexture>& texture : self.GetTextureRefs())
        ids.push_back(texture.GetInstanceID());
    return PPtrArrayToScriptingObjectArray(ids, Texture::GetClassIDStatic());
}
ProceduralTexture* ProceduralMaterial_GetGeneratedTexture(ProceduralMaterial& self, ICallString textureName)
{
    return self.GetGeneratedTexture(textureName.AsUTF8().c_str());
}
mono_byte ProceduralMaterial_get_isReadable(ProceduralMaterial& self) { return self.IsReadable(); }
void ProceduralMaterial_set_isReadable(ProceduralMaterial& self, mono_byte value)
{
    // Reads the whole flag word and changes the one bit, so the other flags survive. The cast
    // makes the complement a 32-bit unsigned mask.
    const UInt32 flags = self.GetFlags();
    self.SetFlags(value != 0 ? flags | ProceduralMaterial::kFlagReadable : flags & ~UInt32(ProceduralMaterial::kFlagReadable));
}
void ProceduralMaterial_StopRebuilds()
{
    // A static call with no material behind it: it clears the queue of the whole system, and does
    // nothing while there is no system.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ClearGenerationQueue();
}
mono_byte ProceduralMaterial_get_isSupported() { return 1; }
int32_t ProceduralMaterial_get_substanceProcessorUsage()
{
    SubstanceSystem* system = GetSubstanceSystem();
    // Without a system the answer is 1. The setter below drops its value in that case, so a value
    // set then is not seen by a later read.
    return system != nullptr ? system->GetProcessorUsage() : 1;
}
void ProceduralMaterial_set_substanceProcessorUsage(int32_t value)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetProcessorUsage(value);
}

int32_t ProceduralTexture_GetProceduralOutputType(ProceduralTexture& self) { return self.GetType(); }
ProceduralMaterial* ProceduralTexture_GetProceduralMaterial(ProceduralTexture& self) { return self.GetMaterialPPtr(); }
mono_byte ProceduralTexture_HasBeenGenerated(ProceduralTexture& self) { return self.HasBeenGenerated(); }

// The array is returned in every case; only a raw, readable output fills it.
MonoArray* ProceduralTexture_GetPixels32(ProceduralTexture& self, int32_t, int32_t, int32_t blockWidth, int32_t blockHeight)
{
    // A size below 1 counts as 1: 0 x 0 gives one element, and -5 x 8 gives eight. The factors are
    // widened before the multiplication, so 65536 x 65536 does not wrap at 32 bits where size_t is
    // 64 bits wide. The two unnamed parameters play no part.
    const size_t count = size_t(blockWidth > 1 ? blockWidth : 1) * size_t(blockHeight > 1 ? blockHeight : 1);
    MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().color32, count);
    if (array == nullptr)
        return nullptr;
    // Mono hands out zeroed arrays, so pixels the texture does not write read as zero in all four
    // channels. The count tells the texture how many elements there are.
    self.GetPixels32(GetScriptingArrayData<PackedColor32>(array), count);
    return array;
}
