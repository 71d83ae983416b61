// Runtime animator controllers: the arena reserved from the stored size, the empty constant a
// write of a never-read controller creates, the stored form and type tree of both classes, ID
// names, clip links with their relayed messages, the destruction order, and damaged constants.
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Tests/Animation/ControllerTestSupport.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/AnimatorControllerFiller.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"

namespace RuntimeAnimatorControllerTests
{
// The caller owns the returned clip. The tests hand each one to DestroySingleObject, and one of
// them destroys clips early on purpose to watch their links go.
AnimationClip* MakeClip(const char* name)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName(name);
    return clip;
}

// A small controller: one layer, one state blending 30 clips in 2D (its 900 pair vectors, 7200
// bytes, exceed a default block).
ControllerDesc WideBlendDesc()
{
    // The 2D blend keeps one vector per ordered pair of children, so 30 clips give 30 * 30 = 900
    // vectors of 8 bytes. Fewer clips could make the array fit a 4096-byte block, and the arena
    // test would no longer see an oversized request.
    ControllerDesc d;
    d.parameters = {{"X", kKinemoFloatType, 0.0f}, {"Y", kKinemoFloatType, 0.0f}};
    d.stateMachines.resize(1);
    ControllerStateDesc state;
    state.name = "Blend";
    ControllerMotionDesc motion;
    motion.kind = ControllerMotionDesc::kBlendDirectional2d;
    motion.parameterX = "X";
    motion.parameterY = "Y";
    // The clips sit on the unit circle 0.2 radians apart. The last, c = 29, is at 5.8 radians,
    // short of a full turn, so no two positions coincide.
    for (int c = 0; c < 30; ++c)
    {
        ControllerLeafDesc leaf;
        leaf.clip = "Clip" + std::to_string(c);
        leaf.position = Vector2f(std::cos(0.2f * float(c)), std::sin(0.2f * float(c)));
        motion.leaves.push_back(leaf);
    }
    state.motions.push_back(motion);
    d.stateMachines[0].states.push_back(state);
    d.layers.resize(1);
    d.layers[0].name = "Base";
    return d;
}

// Counts lines, not occurrences: the comparison adds 0 or 1 for each captured line.
size_t CountDamageLines(const LogCapture& log)
{
    size_t n = 0;
    for (const CapturedLine& line : log.Lines())
        n += line.text.find("has a damaged controller constant") != std::string::npos;
    return n;
}
}  // namespace RuntimeAnimatorControllerTests

using namespace RuntimeAnimatorControllerTests;

TEST(RuntimeAnimatorController, TheArenaIsReservedFromTheStoredSize)
{
    AnimatorController* source = CreateObjectFromCode<AnimatorController>();
    std::string error;
    ASSERT_TRUE(BuildControllerInto(*source, WideBlendDesc(), error)) << error;
    const UInt32 exact = source->GetControllerSize();
    // The pair vectors alone take 7200 bytes, so the whole constant must be larger. This also
    // guarantees that it cannot fit a single default block in the second half of the test.
    ASSERT_GT(exact, 7200u);
    // With its exact size the constant lands in one block of that capacity.
    ByteArray stored = WriteObject(*source);
    RuntimeAnimatorController* sized = ReadController(CLASS_AnimatorController, stored);
    ASSERT_NE(nullptr, sized->GetConstant());
    EXPECT_EQ(1u, sized->GetArena().GetBlockCount());
    EXPECT_EQ(size_t(exact), sized->GetArena().GetBlockCapacity(0));
    // With size 0 nothing is reserved: blocks of 4096 bytes, or of a larger request's size.
    source->SetControllerSize(0);
    // The size is stored as it was set, not measured again, so this form carries the same constant
    // with a size of 0.
    stored = WriteObject(*source);
    RuntimeAnimatorController* unsized = ReadController(CLASS_AnimatorController, stored);
    ASSERT_NE(nullptr, unsized->GetConstant());
    KinemoBlockArenaAdapter& arena = unsized->GetArena();
    // Without a reservation the constant spreads over several blocks, because the pair vectors
    // cannot share the first 4096-byte one.
    ASSERT_GT(arena.GetBlockCount(), 1u);
    EXPECT_EQ(4096u, arena.GetBlockCapacity(0));
    size_t larger = 0;
    for (size_t b = 0; b < arena.GetBlockCount(); ++b)
    {
        EXPECT_GE(arena.GetBlockCapacity(b), 4096u);
        larger += arena.GetBlockCapacity(b) > 4096u;
    }
    // Only the pair vectors outgrow a default block. The other per-pair array holds one float per
    // entry, 900 * 4 = 3600 bytes, and still fits.
    EXPECT_EQ(1u, larger) << "the 900-entry pair vector array (7200 bytes)";
    EXPECT_EQ(30u, unsized->GetConstant()->m_StateMachineArray[0]->m_StateConstantArray[0]->m_LeafInfoArray[0].m_Count);
    DestroySingleObject(unsized);
    DestroySingleObject(sized);
    DestroySingleObject(source);
}

