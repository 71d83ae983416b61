/*
 * Each message first brings the window's input context in line with what the input manager wants,
 * then acts on the composition text read from that context. Unfinished text goes to the input
 * manager's composition string. Committed text takes two paths: unit by unit as GUI character
 * events, and joined into whole characters for the input string. The code keeps no state between
 * messages.
 */
#include "PlatformDependent/Win/IMEHandler.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Platform/Win32/Imm.h"
#include "Platform/Win32/Window.h"
#include "Platform/Win32/WindowMessages.h"
#include "PlatformDependent/Win/Input.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendCodePoint(InputManager& input, uint32_t c)
{
    // The longest form is four bytes, so the fifth stays zero and ends the string.
    char bytes[5] = {};
    if (c < 0x80)
        bytes[0] = char(c);
    else if (c < 0x800)
    {
        bytes[0] = char(0xC0 | (c >> 6));
        bytes[1] = char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // U+20AC gives 0xE2 0x82 0xAC: the top 4 bits, then two groups of 6.
        bytes[0] = char(0xE0 | (c >> 12));
        bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = char(0x80 | (c & 0x3F));
    }
    else
    {
        bytes[0] = char(0xF0 | (c >> 18));
        bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = char(0x80 | (c & 0x3F));
    }
    input.AppendInputString(bytes);
}

WideString ReadCompositionString(HIMC context, DWORD index)
{
    // A null buffer asks for the size in bytes. Zero and the negative error codes both give an
    // empty string.
    const LONG bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
    if (bytes <= 0)
        return WideString();
    WideString text(size_t(bytes) / sizeof(char16_t), u'\0');
    const LONG copied = ImmGetCompositionStringW(context, index, &text[0], DWORD(bytes));
    // The second read can fail or return less, so the text is cut to what arrived.
    text.resize(copied > 0 ? size_t(copied) / sizeof(char16_t) : 0);
    return text;
}

// Each unit is a GUI character event (as the keyboard sends them); the input string gets the
// characters.
void CommitText(HWND window, const WideString& text)
{
    // The lParam of 1 is a repeat count with the release bit clear; with that bit set
    // MakeGUIEventFromMessage would drop the character.
    for (char16_t unit : text)
        SendGUIEventForMessage(window, WM_CHAR, WPARAM(unit), 1);
    AppendInputCharacters(text.data(), int(text.size()));
}

// A script's float offset from a window edge as a screen coordinate: NaN as 0, truncated, the
// sum clamped to the int range.
LONG OffsetCoordinate(float offset, LONG edge)
{
    const double lowest = double(std::numeric_limits<int>::min()), highest = double(std::numeric_limits<int>::max());
    // Only NaN differs from itself. An offset of -12.7 from edge 100 gives -12 + 100 = 88.
    const double value = offset == offset ? std::trunc(double(offset)) + double(edge) : double(edge);
    return LONG(std::max(lowest, std::min(highest, value)));
}
} // namespace

void AppendInputCharacter(char16_t character)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || IsHighSurrogate(character) || IsLowSurrogate(character))
        return;
    AppendCodePoint(*input, character);
}

void AppendInputCharacters(const char16_t* units, int count)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const char16_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(units[i + 1]))
        {
            // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
            // then skips the low half.
            AppendCodePoint(*input, 0x10000u + ((uint32_t(unit) - 0xD800u) << 10) + (uint32_t(units[i + 1]) - 0xDC00u));
            ++i;
        }
        else if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit))
            AppendCodePoint(*input, unit);
    }
}

bool HandleIMEMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HIMC context = ImmGetContext(window);
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
    {
        ImmReleaseContext(window, context);
        return false;
    }
    // The wish can change between messages, so it is checked on each one. After the default
    // context is associated again it has to be fetched anew.
    if (input->ShouldEnableIME() && context == nullptr)
    {
        ImmAssociateContextEx(window, nullptr, IACE_DEFAULT);
        context = ImmGetContext(window);
    }
    else if (!input->ShouldEnableIME() && context != nullptr)
    {
        // The context is given back before the window loses it, and the local is cleared so that
        // the code below does not use it.
        ImmReleaseContext(window, context);
        ImmAssociateContext(window, nullptr);
        context = nullptr;
    }

    bool handled = false;
    switch (message)
    {
    case WM_IME_STARTCOMPOSITION:
        result = 0;
        handled = true;
        break;
    case WM_IME_ENDCOMPOSITION: input->SetCompositionString(EngineString()); break;
    case WM_IME_COMPOSITION:
    {
        const WideString composition = ReadCompositionString(context, GCS_COMPSTR);
        if (!composition.empty())
            input->SetCompositionString(ConvertWideToUTF8(composition));
        // One message can carry both a new composition and a result, so this is no alternative to
        // the step above.
        if (lParam & GCS_RESULTSTR)
            CommitText(window, ReadCompositionString(context, GCS_RESULTSTR));
        result = 0;
        handled = true;
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    {
        // A click commits the pending text. The message stays unhandled, so the click itself still
        // takes its normal way.
        const WideString composition = ReadCompositionString(context, GCS_COMPSTR);
        if (!composition.empty())
        {
            CommitText(window, composition);
            ImmSetOpenStatus(context, FALSE);
            // Without this the next click would find the same text and commit it again.
            ImmSetCompositionStringW(context, SCS_SETSTR, u"", 0, u"", 0);
        }
        break;
    }
    case WM_IME_NOTIFY:
    {
        if (wParam == IMN_SETCONVERSIONMODE)
        {
            DWORD conversion = 0, sentence = 0;
            if (ImmGetConversionStatus(context, &conversion, &sentence))
                input->SetIMEIsSelected((conversion & IME_CMODE_NATIVE) != 0);
        }
        const ScreenManager* screen = GetScreenManagerPtr();
        if (screen != nullptr && screen->IsFullscreen() &&
            (wParam == IMN_CHANGECANDIDATE || wParam == IMN_CLOSECANDIDATE || wParam == IMN_OPENCANDIDATE))
        {
            result = 0;
            handled = true;
        }
        break;
    }
    case WM_IME_REQUEST:
        if (wParam == IMR_QUERYCHARPOSITION && lParam != 0)
        {
            IMECHARPOSITION* position = reinterpret_cast<IMECHARPOSITION*>(lParam);
            // Stays zero if the window rectangle cannot be read; the offsets then count from the
            // screen's origin.
            RECT rect = {0, 0, 0, 0};
            GetWindowRect(window, &rect);
            const Vector2f cursor = input->GetCompositionCursorPos();
            position->pt.x = OffsetCoordinate(cursor.x, rect.left);
            position->pt.y = OffsetCoordinate(cursor.y, rect.top + 30);
            result = 1;
            handled = true;
        }
        break;
    default: break;
    }
    ImmReleaseContext(window, context);
    return handled;
}
