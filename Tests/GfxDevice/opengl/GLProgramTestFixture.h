#pragma once
// A 16 x 16 window context on Mesa with identity matrices, for tests that bind GPU programs
// through the device and draw a full-window quad with its immediate mode.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

class GLProgramTest : public ::testing::Test
{
protected:
    static const int kSize = 16;

    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gl.MakeClearedWindowContext(kSize));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Device().SetProjectionMatrix(identity);
        Device().SetViewMatrix(identity);
        Device().SetWorldMatrix(identity);
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        Prismel::ProgramVariant* const none[kShaderTypeCount] = {};
        Device().SetShaders(none, nullptr);
        Device().DisableFog();
        for (Prismel::ProgramVariant* variant : m_Variants)
        {
            variant->ReleaseGpuProgram();
            VORNA_DELETE(variant, kMemShader);
        }
        for (GfxTextureId texture : m_Textures)
            Device().DeleteTexture(texture);
        ReleaseWindowGraphicsContext();
    }
    // A 1 x 1 RGBA texture (point sampled) bound to the sheet's _MainTex, deleted with the fixture.
    GfxTextureId MakeMainTexture(Prismel::PropertyValueSheet& sheet, const UInt8 rgba[4])
    {
        const GfxTextureId texture = Device().CreateTextureID();
        Device().UploadTexture2D(texture, kTexDim2D, rgba, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        Device().SetTextureParams(texture, kTexDim2D, 0, 0, 1, false, 0);
        sheet.SetTextureWithSize(FastPropertyName("_MainTex"), texture, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f);
        m_Textures.push_back(texture);
        return texture;
    }
    // A program variant the device creates from the text, released with the fixture.
    Prismel::ProgramVariant& MakeVariant(const char* text)
    {
        GpuProgramCreationOutput output;
        m_Variants.push_back(VORNA_NEW(Prismel::ProgramVariant, kMemShader)(text, output));
        EXPECT_TRUE(output.errors.empty()) << (output.errors.empty() ? "" : output.errors[0].message.c_str());
        EXPECT_NE(nullptr, m_Variants.back()->GetGpuProgram()) << text;
        return *m_Variants.back();
    }
    GLGfxDevice& Device() { return gl.Device(); }
    // Binds the vertex (or GLSL) and fragment variants with the sheet's values.
    void SetPrograms(Prismel::ProgramVariant* vertex, Prismel::ProgramVariant* fragment,
                     const Prismel::PropertyValueSheet* sheet)
    {
        Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex;
        programs[kShaderFragment] = fragment;
        Device().SetShaders(programs, sheet);
    }
    // A full-window quad at depth z through the device's immediate mode (which runs BeforeDrawCall).
    void DrawQuad(float z)
    {
        Device().ImmediateBegin(kPrimitiveQuads);
        Device().ImmediateVertex(-1, -1, z);
        Device().ImmediateVertex(1, -1, z);
        Device().ImmediateVertex(1, 1, z);
        Device().ImmediateVertex(-1, 1, z);
        Device().ImmediateEnd();
    }
    // The centre pixel within 2 LSB of the colour (0-1 components).
    void ExpectPixel(const float expected[4], const char* what)
    {
        unsigned char got[4];
        ReadPixel(kSize / 2, kSize / 2, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(std::lround(expected[i] * 255.0f), got[i], 2) << what << ", component " << i;
    }
    // mix(fog colour, colour, factor) on rgb; alpha is the colour's.
    static void Fogged(const float colour[4], const float fogColour[4], float factor, float out[4])
    {
        for (int i = 0; i < 3; ++i)
            out[i] = fogColour[i] * (1.0f - factor) + colour[i] * factor;
        out[3] = colour[3];
    }

    GLTestDevice gl;

private:
    std::vector<Prismel::ProgramVariant*> m_Variants;
    std::vector<GfxTextureId> m_Textures;
};
