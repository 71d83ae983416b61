#pragma once
// Puts ProceduralMaterial (185), ProceduralTexture (186) and SubstanceArchive (184) in place of
// their placeholders with their transfer slots, and gives the package class the post-initialise
// and clean-up callbacks that create and destroy the SubstanceSystem. Called before the class
// registry is built.
void RegisterProceduralClasses();
