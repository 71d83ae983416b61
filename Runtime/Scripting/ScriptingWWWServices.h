#pragma once
// What the scripts' web requests need of the texture, audio and movie subsystems, which lie
// above the scripting host: the player installs the entries at start-up. Null entries: no
// texture, no clip, no movie is made, and LoadImageIntoTexture leaves the texture as it is.
#include <cstddef>
#include <cstdint>

class Object;
class WWW;

struct ScriptingWWWServices
{
    // A new, empty Texture2D (its wrapper is made by the caller). Main thread.
    Object* (*createTexture2D)() = nullptr;
    // The object is a live Texture2D.
    bool (*isTexture2D)(Object& object) = nullptr;
    // The texture's format number.
    int (*getTextureFormat)(Object& texture) = nullptr;
    // Decodes the image (JPEG, PNG, else the placeholder) into the texture; compress mode 0
    // keeps it uncompressed, 2 compresses to the texture's compressed format.
    void (*loadImageIntoTexture)(Object& texture, const uint8_t* data, size_t size, int compressMode,
                                 bool markNonReadable) = nullptr;
    // A new clip playing from the request, null when it cannot be made.
    Object* (*createAudioClipFromWWW)(WWW& request, bool threeD, bool stream, int audioType) = nullptr;
    // A new movie texture playing from the request, null without movie support.
    Object* (*createMovieTextureFromWWW)(WWW& request) = nullptr;
};

void SetScriptingWWWServices(const ScriptingWWWServices& services);
const ScriptingWWWServices& GetScriptingWWWServices();

// Whether scripts may read the screen's pixels: switched off for the rest of the run once a
// texture was filled from a request whose access policy does not allow reading it.
bool IsScriptScreenReadingAllowed();
void DisallowScriptScreenReading();
// Back to the start of the run (tests that cleared the switch restore it).
void AllowScriptScreenReadingForTests();
