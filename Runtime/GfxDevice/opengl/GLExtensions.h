#pragma once
// Extension queries of the desktop OpenGL device, the display adapter's IDs and the caches
// they keep for the process (OpenGL and WGL extension strings, the WGL line logged once).

// True when name is a whole word of the space-separated list; false for a null, empty or
// spaced name, or a null list.
bool IsExtensionInList(const char* list, const char* name);
// The cached GL_EXTENSIONS string (fetched through the function table on first need; empty
// when the driver answers null).
const char* GetGLExtensionsString();
bool IsGLExtensionSupported(const char* name);
// The WGL extension string (fetched and logged as "    WGL extensions: %s\n" on the first call).
bool IsWGLExtensionSupported(const char* name);
// True when the driver lists the three S3TC formats among its compressed formats.
bool HasS3TCTextureFormats();
// The "VEN_" and "DEV_" numbers of the primary display device; 0 when there is none.
void GetDisplayAdapterIds(int& vendorID, int& deviceID);
// Forgets the cached strings and the logged flag (for a new device and for tests).
void ResetGLExtensionCaches();
