// The avatar's internal calls reached from C#: the table in its routine and order, the answers
// and setters on a humanoid, a fresh and a destroyed avatar, and the refusal of other threads
// naming the avatar binding file and the call's line.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/kinemo/AvatarConstant.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/AvatarFiller.h"

namespace AvatarBindingsTestsLocal
{
// Starts with two spaces because the refused call's name goes directly before it, as in
// "get_isValid  can only be called from the main thread."
const char kGuardSentence[] =
    "  can only be called from the main thread.\nConstructors and field initializers will be executed from the loading "
    "thread when loading a scene.\nDon't use this function in the constructor or field initializers, instead move "
    "initialization code to the Awake or Start function.";

class AvatarBindingsTest : public BindingCallTest
{
protected:
    AvatarBindingsTest() : BindingCallTest("AvatarCalls") {}

    // Filled runs the builder and gives a humanoid; unfilled leaves the avatar without a constant,
    // which the setters must tolerate. The world keeps the instance ID, not the pointer, so a test
    // may destroy the avatar itself without leaving a dangling pointer in the list.
    Avatar* MakeAvatar(bool filled)
    {
        Avatar* avatar = CreateObjectFromCode<Avatar>();
        world.objects.push_back(avatar->GetInstanceID());
        std::string error;
        if (filled)
        {
            EXPECT_TRUE(BuildAvatarInto(*avatar, true, error)) << error;
        }
        return avatar;
    }
};

TEST_F(AvatarBindingsTest, TheFourCallsAreRegisteredInOrderInTheirRoutine)
{
    const InternalCallTable& table = GetInternalCallTable(5);
    const char* const expected[] = {"VornaEngine.Avatar::get_isValid", "VornaEngine.Avatar::get_isHuman",
                                    "VornaEngine.Avatar::SetMuscleMinMax", "VornaEngine.Avatar::SetParameter"};
    ASSERT_NE(table.names, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(table.names[i], nullptr);
        EXPECT_STREQ(table.names[i], expected[i]);
        EXPECT_NE(table.functions[i], nullptr);
    }
    // The null name ends the table, so this proves there is no fifth call.
    EXPECT_EQ(table.names[4], nullptr);
}

TEST_F(AvatarBindingsTest, AHumanoidAnswersAndTakesItsTuningAFreshAvatarAnswersFalse)
{
    Avatar* humanoid = MakeAvatar(true);
    EXPECT_EQ(Call1("Query", Wrap(humanoid)), "True True");
    EXPECT_EQ(Call1("Tune", Wrap(humanoid)), "tuned");
    const Human& human = *humanoid->GetConstant()->m_Human;
    EXPECT_EQ(human.m_FeetSpacing, 0.25f);
    const Skeleton& skeleton = *human.m_Skeleton;
    // Goes from bone index to skeleton node, from node to its axes entry, and from there to the
    // limit. Neither index is checked, so the built humanoid must map bone 3 to a node that has
    // axes.
    const Limit& knee = skeleton.m_AxesArray[skeleton.m_Node[human.m_HumanBoneIndex[3]].m_AxesId].m_Limit;
    // The limits are kept in radians: -30 degrees becomes about -0.5236 and 120 about 2.0944. The
    // product is taken in double and rounded to float once, because the comparison is exact.
    EXPECT_EQ(knee.m_Min.z, float(-30.0 * 0.01745329238474369));
    EXPECT_EQ(knee.m_Max.z, float(120.0 * 0.01745329238474369));

    Avatar* fresh = MakeAvatar(false);
    EXPECT_EQ(Call1("Query", Wrap(fresh)), "False False");
    EXPECT_EQ(Call1("Each", Wrap(fresh)), "none | none | none | none") << "the setters do nothing without a constant";
}

TEST_F(AvatarBindingsTest, ADestroyedOrNullAvatarRaisesNullReference)
{
    Avatar* avatar = MakeAvatar(true);
    // Wrapped while the avatar still lives: the managed object outlives the native one, and the
    // calls have to notice that.
    MonoObject* wrapper = Wrap(avatar);
    DestroyObjectImmediate(avatar);
    const char kNull[] = "NullReferenceException | NullReferenceException | NullReferenceException | NullReferenceException";
    EXPECT_EQ(Call1("Each", wrapper), kNull);
    EXPECT_EQ(Call1("Each", nullptr), kNull);
}

TEST_F(AvatarBindingsTest, OtherThreadsAreRefusedWithTheCallsNameTheBindingFileAndItsLine)
{
    Avatar* avatar = MakeAvatar(true);
    MonoObject* wrapper = Wrap(avatar);
    LogCapture capture;
    const std::string refused = Call1OnOtherThread("Each", wrapper);
    // The rows stand in the order of the answers in the joined text. The numbers are the lines the
    // guards report, so they change when a guard moves in its file.
    const struct { const char* name; int line; } calls[] = {
        {"get_isValid", 15}, {"get_isHuman", 21}, {"SetMuscleMinMax", 27}, {"SetParameter", 35}};
    std::string expected;
    for (const auto& call : calls)
    {
        const std::string text = std::string(call.name) + kGuardSentence;
        expected += (expected.empty() ? "" : " | ") + std::string("ArgumentException:") + text;
        EXPECT_TRUE(capture.Contains(text.c_str())) << call.name;
        const std::string where = "Filename: Runtime/ExportGenerated/StandalonePlayer/Avatar Line: " + std::to_string(call.line) + ")";
        EXPECT_TRUE(capture.Contains(where.c_str())) << where << "\n" << capture.Text();
    }
    EXPECT_EQ(refused, expected);
    // Read from the native constant, because the exception text alone would not show a write made
    // before the refusal.
    EXPECT_EQ(avatar->GetConstant()->m_Human->m_ArmTwist, 0.5f) << "a refused setter changes nothing";
}
}  // namespace AvatarBindingsTestsLocal
