/*
 * SafeFormatV walks the format once, turns each number into digits with ToDigits and lets PutField
 * add sign and padding. Every formatted character goes through SafeOutput::Put, the one place that
 * enforces the buffer's size, so text that does not fit is dropped while the arguments are still
 * consumed in step. The other functions are plain loops that copy, measure or write text.
 */
#include "Platform/DbgHelp/SafeFormat.h"
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace
{
struct SafeOutput
{
    char* out;
    size_t size;
    size_t length;

    void Put(char c)
    {
        // One byte stays reserved for the terminator: with size 4 at most 3 characters are kept.
        // Written as a sum, the test also holds for size 0, where size - 1 would wrap.
        if (length + 1 < size)
            out[length++] = c;
    }
    void Repeat(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
};

// Digits of value in the base, most significant first, into digits; returns their count.
int ToDigits(unsigned long long value, unsigned base, bool upper, char* digits)
{
    const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The longest result is 20 digits, for the largest 64-bit value in base 10.
    char reversed[32];
    int count = 0;
    // The body runs before the test, so 0 still gives one digit.
    do
    {
        reversed[count++] = table[value % base];
        value /= base;
    } while (value != 0);
    for (int i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    return count;
}

// Pads text to width, counting the sign. For -42 and width 6, spaces give "   -42", zeros give
// "-00042" and left alignment gives "-42   ", so the minus comes after space padding but before
// zero padding. Left alignment wins over zeros, and text longer than width is not cut.
void PutField(SafeOutput& output, const char* text, int length, bool negative, int width, bool leftAlign, bool zeroPad)
{
    const int total = length + (negative ? 1 : 0);
    const int padding = width > total ? width - total : 0;
    if (!leftAlign && !zeroPad)
        output.Repeat(' ', padding);
    if (negative)
        output.Put('-');
    if (!leftAlign && zeroPad)
        output.Repeat('0', padding);
    for (int i = 0; i < length; ++i)
        output.Put(text[i]);
    if (leftAlign)
        output.Repeat(' ', padding);
}
}

size_t SafeFormatV(char* out, size_t size, const char* format, va_list arguments)
{
    SafeOutput output = {out, size, 0};
    for (const char* p = format; *p != 0; ++p)
    {
        if (*p != '%')
        {
            output.Put(*p);
            continue;
        }
        ++p;
        bool leftAlign = false, zeroPad = false;
        // Flags may come in any order. The leading 0 of "06" is taken here as a flag, which leaves
        // 6 for the width.
        for (;; ++p)
        {
            if (*p == '-')
                leftAlign = true;
            else if (*p == '0')
                zeroPad = true;
            else
                break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        int longs = 0;
        bool sizeType = false;
        for (;; ++p)
        {
            if (*p == 'l')
                ++longs;
            else if (*p == 'z')
                sizeType = true;
            else
                break;
        }
        char digits[32];
        switch (*p)
        {
        case 'd':
        case 'i':
        {
            // Each branch must name the type the caller passed, since va_arg with another type
            // could misread this argument and those after it.
            long long value = sizeType ? (long long)va_arg(arguments, ptrdiff_t)
                              : longs >= 2 ? va_arg(arguments, long long)
                              : longs == 1 ? va_arg(arguments, long)
                                           : va_arg(arguments, int);
            const bool negative = value < 0;
            // Negating as unsigned avoids overflow for the smallest long long, whose magnitude no
            // long long can hold.
            const unsigned long long magnitude = negative ? 0ull - (unsigned long long)value : (unsigned long long)value;
            PutField(output, digits, ToDigits(magnitude, 10, false, digits), negative, width, leftAlign, zeroPad);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        {
            unsigned long long value = sizeType ? va_arg(arguments, size_t)
                                       : longs >= 2 ? va_arg(arguments, unsigned long long)
                                       : longs == 1 ? va_arg(arguments, unsigned long)
                                                    : va_arg(arguments, unsigned);
            const unsigned base = *p == 'u' ? 10 : 16;
            PutField(output, digits, ToDigits(value, base, *p == 'X', digits), false, width, leftAlign, zeroPad);
            break;
        }
        case 'p':
        {
            const uintptr_t value = (uintptr_t)va_arg(arguments, void*);
            // Pointers print as 16 hex digits, so every address lines up.
            const int count = ToDigits(value, 16, false, digits);
            // An address has at most 16 hex digits, so the count is not negative; a width in the
            // format is ignored.
            output.Repeat('0', 16 - count);
            PutField(output, digits, count, false, 0, false, false);
            break;
        }
        case 'c':
        {
            const char c = char(va_arg(arguments, int));
            PutField(output, &c, 1, false, width, leftAlign, false);
            break;
        }
        case 's':
        {
            const char* text = va_arg(arguments, const char*);
            if (text == nullptr)
                text = "(null)";
            int length = 0;
            while (text[length] != 0)
                ++length;
            PutField(output, text, length, false, width, leftAlign, false);
            break;
        }
        case '%':
            output.Put('%');
            break;
        case 0:
            // Stepping back lets the loop's ++p land on the terminator again instead of running
            // past it.
            --p; // a lone '%' at the end prints nothing
            break;
        default:
            // An unknown conversion is printed as it stands and takes no argument.
            output.Put('%');
            output.Put(*p);
            break;
        }
    }
    if (size > 0)
        out[output.length] = 0;
    return output.length;
}

size_t SafeFormat(char* out, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const size_t length = SafeFormatV(out, size, format, arguments);
    va_end(arguments);
    return length;
}

bool SafeWriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, since retrying it could loop forever.
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

bool SafeWriteText(int fd, const char* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return SafeWriteAll(fd, text, length);
}

size_t SafeCopyText(char* out, size_t size, const char* text)
{
    if (size == 0)
        return 0;
    size_t i = 0;
    // A null text is copied as an empty one.
    for (; text != nullptr && text[i] != 0 && i + 1 < size; ++i)
        out[i] = text[i];
    out[i] = 0;
    return i;
}

const char* SafeLastPathComponent(const char* path)
{
    const char* last = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '/')
            last = p + 1;
    return last;
}
