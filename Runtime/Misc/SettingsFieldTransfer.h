/*
 * Each free function wraps a caller's field in a small form object and passes that to the transfer
 * under the given name. The transfer can then ask the form for its type string and call its
 * Transfer, which visits the members in a fixed order. The forms hold references and no data of
 * their own, so whatever the transfer writes lands directly in the caller's field.
 */
#pragma once
// The stored forms of the math values the settings managers keep ("Vector2f",
// "ColorRGBA", "Rectf"), transferred member by member with their type names,
// versions and node flags, so the settings need nothing of the math types
// beyond their fields.
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

namespace SettingsFieldTransfer
{
struct Vector2fForm
{
    // Bound to the caller's value, so the form must not outlive it; the helpers below keep it on
    // the stack for one call.
    Vector2f& value;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFlowStyle);
        // The names and order of the members belong to the stored form, so changing either affects
        // data already saved.
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
    }
};

struct ColorRGBAfForm
{
    ColorRGBAf& value;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set on the color itself, whereas the hidden flag below is given to each channel
        // separately.
        transfer.AddMetaFlag(kMetaFlowStyle);
        transfer.Transfer(value.r, "r", kMetaHidden);
        transfer.Transfer(value.g, "g", kMetaHidden);
        transfer.Transfer(value.b, "b", kMetaHidden);
        transfer.Transfer(value.a, "a", kMetaHidden);
    }
};

struct RectfForm
{
    Rectf& value;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Declared before the members are visited; no member here is handled differently for an
        // older version.
        transfer.SetVersion(2);
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.width, "width");
        transfer.Transfer(value.height, "height");
    }
};
}

template<class TransferFunction>
void TransferVector2f(TransferFunction& transfer, Vector2f& value, const char* name)
{
    SettingsFieldTransfer::Vector2fForm form{value};
    transfer.Transfer(form, name);
}

template<class TransferFunction>
void TransferColorRGBAf(TransferFunction& transfer, ColorRGBAf& value, const char* name)
{
    SettingsFieldTransfer::ColorRGBAfForm form{value};
    transfer.Transfer(form, name);
}

template<class TransferFunction>
void TransferRectf(TransferFunction& transfer, Rectf& value, const char* name)
{
    SettingsFieldTransfer::RectfForm form{value};
    transfer.Transfer(form, name);
}
