#pragma once
// Puts ProceduralMaterial (185) and ProceduralTexture (186) in place of their placeholders with
// their transfer slots, and gives the package class (184, still its placeholder) the
// post-initialise and clean-up callbacks that create and destroy the SubstanceSystem. Called
// before the class registry is built.
void RegisterProceduralClasses();
