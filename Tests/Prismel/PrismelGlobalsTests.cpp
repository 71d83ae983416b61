// The Prismel globals: InitPrismel publishes the global sheet, the six default environments
// and the global LOD limit once; CleanupPrismel releases them and forgets tags and keywords.
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "External/prismel/Library/PrismelParseState.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"

using namespace Prismel;

// Takes the globals through one life: set up, set up again, filled by a parse, then released. The
// sheet and LOD limit found at the start are shared with the rest of the process, so they are
// saved first and put back last. CleanupPrismel leaves the global sheet null, which is why the
// restore has to follow it.
TEST(PrismelGlobals, InitOnceAndCleanup)
{
    PropertyValueSheet* saved = GetGlobalProperties();
    const int savedLOD = IntShader::GetGlobalMaximumLOD();
    // A value other than INT_MAX, so the check below shows that InitPrismel writes the limit.
    IntShader::SetGlobalMaximumLOD(5);
    InitPrismel();
    EXPECT_EQ(IntShader::GetGlobalMaximumLOD(), INT_MAX);
    PropertyValueSheet* global = GetGlobalProperties();
    ASSERT_NE(global, nullptr);
    EXPECT_NE(global, saved);
    // The index is also the dimension of the environment, so 0 to 5 are filled and 6 gives null.
    for (int d = 0; d < 6; ++d)
    {
        ASSERT_NE(GetDefaultTexEnv(d), nullptr);
        EXPECT_EQ(GetDefaultTexEnv(d)->GetPropertyDimension(), d);
    }
    EXPECT_EQ(GetDefaultTexEnv(6), nullptr);
    InitPrismel(); // a second call keeps the first objects
    EXPECT_EQ(GetGlobalProperties(), global);

    TagNameToID("PrismelGlobalsTag");
    ShaderKeywords::GetKeywordIndex("PRISMEL_GLOBALS_KEYWORD");
    ShaderErrorList errors;
    const char* text = "Shader \"Named\" { }";
    IntermediateShader* parsed = ParseShaderText(text, std::strlen(text), kGfxDeviceKindNull, errors);
    ASSERT_NE(parsed, nullptr);
    // The current shader name outlives the tree it came from, until CleanupPrismel empties it.
    VORNA_DELETE(parsed, kMemShader);
    EXPECT_EQ(GetCurrentShaderName(), "Named");

    CleanupPrismel();
    EXPECT_EQ(GetGlobalProperties(), nullptr);
    EXPECT_EQ(GetDefaultTexEnv(0), nullptr);
    EXPECT_EQ(FindTagID("PrismelGlobalsTag"), -1);
    EXPECT_EQ(ShaderKeywords::GetKeywordCount(), 0);
    EXPECT_TRUE(GetCurrentShaderName().empty());

    SetGlobalProperties(saved);
    IntShader::SetGlobalMaximumLOD(savedLOD);
}
