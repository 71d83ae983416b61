#pragma once
// Linking of procedural materials: a batch of materials is linked together by the linker into
// one piece of linked data, from which the engine makes the one handle they all share. Each
// material's outputs are rebuilt in the channel layout of its texture, only the outputs it uses
// are kept, and with kFlagConstSizeAndSeed its output size and random seed are frozen.
//
// Runs on the SubstanceSystem's worker (its link step) or on the thread that changes a frozen
// input. Runs are serialised by one linker lock, always taken after the materials' inputs lock
// (which a run holds throughout): link-step lock, inputs lock, linker lock, never otherwise.
#include <cstdint>
#include <vector>
#include "Platform/Substance/SubstanceLinker.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Threads/Mutex.h"

// Links the usable materials that have no handle yet; failures mark materials kFlagBroken.
void PackSubstances(std::vector<ProceduralMaterial*>& materials);
// Builds one material's shuffled outputs on the linker handle; false on failure.
bool ShuffleOutputs(SubstanceLinker::LinkerHandle* handle, ProceduralMaterial::TexturePtrs& textures, ProceduralMaterial::Inputs& inputs);
// The linker's report of a renumbered UID (kind 0 output, 1 input) for the current material.
void OnLinkerUIDChanged(void* reserved, int kind, uint32_t oldUID, uint32_t newUID);
// The ShuffleOutput format code of a texture format: 17 DXT5, 7 PVRTC RGBA4, 11 ETC, 0 the rest.
int GetShuffleFormatCode(int textureFormat);
Mutex& GetLinkerLock();
// Fills the linking entry of ProceduralGenerationServices, keeping the others.
void InstallProceduralLinker();
