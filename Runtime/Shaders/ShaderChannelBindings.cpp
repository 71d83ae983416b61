/*
 * Turns a vertex channel name into its channel number by upper-casing a bounded copy and comparing
 * it with a fixed table.
 */
#include "Runtime/Shaders/ShaderChannelBindings.h"

int ShaderChannelFromName(const char* name)
{
    static const char* const kNames[ShaderChannelBindings::kChannelCount] = { "VERTEX", "NORMAL", "COLOR",
                                                                              "TEXCOORD", "TEXCOORD1", "TANGENT" };
    if (name == nullptr)
        return -1;
    // The longest name has 9 letters; a longer text matches none.
    char upper[16];
    size_t length = 0;
    for (; name[length] != '\0'; ++length)
    {
        // Keeps one place for the terminator: 15 characters fit, and a sixteenth returns -1 before
        // it is written.
        if (length + 1 >= sizeof(upper))
            return -1;
        const char c = name[length];
        upper[length] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    upper[length] = '\0';
    for (int channel = 0; channel < ShaderChannelBindings::kChannelCount; ++channel)
        if (std::strcmp(upper, kNames[channel]) == 0)
            return channel;
    return -1;
}
