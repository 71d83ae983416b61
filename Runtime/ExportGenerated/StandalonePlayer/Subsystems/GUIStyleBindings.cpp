// The bodies of the GUIStyle table: the style-state, rect-offset and style records behind their
// managed wrappers, the style's members, and drawing and measuring through the native style.
// Calls handed a style address check it themselves: 0 raises a NullReferenceException before
// anything is read.
#include "GUIStyleBindings.gen.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The managed GUIContent's fields, in declaration order after the object header.
struct ManagedGUIContentFields
{
    MonoString* text;
    MonoObject* image;
    MonoString* tooltip;
};

template<class Record>
void InitRecord(MonoObject* self)
{
    void*& native = ScriptingObjectNativePtr(self);
    if (native == nullptr)
        native = VORNA_NEW(Record, kMemDefault)();
}

template<class Record>
void CleanupRecord(MonoObject* self)
{
    if (self == nullptr)
        return;
    Record* record = static_cast<Record*>(ScriptingObjectNativePtr(self));
    if (record == nullptr)
        return;
    ScriptingObjectNativePtr(self) = nullptr;
    VORNA_DELETE(record, kMemDefault);
}

// An index outside the style's members names nothing: an argument exception, nothing written.
void CheckMemberIndex(int index, int count, const char* what)
{
    if (index < 0 || index >= count)
        RaiseArgumentException("%s index %d is outside 0..%d", what, index, count - 1);
}
}  // namespace

const GUIStyle& GUIStyleAtAddress(void* address)
{
    if (address == nullptr)
        RaiseNullExceptionObject(nullptr);
    return *static_cast<const GUIStyle*>(address);
}

GUIContent MonoGUIContentToNative(MonoObject* content)
{
    GUIContent native;
    if (content == nullptr)
        return native;
    ManagedGUIContentFields fields;
    std::memcpy(&fields, reinterpret_cast<char*>(content) + kScriptingObjectHeaderSize, sizeof(fields));
    native.text.BorrowString(fields.text);
    native.tooltip.BorrowString(fields.tooltip);
    native.image = ScriptingObjectToObject<Texture>(fields.image);
    return native;
}

// ---- GUIStyleState

void GUIStyleState_Init(MonoObject* self) { InitRecord<GUIStyleState>(self); }
void GUIStyleState_Cleanup(MonoObject* self) { CleanupRecord<GUIStyleState>(self); }

Texture2D* GUIStyleState_get_background(GUIStyleState& self)
{
    Object* object = self.background;
    return object != nullptr && object->IsDerivedFrom(CLASS_Texture2D) ? static_cast<Texture2D*>(object) : nullptr;
}

void GUIStyleState_set_background(GUIStyleState& self, Texture2D* value) { self.background = PPtr<Object>(value); }
void GUIStyleState_INTERNAL_get_textColor(GUIStyleState& self, ColorRGBAf& value) { value = self.textColor; }
void GUIStyleState_INTERNAL_set_textColor(GUIStyleState& self, const ColorRGBAf& value) { self.textColor = value; }

// ---- RectOffset

void RectOffset_Init(MonoObject* self) { InitRecord<RectOffset>(self); }
void RectOffset_Cleanup(MonoObject* self) { CleanupRecord<RectOffset>(self); }
int32_t RectOffset_get_left(RectOffset& self) { return self.left; }
void RectOffset_set_left(RectOffset& self, int32_t value) { self.left = value; }
int32_t RectOffset_get_right(RectOffset& self) { return self.right; }
void RectOffset_set_right(RectOffset& self, int32_t value) { self.right = value; }
int32_t RectOffset_get_top(RectOffset& self) { return self.top; }
void RectOffset_set_top(RectOffset& self, int32_t value) { self.top = value; }
int32_t RectOffset_get_bottom(RectOffset& self) { return self.bottom; }
void RectOffset_set_bottom(RectOffset& self, int32_t value) { self.bottom = value; }
int32_t RectOffset_get_horizontal(RectOffset& self) { return self.left + self.right; }
int32_t RectOffset_get_vertical(RectOffset& self) { return self.top + self.bottom; }

void RectOffset_INTERNAL_CALL_Add(RectOffset& self, const Rectf& r, Rectf& value)
{
    value = Rectf(r.x - float(self.left), r.y - float(self.top), r.width + float(self.left) + float(self.right),
                  r.height + float(self.top) + float(self.bottom));
}

