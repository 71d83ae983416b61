#include <gtest/gtest.h>
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/TransformState.h"

TEST(TransformState, ViewAndWorldViewFollowTheDirtyBits)
{
    BuiltinShaderParamValues builtins;
    TransformState state;
    EXPECT_EQ(7u, state.dirtyFlags);
    // projection = scale (2, 3, 4); view = translation (1, 2, 3)
    const float proj[16] = { 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1 };
    const float view[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1 };
    builtins.SetMatrixParam(kShaderMatProj, proj);
    state.worldMatrix[0] = 5.0f;
    state.dirtyFlags = 0;
    state.SetViewMatrix(view, builtins);
    EXPECT_EQ(3u, state.dirtyFlags);
    EXPECT_EQ(1.0f, state.worldMatrix[0]); // world reset to identity
    // view-projection = proj x view: translation column becomes (2, 6, 12, 1).
    const float* vp = builtins.GetMatrixParam(kShaderMatViewProj);
    EXPECT_EQ(2.0f, vp[0]);
    EXPECT_EQ(2.0f, vp[12]);
    EXPECT_EQ(6.0f, vp[13]);
    EXPECT_EQ(12.0f, vp[14]);
    EXPECT_EQ(1.0f, vp[15]);

    // world = scale 2: world-view = view x world, diagonal 2 and translation (1, 2, 3).
    const float world[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1 };
    std::copy(world, world + 16, state.worldMatrix);
    state.UpdateWorldViewMatrix(builtins);
    EXPECT_EQ(0u, state.dirtyFlags);
    EXPECT_EQ(2.0f, state.worldViewMatrix[0]);
    EXPECT_EQ(2.0f, state.worldViewMatrix[10]);
    EXPECT_EQ(1.0f, state.worldViewMatrix[12]);
    EXPECT_EQ(3.0f, state.worldViewMatrix[14]);
    // Not dirty: a changed world is not picked up until a bit is set.
    state.worldMatrix[0] = 9.0f;
    state.UpdateWorldViewMatrix(builtins);
    EXPECT_EQ(2.0f, state.worldViewMatrix[0]);
    state.dirtyFlags |= TransformState::kWorldDirty;
    state.UpdateWorldViewMatrix(builtins);
    EXPECT_EQ(9.0f, state.worldViewMatrix[0]);
}
