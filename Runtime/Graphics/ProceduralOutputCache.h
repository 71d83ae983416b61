#pragma once
// The output cache of procedural materials with loading behaviour 4: each material keeps its
// generated images in a folder of the download cache named after its hash, one file per output
// named after the output's package UID, so that the next load skips the computation. Files:
//   bytes 0-11   the image record, field by field, little-endian: pointer (written 0), u16
//                width, u16 height, u8 engine pixel format, u8 channel order, u8 mipmap count,
//                a spare byte;
//   bytes 12-15  n, the byte count of the image, u32 little-endian;
//   bytes 16-    the n bytes of the image's levels.
// A file is read only when n is the size its record describes and the file holds exactly n
// bytes after the header; anything else is a miss, and the file is deleted.
//
// Worker thread (inside ProcessRequest); the caching manager guards its own index.
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/Hash128.h"

class ProceduralTexture;

// Two lower-case hexadecimal digits per byte of the hash, 32 characters.
EngineString GetCacheFolderLeafName(const Hash128& hash);
// "%u.cache" of the texture's package UID.
EngineString GetCacheFileName(const ProceduralTexture& texture);
// Reads folder/<file name> into the texture's entry of the map (its buffer from the engine's
// allocator); path receives the file's path. False for a miss (the entry may hold a partial record).
bool ReadCacheFile(EngineString& path, SubstanceRequest::OutputMap& outputs, const EngineString& folder, ProceduralTexture& texture);
// Writes one image; true also when the file exists and the texture already shows baked or
// generated pixels. False when space is refused or a write fails.
bool WriteCacheFile(EngineString& path, const EngineString& folder, ProceduralTexture& texture, const SubstanceOutputImage& image);
// The bytes of an image's levels as its record describes them (0 for an unknown format).
size_t GetCachedImageSize(const SubstanceOutputImage& image);
