// A clip written into a data folder by the data-folder tool's "animationClip" filler and loaded
// through the persistent manager: its fields, curves, event and muscle constant, the single
// exactly sized arena block, and its users told of the load.
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tools/DataFolderBuilder/AnimationClipFiller.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

// The filled clip and the plain one come from the same file, so the test shows both what the
// filler adds and what a clip holds without it.
TEST(AnimationClipFile, AFilledClipLoadsFromADataFolder)
{
    // The script's fill line refers to the filler by this name, so it is registered before the
    // script is parsed and built.
    RegisterDataFolderFiller("animationClip", &FillAnimationClip);
    DataFolderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse("file sharedassets0.assets\n"
                              "object 2 AnimationClip\nset m_Name \"Wave\"\nfill animationClip\nset m_WrapMode 2\n"
                              "object 3 AnimationClip\nset m_Name \"Plain\"\nset m_SampleRate 30\n",
                              error))
        << error;
    TempFolder folder;
    ASSERT_TRUE(builder.Build(folder.Sub("").c_str(), error)) << error;
    const EngineString path = folder.Sub("sharedassets0.assets");

    // Installed before the load, so the callback made while the clip awakes reaches the log. No
    // user is linked to the clip, hence no "message" entry is expected.
    ClipEventRecorder recorder;
    const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 2);
    AnimationClip* clip = dynamic_cast<AnimationClip*>(ReadObjectFromPersistentManager(id));
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Wave", clip->GetName());
    EXPECT_EQ(2, clip->GetWrapMode());
    EXPECT_EQ(60.0f, clip->GetSampleRate());
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), clip->GetRange());
    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    // A quarter turn about y: the half angle is 45 degrees, and its sine and cosine are both
    // 0.70710678.
    const Quaternionf end = clip->GetRotationCurves()[0].curve.EvaluateClamp(1.0f);
    EXPECT_NEAR(0.70710678f, end.y, 1e-6f);
    EXPECT_NEAR(0.70710678f, end.w, 1e-6f);
    ASSERT_EQ(1u, clip->GetEvents().size());
    EXPECT_EQ("OnClipEvent", clip->GetEvents()[0].functionName);
    ASSERT_NE(nullptr, clip->GetMuscleClip());
    EXPECT_EQ(3u, clip->GetMuscleClip()->m_Clip->m_StreamedClip.curveCount);
    ASSERT_EQ(1u, clip->GetMuscleArena().GetBlockCount());
    // Capacity equal to the stored size, in a single block, means the reserve was made from that
    // size and the constant fitted without opening another block.
    EXPECT_EQ(size_t(clip->GetMuscleClipSize()), clip->GetMuscleArena().GetBlockCapacity(0));
    EXPECT_EQ((std::vector<std::string>{"modified"}), ClipEventLog()) << "awoken after the load";

    // Object 3 has no fill line. With neither curves nor events its range is the 0 to 1 fallback,
    // and its constant exists but does not count as a muscle clip.
    const int plainID = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 3);
    AnimationClip* plain = dynamic_cast<AnimationClip*>(ReadObjectFromPersistentManager(plainID));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(30.0f, plain->GetSampleRate());
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), plain->GetRange());
    EXPECT_NE(nullptr, plain->GetMuscleConstant()) << "written with a default constant";
    EXPECT_EQ(nullptr, plain->GetMuscleClip());
    UnloadObjectWithInstanceID(plainID);
    UnloadObjectWithInstanceID(id);
}
