/*
 * Decodes one sequence at a time, checks it, and stores it as one or two 16-bit units, low byte
 * first. No terminator is added.
 */
#include "Platform/DbgHelp/SafeUtf16.h"
#include <cstdint>

size_t ConvertUtf8ToUtf16LEBytes(const char* text, unsigned char* out, size_t size)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t written = 0;
    auto put = [&](uint32_t unit) {
        if (written + 2 > size)
            return false;
        out[written++] = (unsigned char)(unit & 0xff);
        out[written++] = (unsigned char)(unit >> 8);
        return true;
    };
    while (*p != 0)
    {
        uint32_t code = 0xFFFD;
        int length = 1;
        const unsigned char lead = p[0];
        if (lead < 0x80)
            code = lead;
        else
        {
            int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
            if (lead >= 0xF5)
                extra = 0;
            uint32_t value = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
            int i = 1;
            // The terminator is not a continuation byte, so a sequence cut by the end of the text
            // stops here and nothing past it is read.
            for (; i <= extra && (p[i] & 0xC0) == 0x80; ++i)
                value = (value << 6) | (p[i] & 0x3F);
            if (extra > 0 && i == extra + 1)
            {
                const uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
                // Rejects overlong forms, surrogates and values past the last code point. E0 80 80
                // decodes to 0, below 0x800, and its three bytes become one U+FFFD.
                if (value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                    code = value;
                length = extra + 1;
            }
            else
                length = i; // a cut sequence: its bytes so far become one replacement
        }
        p += length;
        bool ok;
        // U+1F600 leaves 0xF600 after the subtraction and is stored as the units D83D DE00.
        if (code >= 0x10000)
            ok = put(0xD800 + ((code - 0x10000) >> 10)) && put(0xDC00 + ((code - 0x10000) & 0x3FF));
        else
            ok = put(code);
        if (!ok)
            break;
    }
    return written;
}
