#pragma once
// Records of the GUI and GUIStyle internal calls that cross as blocks, twins of their managed
// structs (sequential layout: the native address first, 8 bytes in this build), and the native
// view of a managed GUIContent.
#include <cstddef>
#include <cstdint>
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"

class GUIStyle;

// GUIStyle.Internal_Draw: the style, the position and isHover, isActive, on, hasKeyboardFocus.
struct GUIStyleDrawArguments
{
    GUIStyle* target;
    Rectf position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
static_assert(offsetof(GUIStyleDrawArguments, position) == sizeof(void*), "the managed twin's layout");
static_assert(offsetof(GUIStyleDrawArguments, isHover) == sizeof(void*) + 16, "the managed twin's layout");
static_assert(sizeof(GUIStyleDrawArguments) == sizeof(void*) + 32, "the managed twin's layout");

// GUIStyle.Internal_DrawWithTextSelection.
struct GUIStyleDrawWithTextSelectionArguments
{
    GUIStyle* target;
    Rectf position;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
static_assert(offsetof(GUIStyleDrawWithTextSelectionArguments, firstPos) == sizeof(void*) + 16, "the managed twin's layout");
static_assert(offsetof(GUIStyleDrawWithTextSelectionArguments, cursorColor) == sizeof(void*) + 24, "the managed twin's layout");
static_assert(offsetof(GUIStyleDrawWithTextSelectionArguments, isHover) == sizeof(void*) + 56, "the managed twin's layout");

// The style at an address a binding was handed; 0 raises a NullReferenceException before anything
// is read (call it before any object with a destructor is made).
const GUIStyle& GUIStyleAtAddress(void* address);

// The managed GUIContent's text and tooltip borrowed (valid for the call) and its image's
// native texture; a null content gives an empty one.
GUIContent MonoGUIContentToNative(MonoObject* content);