void RectOffset_INTERNAL_CALL_Remove(RectOffset& self, const Rectf& r, Rectf& value)
{
    value = Rectf(r.x + float(self.left), r.y + float(self.top), r.width - float(self.left) - float(self.right),
                  r.height - float(self.top) - float(self.bottom));
}

// ---- GUIStyle: lifetime and members

void GUIStyle_Init(MonoObject* self) { InitRecord<GUIStyle>(self); }

void GUIStyle_InitCopy(MonoObject* self, MonoObject* other)
{
    const GUIStyle* source = other != nullptr ? static_cast<const GUIStyle*>(ScriptingObjectNativePtr(other)) : nullptr;
    if (source == nullptr)
        RaiseNullExceptionObject(other);
    void*& native = ScriptingObjectNativePtr(self);
    if (native == nullptr)
        native = VORNA_NEW(GUIStyle, kMemDefault)(*source);
}

void GUIStyle_Cleanup(MonoObject* self) { CleanupRecord<GUIStyle>(self); }

EngineString GUIStyle_get_name(GUIStyle& self) { return self.m_Name; }
void GUIStyle_set_name(GUIStyle& self, ICallString value) { self.m_Name = value.AsUTF8(); }

void* GUIStyle_GetStyleStatePtr(GUIStyle& self, int32_t index)
{
    CheckMemberIndex(index, GUIStyle::kStateCount, "Style state");
    return &self.m_States[index];
}

void GUIStyle_AssignStyleState(GUIStyle& self, int32_t index, void* source)
{
    CheckMemberIndex(index, GUIStyle::kStateCount, "Style state");
    if (source == nullptr)
        RaiseNullExceptionObject(nullptr);
    self.m_States[index] = *static_cast<const GUIStyleState*>(source);
}

namespace
{
RectOffset& RectOffsetOf(GUIStyle& style, int index)
{
    RectOffset* const offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    return *offsets[index];
}
}  // namespace

void* GUIStyle_GetRectOffsetPtr(GUIStyle& self, int32_t index)
{
    CheckMemberIndex(index, 4, "Rect offset");
    return &RectOffsetOf(self, index);
}

void GUIStyle_AssignRectOffset(GUIStyle& self, int32_t index, void* source)
{
    CheckMemberIndex(index, 4, "Rect offset");
    if (source == nullptr)
        RaiseNullExceptionObject(nullptr);
    RectOffsetOf(self, index) = *static_cast<const RectOffset*>(source);
}

int32_t GUIStyle_get_imagePosition(GUIStyle& self) { return self.m_ImagePosition; }
void GUIStyle_set_imagePosition(GUIStyle& self, int32_t value) { self.m_ImagePosition = value; }
int32_t GUIStyle_get_alignment(GUIStyle& self) { return self.m_Alignment; }
void GUIStyle_set_alignment(GUIStyle& self, int32_t value) { self.m_Alignment = value; }
mono_byte GUIStyle_get_wordWrap(GUIStyle& self) { return self.m_WordWrap; }
void GUIStyle_set_wordWrap(GUIStyle& self, mono_byte value) { self.m_WordWrap = value != 0; }
int32_t GUIStyle_get_clipping(GUIStyle& self) { return self.m_TextClipping; }
void GUIStyle_set_clipping(GUIStyle& self, int32_t value) { self.m_TextClipping = value; }
void GUIStyle_INTERNAL_get_contentOffset(GUIStyle& self, Vector2f& value) { value = self.m_ContentOffset; }
void GUIStyle_INTERNAL_set_contentOffset(GUIStyle& self, const Vector2f& value) { self.m_ContentOffset = value; }
void GUIStyle_INTERNAL_get_Internal_clipOffset(GUIStyle& self, Vector2f& value) { value = self.m_ClipOffset; }
void GUIStyle_INTERNAL_set_Internal_clipOffset(GUIStyle& self, const Vector2f& value) { self.m_ClipOffset = value; }
float GUIStyle_get_fixedWidth(GUIStyle& self) { return self.m_FixedWidth; }
void GUIStyle_set_fixedWidth(GUIStyle& self, float value) { self.m_FixedWidth = value; }
float GUIStyle_get_fixedHeight(GUIStyle& self) { return self.m_FixedHeight; }
void GUIStyle_set_fixedHeight(GUIStyle& self, float value) { self.m_FixedHeight = value; }
mono_byte GUIStyle_get_stretchWidth(GUIStyle& self) { return self.m_StretchWidth; }
void GUIStyle_set_stretchWidth(GUIStyle& self, mono_byte value) { self.m_StretchWidth = value != 0; }
mono_byte GUIStyle_get_stretchHeight(GUIStyle& self) { return self.m_StretchHeight; }
void GUIStyle_set_stretchHeight(GUIStyle& self, mono_byte value) { self.m_StretchHeight = value != 0; }
float GUIStyle_Internal_GetLineHeight(void* target) { return GUIStyleAtAddress(target).GetLineHeight(); }