TEST(RuntimeAnimatorController, WritingANeverReadControllerCreatesAnEmptyConstant)
{
    for (int classID : {CLASS_RuntimeAnimatorController, CLASS_AnimatorController})
    {
        // Adds the class ID to a failure message, as both classes run through the same assertions.
        SCOPED_TRACE(classID);
        RuntimeAnimatorController* controller = static_cast<RuntimeAnimatorController*>(Object::Produce(classID));
        // Pins the starting state: producing an object creates no constant, so the one found below
        // can only come from the write.
        ASSERT_EQ(nullptr, controller->GetConstant());
        const ByteArray stored = WriteObject(*controller);
        const ControllerConstant* constant = controller->GetConstant();
        ASSERT_NE(nullptr, constant);
        EXPECT_EQ(0u, constant->m_LayerCount);
        // Even with no layers, both value arrays exist, so code that follows these pointers meets
        // an empty array and not a null.
        ASSERT_FALSE(constant->m_Values.IsNull());
        ASSERT_FALSE(constant->m_DefaultValues.IsNull());
        // Name (empty), size, the 28-byte empty constant, no names, no clips.
        EXPECT_EQ(4u + 4u + 28u + 4u + 4u, stored.size());
        // The 44 bytes must also read back as a valid constant: zero layers and zero state
        // machines do not count as damage.
        RuntimeAnimatorController* back = ReadController(classID, stored);
        ASSERT_NE(nullptr, back->GetConstant());
        EXPECT_EQ(0u, back->GetConstant()->m_StateMachineCount);
        DestroySingleObject(back);
        DestroySingleObject(controller);
    }
}

