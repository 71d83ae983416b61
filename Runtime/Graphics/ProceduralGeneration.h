#pragma once
// The generation step of procedural materials (ProceduralMaterial::ProcessRequest and
// ApplyTextureInput) as the SubstanceSystem's worker reaches it.

// Fills the generation and image-input entries of ProceduralGenerationServices, keeping the others.
void InstallProceduralGenerationStep();
