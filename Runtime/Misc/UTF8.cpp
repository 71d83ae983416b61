/*
 * Two core loops convert between UTF-8 bytes and UTF-16 units, and the wrappers below them size
 * the buffers and reduce the result to a bool. Each loop checks a whole sequence and its room in
 * the target before writing any of it, so the counts it reports end on a sequence boundary. The
 * string wrappers convert into a temporary and swap it in on success.
 */
#include "Runtime/Misc/UTF8.h"

namespace
{
// Trailing bytes that follow a lead byte (0x80-0xBF never lead; rejected below).
inline int TrailingBytes(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Indexed by the trailing byte count; each entry is the sum that the marker bits of lead and
// trailing bytes add up to when the raw bytes are accumulated six bits at a time.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

// Reads all of the length given, so the caller must first know that many bytes exist. A length of
// 1 skips the loop and the switch, which leaves the last line to reject a stray trailing byte such
// as 0x80.
bool IsLegalUTF8(const uint8_t* s, int length)
{
    if (length > 4)
        return false;
    for (int i = length - 1; i >= 1; --i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        // Limits on the second byte for particular leads: E0 and F0 exclude overlong forms, ED
        // excludes surrogates, and F4 excludes values above U+10FFFF.
        switch (s[0])
        {
        case 0xE0: if (s[1] < 0xA0) return false; break;
        case 0xED: if (s[1] > 0x9F) return false; break;
        case 0xF0: if (s[1] < 0x90) return false; break;
        case 0xF4: if (s[1] > 0x8F) return false; break;
        default: break;
        }
    }
    // C0 and C1 could only start overlong two-byte forms, so they are refused together with the
    // trailing bytes.
    return !((s[0] >= 0x80 && s[0] < 0xC2) || s[0] > 0xF4);
}
}

UTFConversionResult ConvertUTF8toUTF16Units(const char* source, int sourceLength, uint16_t* target, int capacity,
                                            int* unitsWritten, int* bytesRead)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
    int in = 0, out = 0;
    UTFConversionResult result = kUTFConversionOK;
    while (in < sourceLength)
    {
        // ASCII runs are the common case: copy them without the table walk.
        if (s[in] < 0x80)
        {
            if (out >= capacity)
            {
                result = kUTFTargetExhausted;
                break;
            }
            target[out++] = s[in++];
            continue;
        }
        const int extra = TrailingBytes(s[in]);
        // Must come before the legality check, which would otherwise read past the end of the
        // source. A sequence cut short is therefore reported as exhausted even if the bytes
        // present are illegal.
        if (in + extra >= sourceLength)
        {
            result = kUTFSourceExhausted;
            break;
        }
        if (!IsLegalUTF8(s + in, extra + 1))
        {
            result = kUTFSourceIllegal;
            break;
        }
        uint32_t c = 0;
        for (int i = 0; i <= extra; ++i)
            c = (c << 6) + s[in + i];
        // Removes all marker bits at once. For C3 A9 the sum is 0x30C0 + 0xA9 = 0x3169, and taking
        // off 0x3080 gives U+00E9.
        c -= kOffsetsFromUTF8[extra];
        if (c <= 0xFFFF)
        {
            if (out >= capacity)
            {
                result = kUTFTargetExhausted;
                break;
            }
            target[out++] = (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : uint16_t(c);
        }
        else if (c <= 0x10FFFF)
        {
            // A pair needs two free units; stopping here keeps half a pair out of the target.
            if (out + 1 >= capacity)
            {
                result = kUTFTargetExhausted;
                break;
            }
            // U+1F600 becomes 0xF600 here, whose upper ten bits 0x3D give D83D and lower ten bits
            // 0x200 give DE00.
            c -= 0x10000;
            target[out++] = uint16_t((c >> 10) + 0xD800);
            target[out++] = uint16_t((c & 0x3FF) + 0xDC00);
        }
        else
        {
            if (out >= capacity)
            {
                result = kUTFTargetExhausted;
                break;
            }
            target[out++] = 0xFFFD;
        }
        in += extra + 1;
    }
    *unitsWritten = out;
    *bytesRead = in;
    return result;
}

UTFConversionResult ConvertUTF16toUTF8Bytes(const uint16_t* source, int sourceLength, char* target, int capacity,
                                            int* bytesWritten, int* unitsRead)
{
    int in = 0, out = 0;
    UTFConversionResult result = kUTFConversionOK;
    while (in < sourceLength)
    {
        uint32_t c = source[in];
        int used = 1;
        // The bound on the next index is tested before that unit is read. A high surrogate without
        // a low one after it falls through as a single unit and takes three bytes.
        if (c >= 0xD800 && c <= 0xDBFF && in + 1 < sourceLength && source[in + 1] >= 0xDC00 &&
            source[in + 1] <= 0xDFFF)
        {
            c = ((c - 0xD800) << 10) + (source[in + 1] - 0xDC00) + 0x10000;
            used = 2;
        }
        const int bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (out + bytes > capacity)
        {
            result = kUTFTargetExhausted;
            break;
        }
        static const uint8_t kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
        // Filled from the last byte backwards, since each step takes the lowest six bits. U+20AC
        // writes AC, then 82, and the remaining 2 joins the E0 mark to make E2.
        for (int i = bytes - 1; i >= 1; --i)
        {
            target[out + i] = char(0x80 | (c & 0x3F));
            c >>= 6;
        }
        target[out] = char(c | kFirstByteMark[bytes]);
        out += bytes;
        in += used;
    }
    *bytesWritten = out;
    *unitsRead = in;
    return result;
}

bool ConvertUTF8toUTF16(const char* source, int sourceLength, uint16_t* target, int* targetLength)
{
    // The bytes read are not passed on: 41 C3 gives one unit and true, with the unfinished C3 left
    // out.
    int written = 0, read = 0;
    // One unit per byte at most, so the target never runs out.
    if (ConvertUTF8toUTF16Units(source, sourceLength, target, sourceLength, &written, &read) == kUTFSourceIllegal)
    {
        *targetLength = 0;
        return false;
    }
    *targetLength = written;
    return true;
}

bool ConvertUTF8StringToUTF16(const EngineString& utf8, UTF16Array& utf16)
{
    // Converted aside so that a failure leaves the caller's text as it was.
    UTF16Array converted(utf8.size());
    int length = 0;
    if (!ConvertUTF8toUTF16(utf8.data(), int(utf8.size()), converted.data(), &length))
        return false;
    converted.resize(size_t(length));
    utf16.swap(converted);
    return true;
}

bool ConvertUTF16ToUTF8String(const uint16_t* units, int length, EngineString& utf8)
{
    // A single unit takes at most three bytes and a surrogate pair four for its two units, so four
    // per unit is enough room; the surplus is cut off after the conversion.
    EngineString converted(size_t(length) * 4, '\0');
    int written = 0, read = 0;
    if (ConvertUTF16toUTF8Bytes(units, length, &converted[0], int(converted.size()), &written, &read) !=
        kUTFConversionOK)
        return false;
    converted.resize(size_t(written));
    utf8.swap(converted);
    return true;
}

bool ConvertUTF16ToUTF8String(const UTF16Array& utf16, EngineString& utf8)
{
    return ConvertUTF16ToUTF8String(utf16.data(), int(utf16.size()), utf8);
}