TEST(RuntimeAnimatorController, BothClassesDescribeTheirFieldsAndOnlyTheDerivedOneAligns)
{
    AnimatorController* filled = MakeFilledController();
    EXPECT_EQ(filled->GetConstant(), filled->GetControllerConstant());
    // Names are found by the CRC32 of their text, and an ID that is not in the table gives an
    // empty string.
    EXPECT_EQ("Base Layer", filled->StringFromID(CRC32OfCString("Base Layer")));
    EXPECT_EQ("", filled->StringFromID(0x12345u));
    for (int classID : {CLASS_RuntimeAnimatorController, CLASS_AnimatorController})
    {
        Object* controller = Object::Produce(classID);
        TypeTree tree;
        BuildObjectTree(*controller, tree);
        EXPECT_EQ(classID == CLASS_AnimatorController ? "AnimatorController" : "RuntimeAnimatorController", tree.m_Type);
        std::vector<std::string> names;
        for (const TypeTree& child : tree.m_Children)
            names.push_back(child.m_Name.c_str());
        // The children are compared in order as well as by name, since the tree lists the fields
        // in the sequence in which they are stored.
        EXPECT_EQ((std::vector<std::string>{"m_Name", "m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips"}), names);
        EXPECT_EQ("ControllerConstant", FindField(tree, "m_Controller").m_Type);
        EXPECT_EQ("UInt32", FindField(tree, "m_TOS.Array.data.first").m_Type);
        EXPECT_EQ("PPtr<AnimationClip>", FindField(tree, "m_AnimationClips.Array.data").m_Type);
        // The flag is looked for on the last child, the clip array. Both sides are bool, so the
        // base class fails if it has the flag and the derived class fails if it lacks it.
        EXPECT_EQ(classID == CLASS_AnimatorController, (tree.m_Children.back().m_MetaFlag & kMetaAlignAfter) != 0);
        // The constant's subtree comes from a zeroed temporary: describing creates no constant.
        EXPECT_EQ(nullptr, static_cast<RuntimeAnimatorController*>(controller)->GetConstant());
        DestroySingleObject(controller);
    }
    // The filled controller through all three readers keeps its constant and names.
    const ByteArray native = WriteObject(*filled);
    const ByteArray swapped = WriteObjectBigEndian(*filled);
    TypeTree tree;
    BuildObjectTree(*filled, tree);
    // Reader 0 takes the native bytes, reader 1 the byte-swapped ones, and reader 2 matches the
    // native bytes against the type tree.
    for (int reader = 0; reader < 3; ++reader)
    {
        RuntimeAnimatorController* back = static_cast<RuntimeAnimatorController*>(Object::Produce(CLASS_AnimatorController));
        if (reader == 0)
            ReadObject(*back, native);
        else if (reader == 1)
            ReadObject(*back, swapped, true);
        else
            SafeReadObject(*back, tree, native);
        ASSERT_NE(nullptr, back->GetConstant()) << reader;
        EXPECT_EQ(3u, back->GetConstant()->m_LayerCount);
        EXPECT_EQ(filled->GetTOS().size(), back->GetTOS().size());
        // The layer holds only an ID. Getting its text back needs both the constant and the name
        // table to have survived the same read.
        EXPECT_EQ("Additive", back->StringFromID(back->GetConstant()->m_HumanLayerArray[2]->m_Binding));
        EXPECT_EQ(1u, back->GetArena().GetBlockCount()) << "the filler stores the exact size";
        const ByteArray again = WriteObject(*back);
        // The sizes are compared first, and fatally, so that memcmp never runs past the end of a
        // shorter buffer.
        ASSERT_EQ(native.size(), again.size());
        EXPECT_EQ(0, std::memcmp(native.data(), again.data(), native.size())) << reader;
        DestroySingleObject(back);
    }
    DestroySingleObject(filled);
}

