/*
 * Gives each particle a position from 0 to 1 in the tile sequence: the curve at its age times
 * cycles, with the whole part dropped, runs over the full sheet or over one row.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/UVModule.h"

void UVModule::Update(const ParticleSystemParticles& ps, float* frames, size_t from, size_t to) const
{
    // One row's share of the sheet.
    const float rowHeight = (1.0f / float(tilesX * tilesY)) * float(tilesX);
    for (size_t i = from; i < to; ++i)
    {
        const float rf = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemUVFrameRandomOffset);
        const float x = cycles * frameOverTime.Evaluate(ParticleNormalizedAge(ps, i), rf);
        const float u = x - std::floor(x);
        if (animationType == 0)
            frames[i] = u;
        else if (animationType == 1)
        {
            float start;
            if (randomRow)
                start = std::floor(RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemUVRowRandomOffset) *
                                   float(tilesY)) * rowHeight;
            else
                start = rowHeight * std::floor(float(tilesY) * (float(rowIndex) * rowHeight));
            // With 4 rows, start 0.5 and u 0.5 give 0.625, the middle of the third row.
            frames[i] = start * (1.0f - u) + u * (start + rowHeight);
        }
    }
}
