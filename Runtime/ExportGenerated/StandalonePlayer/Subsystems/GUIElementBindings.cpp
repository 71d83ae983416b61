// The bodies of VornaEngine.GUIElement, GUITexture, GUIText and GUILayer. Hit tests run against
// an element's screen rectangle in the camera's pixel viewport, or in the whole screen without a
// camera. Reading a GUIText's material gives, and keeps, the text's own copy of it. A GUITexture's
// border crosses as a managed RectOffset owning a native record of the four borders.
#include "GraphicsBindings.gen.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"

namespace
{
Rectf GetCameraOrWindowRect(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetScreenViewportRect();
    return Rectf(0.0f, 0.0f, float(GetScreenManager().GetWidth()), float(GetScreenManager().GetHeight()));
}

// A GUIText without a material of its own draws with the built-in "Font.mat".
Material* BuiltinFontMaterial()
{
    Object* object = GetBuiltinResourceManager().GetResource(ClassID(Material), "Font.mat");
    return object != nullptr && object->IsDerivedFrom(ClassID(Material)) ? static_cast<Material*>(object) : nullptr;
}
}  // namespace

mono_byte GUIElement_INTERNAL_CALL_HitTest(GUIElement& self, const Vector3f& screenPosition, Camera* camera)
{
    return self.HitTest(Vector2f(screenPosition.x, screenPosition.y), GetCameraOrWindowRect(camera));
}

Rectf GUIElement_GetScreenRect(GUIElement& self, Camera* camera) { return self.GetScreenRect(GetCameraOrWindowRect(camera)); }

void GUITexture_INTERNAL_get_color(GUITexture& self, ColorRGBAf& value) { value = self.GetColor(); }
void GUITexture_INTERNAL_set_color(GUITexture& self, const ColorRGBAf& value) { self.SetColor(value); }
Texture* GUITexture_get_texture(GUITexture& self) { return self.GetTexture(); }
void GUITexture_set_texture(GUITexture& self, Texture* value) { self.SetTexture(value); }
void GUITexture_INTERNAL_get_pixelInset(GUITexture& self, Rectf& value) { value = self.GetPixelInset(); }
void GUITexture_INTERNAL_set_pixelInset(GUITexture& self, const Rectf& value) { self.SetPixelInset(value); }

// Self is resolved before the record is made, so a destroyed texture leaves no record behind.
// The managed object is made without its constructor (which would make a record of its own);
// its finalizer frees the record.
MonoObject* GUITexture_get_border(GUITexture& self)
{
    MonoObject* border = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().rectOffset);
    if (border == nullptr)
        return nullptr;
    RectOffset* record = VORNA_NEW(RectOffset, kMemDefault)();
    record->left = self.GetLeftBorder();
    record->right = self.GetRightBorder();
    record->top = self.GetTopBorder();
    record->bottom = self.GetBottomBorder();
    ScriptingObjectNativePtr(border) = record;
    return border;
}

// A null border, or one without its record, raises before self is resolved.
void GUITexture_set_border(MonoObject* self, MonoObject* border)
{
    const RectOffset* record = border != nullptr ? static_cast<const RectOffset*>(ScriptingObjectNativePtr(border)) : nullptr;
    if (record == nullptr)
        RaiseNullException("%s", "");
    GetNativeObjectOrThrow<GUITexture>(self).SetBorders(record->left, record->right, record->top, record->bottom);
}

EngineString GUIText_get_text(GUIText& self) { return self.GetText(); }
void GUIText_set_text(GUIText& self, ICallString value) { self.SetText(value.AsUTF8().c_str()); }

Material* GUIText_get_material(GUIText& self)
{
    Material* shared = self.GetOwnMaterial();
    if (shared == nullptr)
        shared = BuiltinFontMaterial();
    if (shared == nullptr)
        return nullptr;
    Material* own = Material::GetInstantiatedMaterial(shared, &self, false);
    if (own != shared)
        self.SetMaterial(own);
    return own;
}

void GUIText_set_material(GUIText& self, Material* value) { self.SetMaterial(value); }
void GUIText_Internal_GetPixelOffset(GUIText& self, Vector2f& output) { output = self.GetPixelOffset(); }
void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(GUIText& self, const Vector2f& p) { self.SetPixelOffset(p); }
Font* GUIText_get_font(GUIText& self) { return self.GetFont(); }
void GUIText_set_font(GUIText& self, int32_t value) { self.SetFont(value); }
int32_t GUIText_get_alignment(GUIText& self) { return self.GetAlignment(); }
void GUIText_set_alignment(GUIText& self, int32_t value) { self.SetAlignment(value); }
int32_t GUIText_get_anchor(GUIText& self) { return self.GetAnchor(); }
void GUIText_set_anchor(GUIText& self, int32_t value) { self.SetAnchor(value); }
float GUIText_get_lineSpacing(GUIText& self) { return self.GetLineSpacing(); }
void GUIText_set_lineSpacing(GUIText& self, float value) { self.SetLineSpacing(value); }
float GUIText_get_tabSize(GUIText& self) { return self.GetTabSize(); }
void GUIText_set_tabSize(GUIText& self, float value) { self.SetTabSize(value); }
int32_t GUIText_get_fontSize(GUIText& self) { return self.GetFontSize(); }
void GUIText_set_fontSize(GUIText& self, int32_t value) { self.SetFontSize(value); }
int32_t GUIText_get_fontStyle(GUIText& self) { return self.GetFontStyle(); }
void GUIText_set_fontStyle(GUIText& self, int32_t value) { self.SetFontStyle(value); }
mono_byte GUIText_get_richText(GUIText& self) { return self.GetRichText(); }
void GUIText_set_richText(GUIText& self, mono_byte value) { self.SetRichText(value != 0); }

GUIElement* GUILayer_INTERNAL_CALL_HitTest(GUILayer& self, const Vector3f& screenPosition)
{
    return self.HitTest(Vector2f(screenPosition.x, screenPosition.y));
}