TEST(RuntimeAnimatorController, ClipLinksRelayChangesOncePerEntry)
{
    AnimatorController* controller = MakeFilledController();
    AnimationClip* walk = MakeClip("Walk");
    AnimationClip* run = MakeClip("Run");
    // Walk twice, a null entry, an object of another class (a controller) and Run.
    AnimatorController* notAClip = CreateObjectFromCode<AnimatorController>();
    RuntimeAnimatorController::AnimationClips& clips = controller->GetAnimationClips();
    clips.push_back(PPtr<AnimationClip>(walk->GetInstanceID()));
    clips.push_back(PPtr<AnimationClip>(walk->GetInstanceID()));
    clips.push_back(PPtr<AnimationClip>());
    clips.push_back(PPtr<AnimationClip>(notAClip->GetInstanceID()));
    clips.push_back(PPtr<AnimationClip>(run->GetInstanceID()));
    // The user has to be linked before the awake call, or it would miss the message counted next.
    ControllerTestUser user(*controller);
    controller->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1, user.messages) << "awake tells the users";
    // Walk, Walk and Run give three links. The null entry and the entry of another class give
    // none.
    EXPECT_EQ(3, controller->GetClipLinks().GetSize());
    EXPECT_EQ(2, walk->GetUserList().GetSize());
    ASSERT_EQ(5u, clips.size()) << "entries keep their positions";
    EXPECT_EQ(0, clips[3].GetInstanceID()) << "another class reads as none";
    EXPECT_EQ(run->GetInstanceID(), clips[4].GetInstanceID());
    walk->NotifyModified();
    EXPECT_EQ(3, user.messages) << "one change of a clip listed twice arrives twice";
    run->NotifyModified();
    EXPECT_EQ(4, user.messages);
    // Rebuilding replaces the links instead of adding to them.
    controller->RebuildClipLinks();
    // Links added on top of the old ones would make this 4. Rebuilding also sends no message: the
    // count is 4 before it and 5 after the one clip destroyed below.
    EXPECT_EQ(2, walk->GetUserList().GetSize());
    DestroySingleObject(run);
    EXPECT_EQ(5, user.messages) << "a destroyed clip's message arrives";
    // A destroyed clip takes its own links away, 3 - 1 = 2. Destroying Walk then removes both of
    // its links at once.
    EXPECT_EQ(2, controller->GetClipLinks().GetSize());
    DestroySingleObject(walk);
    EXPECT_EQ(0, controller->GetClipLinks().GetSize());
    DestroySingleObject(notAClip);
    // The user on the stack outlives the controller, so destroying the controller has to take it
    // off the user's links.
    DestroySingleObject(controller);
}

TEST(RuntimeAnimatorController, DestructionTellsTheUsersBeforeUnlinkingThem)
{
    AnimatorController* controller = MakeFilledController();
    AnimationClip* clip = MakeClip("Idle");
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
    // The links are built directly, without an awake call and before the users exist, so the
    // single message counted below comes from the destruction alone.
    controller->RebuildClipLinks();
    ControllerTestUser first(*controller);
    ControllerTestUser second(*controller);
    DestroySingleObject(controller);
    EXPECT_EQ(1, first.messages);
    // This counts messages that arrive while the link still exists. If the users were unlinked
    // first, it would stay 0.
    EXPECT_EQ(1, first.messagesWhileLinked);
    EXPECT_EQ(1, second.messagesWhileLinked);
    EXPECT_EQ(0, first.links.GetSize());
    EXPECT_EQ(0, clip->GetUserList().GetSize()) << "the clip links went with the controller";
    DestroySingleObject(clip);
}

TEST(RuntimeAnimatorController, ADamagedConstantIsDroppedWithOneErrorNamingTheController)
{
    AnimatorController* filled = MakeFilledController();
    // No state machine has index 7. Writing stores the bad index as it is, so it is the check made
    // on reading that must find it.
    filled->GetConstant()->m_HumanLayerArray[1]->m_StateMachineIndex = 7;
    const ByteArray stored = WriteObject(*filled);
    TypeTree tree;
    BuildObjectTree(*filled, tree);
    for (bool safe : {false, true})
    {
        // A fresh capture for each reader keeps the count of one error per load from including the
        // previous pass.
        LogCapture log;
        RuntimeAnimatorController* back = ReadController(CLASS_AnimatorController, stored, safe, &tree);
        EXPECT_EQ(nullptr, back->GetConstant());
        EXPECT_EQ(nullptr, static_cast<AnimatorController*>(back)->GetControllerConstant());
        EXPECT_EQ(1u, CountDamageLines(log)) << log.Text();
        EXPECT_TRUE(log.Contains("Locomotion")) << log.Text();
        EXPECT_TRUE(log.Contains("state machine that does not exist")) << log.Text();
        // The size is cleared together with the constant it described, although the stored form
        // carried one.
        EXPECT_EQ(0u, back->GetControllerSize());
        EXPECT_EQ(filled->GetTOS().size(), back->GetTOS().size()) << "the rest of the object still reads";
        DestroySingleObject(back);
    }
    DestroySingleObject(filled);
}