Font* GUIStyle_get_font(GUIStyle& self)
{
    Object* object = self.m_Font;
    return object != nullptr && object->IsDerivedFrom(CLASS_Font) ? static_cast<Font*>(object) : nullptr;
}

void GUIStyle_set_font(GUIStyle& self, Font* value) { self.m_Font = PPtr<Object>(value); }
int32_t GUIStyle_get_fontSize(GUIStyle& self) { return self.m_FontSize; }
void GUIStyle_set_fontSize(GUIStyle& self, int32_t value) { self.m_FontSize = value; }
int32_t GUIStyle_get_fontStyle(GUIStyle& self) { return self.m_FontStyle; }
void GUIStyle_set_fontStyle(GUIStyle& self, int32_t value) { self.m_FontStyle = value; }
mono_byte GUIStyle_get_richText(GUIStyle& self) { return self.m_RichText; }
void GUIStyle_set_richText(GUIStyle& self, mono_byte value) { self.m_RichText = value != 0; }

// ---- drawing and measuring

void GUIStyle_Internal_Draw(MonoObject* content, const GUIStyleDrawArguments& a)
{
    const GUIStyle& style = GUIStyleAtAddress(a.target);
    style.Draw(GetGUIState(), a.position, MonoGUIContentToNative(content), a.isHover != 0, a.isActive != 0, a.on != 0,
               a.hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* target, const Rectf& position, MonoObject* content, int32_t controlID,
                                           mono_byte on)
{
    const GUIStyle& style = GUIStyleAtAddress(target);
    style.DrawWithControlID(GetGUIState(), position, MonoGUIContentToNative(content), controlID, on != 0);
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    const GUIEventDispatcher* manager = GetGUIManagerPtr();
    return manager != nullptr ? float(manager->GetLastInputEventTime()) : 0.0f;
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* target, const Rectf& position, MonoObject* content, int32_t index,
                                                const ColorRGBAf& cursorColor)
{
    const GUIStyle& style = GUIStyleAtAddress(target);
    style.DrawCursor(GetGUIState(), position, MonoGUIContentToNative(content), index, cursorColor);
}

void GUIStyle_Internal_DrawWithTextSelection(MonoObject* content, const GUIStyleDrawWithTextSelectionArguments& a)
{
    const GUIStyle& style = GUIStyleAtAddress(a.target);
    style.DrawWithTextSelection(GetGUIState(), a.position, MonoGUIContentToNative(content), a.isHover != 0,
                                a.isActive != 0, a.on != 0, a.hasKeyboardFocus != 0, a.drawSelectionAsComposition != 0,
                                a.firstPos, a.lastPos, a.cursorColor, a.selectionColor);
}

void GUIStyle_SetDefaultFont(Font* font) { GUIStyle::SetDefaultFont(font); }

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* target, const Rectf& position, MonoObject* content,
                                                            int32_t index, Vector2f& result)
{
    const GUIStyle& style = GUIStyleAtAddress(target);
    result = style.GetCursorPixelPosition(position, MonoGUIContentToNative(content), index);
}

int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* target, const Rectf& position, MonoObject* content,
                                                             const Vector2f& point)
{
    const GUIStyle& style = GUIStyleAtAddress(target);
    return style.GetCursorStringIndex(position, MonoGUIContentToNative(content), point);
}

int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* target, ICallString text, float width)
{
    const GUIStyle& style = GUIStyleAtAddress(target);
    const UTF16String utf16(text.AsUTF8().c_str());
    return style.GetNumCharactersThatFitWithinWidth(utf16, width);
}

void GUIStyle_Internal_CalcSize(void* target, MonoObject* content, Vector2f& result)
{
    const GUIStyle& style = GUIStyleAtAddress(target);
    result = style.CalcSize(MonoGUIContentToNative(content));
}

float GUIStyle_Internal_CalcHeight(void* target, MonoObject* content, float width)
{
    const GUIStyle& style = GUIStyleAtAddress(target);
    return style.CalcHeight(MonoGUIContentToNative(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(void* target, MonoObject* content, float& minWidth, float& maxWidth)
{
    const GUIStyle& style = GUIStyleAtAddress(target);
    style.CalcMinMaxWidth(MonoGUIContentToNative(content), &minWidth, &maxWidth);
}
