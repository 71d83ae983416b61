#pragma once
// The step every device's SetTextureCombiners shares: each texture stage's 80-byte texture data
// (from its environment in the sheet, empty without one) and its constant colour.
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TexStage.h"

// Fills records[i] and colors[i] for the first count stages.
inline void PrepareTextureCombinerStages(const Prismel::TexStage* stages, int count,
                                         const Prismel::PropertyValueSheet* props, Prismel::TexEnvData* records,
                                         float (*colors)[4])
{
    for (int i = 0; i < count; ++i)
    {
        const Prismel::TexStage& stage = stages[i];
        if (Prismel::TexEnv* env = Prismel::GetTexEnvForBinding(stage.texture, props))
            env->PrepareData(i, props, records[i]);
        else
            records[i] = Prismel::TexEnvData();
        stage.constantColor.Evaluate(props, colors[i]);
    }
}
