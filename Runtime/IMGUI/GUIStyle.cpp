/*
 * Walks the fields of a GUI style in their stored order and hands each one, with its stored name,
 * to a transfer object chosen by template parameter. The style's walk passes its states and
 * offsets on as nested records, which have transfers of their own here. The order of the calls is
 * the stored layout, so moving, adding or dropping one changes the data format.
 */
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

// Indexed by the state enum, so both orders must agree: index 4 is kOnNormal and m_OnNormal.
const char* const kGUIStyleStateNames[GUIStyle::kStateCount] = {
    "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

template<class TransferFunction>
void RectOffset::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(left, "m_Left", "int");
    transfer.TransferWithTypeString(right, "m_Right", "int");
    transfer.TransferWithTypeString(top, "m_Top", "int");
    transfer.TransferWithTypeString(bottom, "m_Bottom", "int");
}

template<class TransferFunction>
void GUIStyleState::Transfer(TransferFunction& transfer)
{
    // The member is a general object reference, but the stored type name is the texture's.
    transfer.TransferWithTypeString(background, "m_Background", "PPtr<Texture2D>");
    transfer.Transfer(textColor, "m_TextColor");
}

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    // The name's length varies, so alignment is restored before the states.
    transfer.Align();
    for (int i = 0; i < kStateCount; ++i)
        transfer.Transfer(m_States[i], kGUIStyleStateNames[i]);
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    transfer.TransferWithTypeString(m_Font, "m_Font", "PPtr<Font>");
    transfer.TransferWithTypeString(m_FontSize, "m_FontSize", "int");
    transfer.TransferWithTypeString(m_FontStyle, "m_FontStyle", "int");
    transfer.TransferWithTypeString(m_Alignment, "m_Alignment", "int");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    // Two bools precede this, and an int follows.
    transfer.Align();
    transfer.TransferWithTypeString(m_TextClipping, "m_TextClipping", "int");
    transfer.TransferWithTypeString(m_ImagePosition, "m_ImagePosition", "int");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset");
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}

// The template bodies are visible just in this source file, so their instantiations must be here
// too.
INSTANTIATE_TEMPLATE_TRANSFER(RectOffset)
INSTANTIATE_TEMPLATE_TRANSFER(GUIStyleState)
INSTANTIATE_TEMPLATE_TRANSFER(GUIStyle)
