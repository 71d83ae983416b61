// The Animator's frame update over rigs built from their avatars' node paths: the poses written
// into the Transforms and when, the OnAnimatorIK passes, root motion with and without a script,
// culling, scripts that unbind animators between batches, the profiler markers of a frame, and the
// same Transforms with and without worker threads or job groups.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimatorBinding.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Animation/AnimatorRigFixture.h"
#include "Tests/Animation/AnimatorTestScript.h"
#include "Tests/Utilities/LogCapture.h"

namespace AnimatorUpdateTests
{
using namespace AnimatorRigTests;

class AnimatorUpdateTest : public AnimatorRigTest
{
protected:
    // One layer, one looping state playing "Idle".
    static ControllerDesc OneStateDesc(bool ikPass = false)
    {
        ControllerDesc desc = OneClipStateDesc("Base", "Idle", "Idle", true);
        desc.layers[0].ikPass = ikPass;
        return desc;
    }
    static Transform& Child(Animator& animator, const char* path)
    {
        Transform* found = FindTransformByPath(*animator.GetGameObject().QueryComponentExactType<Transform>(), path);
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    // A bound, enabled animator with culling off and no root motion.
    Animator& MakeBound(const char* name)
    {
        Animator& animator = BindRig(name);
        animator.SetApplyRootMotion(false);
        animator.SetEnabled(true);
        EXPECT_TRUE(animator.IsBound());
        return animator;
    }
    // Binds the animator again, lets install() give a script of it a call that disables and
    // destroys it, and checks after a frame that the destruction was refused during the update
    // and the animator left the lists.
    void ExpectDisablingAndDestroyingFromAScriptRefused(
        Animator& animator, const std::function<void(const std::function<void()>&)>& install)
    {
        animator.SetAvatar(m_Avatar);
        ASSERT_TRUE(animator.IsBound());
        install([&animator] {
            animator.SetEnabled(false);
            DestroyObjectImmediate(&animator, false);
        });
        LogCapture log;
        Frame(animator, 0.1f);
        EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted")) << log.Text();
        EXPECT_FALSE(animator.IsInManagerList());
        EXPECT_TRUE(animator.IsBound());
    }
    static void Frame(Animator& animator, float deltaTime)
    {
        Animator* list = &animator;
        Animator::UpdateAvatars(&list, 1, deltaTime, true, true);
    }
};

TEST_F(AnimatorUpdateTest, AGenericAnimatorIsWrittenOnceInTheFinalWriteWithItsCurvesAndNoIKPass)
{
    MakeAvatar(false);
    MakeController(OneStateDesc(true), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
    Animator& animator = MakeBound("Generic");
    Transform& hips = Child(animator, "Hips");
    Transform& spine = Child(animator, "Hips/Spine");
    spine.SetLocalPosition(Vector3f(0.0f, 7.0f, 0.0f));
    AnimatorTestScript& script = AddAnimatorTestScript(animator.GetGameObject(), Vorna::kHasOnAnimatorIK);
    AnimatorTestScript& watcher = AddAnimatorTestScript(hips.GetGameObject(), Vorna::kTransformChangedMessage);

    // The linear clip's x is its time: 0.25 s a frame.
    for (int frame = 1; frame <= 3; ++frame)
    {
        watcher.transformChanges = 0;
        Frame(animator, 0.25f);
        EXPECT_NEAR(0.25f * float(frame), hips.GetLocalPosition().x, 1e-5f) << frame;
        EXPECT_EQ(1, watcher.transformChanges) << "written once a frame";
    }
    EXPECT_TRUE(script.ikLayers.empty()) << "a generic animator gets no OnAnimatorIK";
    EXPECT_EQ(7.0f, spine.GetLocalPosition().y) << "a node without an animated channel is left alone";
    EXPECT_FALSE(animator.GetAvatarMemory()->m_FirstEval);

    // Speed 0: the step runs with a zero delta and still writes; the pose stays.
    animator.SetSpeed(0.0f);
    watcher.transformChanges = 0;
    Frame(animator, 0.25f);
    EXPECT_NEAR(0.75f, hips.GetLocalPosition().x, 1e-5f);
    EXPECT_EQ(1, watcher.transformChanges);
    animator.SetSpeed(1.0f);

    // Culled (mode 1 without a Renderer): the first half runs, the Transforms keep their pose.
    animator.SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_FALSE(animator.IsVisible());
    hips.SetLocalPosition(Vector3f(-3.0f, 0.0f, 0.0f));
    watcher.transformChanges = 0;
    Frame(animator, 0.25f);
    EXPECT_EQ(-3.0f, hips.GetLocalPosition().x);
    EXPECT_EQ(0, watcher.transformChanges);
}

TEST_F(AnimatorUpdateTest, AWriteJobRunOutsideTheFrameWritesOnlyOnceTheSecondHalfIsPrepared)
{
    MakeAvatar(false);
    MakeController(OneStateDesc(), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
    Animator& animator = MakeBound("Generic");
    Transform& hips = Child(animator, "Hips");
    Frame(animator, 0.25f);
    ASSERT_NEAR(0.25f, hips.GetLocalPosition().x, 1e-5f);

    // The frame ends with the pass flags cleared: a write job run after it writes nothing.
    hips.SetLocalPosition(Vector3f(-3.0f, 0.0f, 0.0f));
    EXPECT_EQ(0, Animator::WriteJob(&animator));
    EXPECT_EQ(-3.0f, hips.GetLocalPosition().x);

    Animator* list = &animator;
    Animator::PrepareSecondHalfJobs(&list, 1);
    EXPECT_EQ(0, Animator::WriteJob(&animator));
    EXPECT_NEAR(0.25f, hips.GetLocalPosition().x, 1e-5f);
}

TEST_F(AnimatorUpdateTest, AHumanWithTwoIKPassLayersGetsOnAnimatorIKForEachAndIsWrittenThreeTimes)
{
    MakeAvatar(true);
    MakeController(TwoLayerDesc({}), {{"Idle", MakeClip("Idle", {{"PositionX", ""}})}, {"Move", MakeClip("Move", {})}});
    Animator& animator = MakeBound("Human");
    ASSERT_TRUE(animator.IsHuman());
    AnimatorTestScript& script = AddAnimatorTestScript(animator.GetGameObject(), Vorna::kHasOnAnimatorIK);
    Transform& own = *animator.GetGameObject().QueryComponentExactType<Transform>();
    ASSERT_GT(own.GetChildrenCount(), 0);
    AnimatorTestScript& watcher = AddAnimatorTestScript(own.GetChild(0).GetGameObject(), Vorna::kTransformChangedMessage);
    Frame(animator, 0.1f);
    EXPECT_EQ(std::vector<int>({0, 1}), script.ikLayers);
    EXPECT_EQ(3, watcher.transformChanges);

    // A script that clears the avatar in the first pass: the animator leaves the later batches.
    script.ikLayers.clear();
    script.onAnimatorIK = [&](int layer) {
        if (layer == 0)
            animator.SetAvatar(nullptr);
    };
    watcher.transformChanges = 0;
    Frame(animator, 0.1f);
    EXPECT_EQ(std::vector<int>({0}), script.ikLayers);
    EXPECT_FALSE(animator.IsBound());
    EXPECT_EQ(1, watcher.transformChanges) << "only the write before the passes";
    script.onAnimatorIK = nullptr;

    // Disabling it and destroying it from a pass: the destruction is refused while the update runs.
    ExpectDisablingAndDestroyingFromAScriptRefused(animator, [&](const std::function<void()>& disableAndDestroy) {
        script.onAnimatorIK = [disableAndDestroy](int) { disableAndDestroy(); };
    });
    script.onAnimatorIK = nullptr;
}

// The markers begun while a recorder is installed: each name with the names open around it.
struct RecordedMarkers
{
    static std::vector<std::string>& Open()
    {
        static std::vector<std::string> open;
        return open;
    }
    static std::vector<std::pair<std::string, std::string>>& Begun()
    {
        static std::vector<std::pair<std::string, std::string>> begun;
        return begun;
    }
    static void Begin(ProfilerInformation* information, const Object*)
    {
        Begun().emplace_back(information->name, Open().empty() ? "" : Open().front());
        Open().push_back(information->name);
    }
    static void End(UInt64)
    {
        if (!Open().empty())
            Open().pop_back();
    }
};

TEST_F(AnimatorUpdateTest, AFrameOfAHumanAnimatorEmitsTheMarkersOfEveryBatchUnderTheUpdate)
{
    MakeAvatar(true);
    MakeController(TwoLayerDesc({}), {{"Idle", MakeClip("Idle", {{"PositionX", ""}})}, {"Move", MakeClip("Move", {})}});
    Animator& human = MakeBound("Human");
    ASSERT_TRUE(human.IsHuman());
    AddAnimatorTestScript(human.GetGameObject(), Vorna::kHasOnAnimatorIK);
    RecordedMarkers::Open().clear();
    RecordedMarkers::Begun().clear();
    ProfilerRecorder recorder;
    recorder.beginSample = &RecordedMarkers::Begin;
    recorder.endSample = &RecordedMarkers::End;
    SetProfilerRecorder(recorder, Thread::GetCurrentThreadID());
    SetProfilerActive(true);
    Frame(human, 0.1f);
    SetProfilerActive(false);
    ClearProfilerRecorder();
    EXPECT_TRUE(RecordedMarkers::Open().empty()) << "every marker begun is ended";
    // Every marker of the frame lies under one "Animator.Update".
    std::multiset<std::string> inside;
    std::string names;
    for (const auto& begun : RecordedMarkers::Begun())
    {
        names += begun.first + " (in " + begun.second + "); ";
        if (begun.second == "Animator.Update")
            inside.insert(begun.first);
        else
            EXPECT_EQ("Animator.Update", begun.first) << names;
    }
    EXPECT_EQ(1u, inside.count("FK & Statemachine")) << names;
    EXPECT_EQ(1u, inside.count("Retarget")) << names;
    // The human list's pose and write batches once, then again for each of the two IK passes;
    // the final write batch over all finds the human written and sends no second notice.
    EXPECT_EQ(3u, inside.count("IK & Final Pose Computation")) << names;
    EXPECT_EQ(4u, inside.count("Write")) << names;
    EXPECT_EQ(3u, inside.count("Animator.SendTransfromChanged")) << names;
}

TEST_F(AnimatorUpdateTest, RootMotionGoesToTheScriptOrTheTransformAndTheRootFollowsTheTransform)
{
    MakeAvatar(false);
    MakeController(OneStateDesc(), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
    Animator& animator = MakeBound("Mover");
    Transform& own = *animator.GetGameObject().QueryComponentExactType<Transform>();
    own.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));

    // No root motion: the object stays and the root is reset to it each frame.
    animator.SetRootPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Frame(animator, 0.1f);
    EXPECT_EQ(1.0f, own.GetPosition().x);
    EXPECT_EQ(1.0f, animator.GetRootPosition().x);

    // Built-in root motion: the Transform is placed at the advanced root.
    animator.SetApplyRootMotion(true);
    animator.SetRootPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Frame(animator, 0.1f);
    EXPECT_NEAR(5.0f, own.GetPosition().x, 1e-5f);

    // OnAnimatorMove takes over: the script is told once a frame and the object is not moved.
    AnimatorTestScript& script = AddAnimatorTestScript(animator.GetGameObject(), Vorna::kHasOnAnimatorMove);
    animator.SetRootPosition(Vector3f(9.0f, 0.0f, 0.0f));
    Frame(animator, 0.1f);
    EXPECT_EQ(1, script.animatorMoves);
    EXPECT_NEAR(5.0f, own.GetPosition().x, 1e-5f);
    EXPECT_NEAR(5.0f, animator.GetRootPosition().x, 1e-5f);
    EXPECT_EQ(Quaternionf::identity().w, animator.GetDeltaRotation().w);
}

// OnAnimatorMove runs between the halves of the update: clearing the avatar there takes the
// animator out of the Write batch, and destroying it there is refused while the update runs.
TEST_F(AnimatorUpdateTest, OnAnimatorMoveMayUnbindOrDisableItsAnimatorBeforeTheWrite)
{
    MakeAvatar(false);
    MakeController(OneStateDesc(), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
    Animator& animator = MakeBound("Mover");
    AnimatorTestScript& script = AddAnimatorTestScript(animator.GetGameObject(), Vorna::kHasOnAnimatorMove);
    Transform& own = *animator.GetGameObject().QueryComponentExactType<Transform>();
    ASSERT_GT(own.GetChildrenCount(), 0);
    AnimatorTestScript& watcher = AddAnimatorTestScript(own.GetChild(0).GetGameObject(), Vorna::kTransformChangedMessage);
    Frame(animator, 0.1f);
    EXPECT_EQ(1, script.animatorMoves);
    EXPECT_EQ(1, watcher.transformChanges);

    script.onAnimatorMove = [&] { animator.SetAvatar(nullptr); };
    watcher.transformChanges = 0;
    Frame(animator, 0.1f);
    EXPECT_EQ(2, script.animatorMoves);
    EXPECT_FALSE(animator.IsBound());
    EXPECT_EQ(0, watcher.transformChanges) << "nothing written once the avatar went";

    ExpectDisablingAndDestroyingFromAScriptRefused(animator, [&](const std::function<void()>& disableAndDestroy) {
        script.onAnimatorMove = disableAndDestroy;
    });
    script.onAnimatorMove = nullptr;
}

// The bound Transforms are kept as pointers between frames: one destroyed between frames is no
// longer written, and one entered again under its ID is written like the untouched rig's, whether
// it comes back before the next frame or after a frame without it.
TEST_F(AnimatorUpdateTest, ABoundTransformDestroyedOrEnteredAgainUnderItsIDBetweenFramesIsFollowed)
{
    MakeAvatar(false);
    MakeController(OneStateDesc(), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
    Animator& changed = MakeBound("Changed");
    Animator& reference = MakeBound("Reference");
    Animator* both[] = {&changed, &reference};
    auto frame = [&both] { Animator::UpdateAvatars(both, 2, 0.25f, true, true); };
    for (const bool frameWithout : {false, true})
    {
        frame();
        Transform& hips = Child(changed, "Hips");
        const int id = hips.GetInstanceID();
        // Made before the old one goes, so it cannot take the freed memory; entered like a loaded object.
        Transform* again = static_cast<Transform*>(Object::Produce(CLASS_Transform, id, MemLabelId(kMemBaseObjectId), kCreateObjectFromNonMainThread));
        DestroyHierarchy(&hips.GetGameObject());
        if (frameWithout)
            frame();
        Object::RegisterInstanceID(again);
        ASSERT_EQ(again, Object::IDToPointer(id));
        Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
        go->Reset();
        again->Reset();
        go->AddComponentInternal(again);
        go->SetName("Hips");
        go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        ASSERT_TRUE(again->SetParent(changed.GetGameObject().QueryComponentExactType<Transform>(), 0));
        go->Activate();
        again->SetLocalPosition(Vector3f(-5.0f, 0.0f, 0.0f));
        frame();
        EXPECT_TRUE(changed.IsBound()) << frameWithout;
        EXPECT_EQ(Child(reference, "Hips").GetLocalPosition().x, again->GetLocalPosition().x) << frameWithout;
    }
}

// The write jobs mark the Transforms below their animators changed where no other animator's walk
// can reach them; the main thread walks the rest. With workers (and inline), every Transform below
// every written animator ends each frame marked changed with its cached matrix dropped, and a
// receiver of the change message gets one message a frame: a plain rig, one with a receiver, an
// animator nested inside another's rig and a second animator on a rig's own game object (each
// animating a Transform of its own, so only the change walks could meet). Under the thread
// sanitizer two walks over one Transform would be reported (as they are for the twin's when a
// second animator on the game object is not left to the main thread).
TEST_F(AnimatorUpdateTest, EveryTransformBelowAWrittenAnimatorIsMarkedChangedWhateverTheRigsAround)
{
    if (GetJobScheduler() != nullptr)
        GTEST_SKIP() << "the environment's scheduler is in use";
    MakeAvatar(false);
    MakeController(OneStateDesc(), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
    Animator& outer = MakeBound("Outer");
    Animator& plain = MakeBound("Plain");
    Animator& received = MakeBound("Received");
    Animator& host = MakeBound("Host");
    Animator& inner = MakeBound("Inner");
    ASSERT_TRUE(inner.GetGameObject().QueryComponentExactType<Transform>()->SetParent(&Child(host, "Hips/Spine"), 0));
    // Destroyed with Host's hierarchy.
    m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), inner.GetGameObjectPtr()));
    AnimatorTestScript& watcher = AddAnimatorTestScript(Child(received, "Hips").GetGameObject(), Vorna::kTransformChangedMessage);
    // The second animator on Outer's game object plays a controller turning Spine only.
    AnimatorController* first = m_Controller;
    MakeController(OneStateDesc(), {{"Idle", MakeClip("Turn", {{"QuaternionY", "Hips/Spine"}})}});
    std::unique_ptr<AnimatorController, void (*)(AnimatorController*)> keepFirst(first, [](AnimatorController* c) { DestroySingleObject(c); });
    Animator* twin = static_cast<Animator*>(Object::Produce(CLASS_Animator));
    twin->Reset();
    outer.GetGameObject().AddComponentInternal(twin);
    twin->SetCullingMode(Animator::kCullAlwaysAnimate);
    twin->SetApplyRootMotion(false);
    twin->SetAvatar(m_Avatar);
    twin->SetRuntimeAnimatorController(m_Controller);
    twin->SetEnabled(true);
    ASSERT_TRUE(twin->IsBound());
    // Outer's and the twin's walks long enough to overlap on two threads, in neighbouring jobs.
    for (int i = 0; i < 300; ++i)
        MakeGameObject("Prop", &Child(outer, "Hips"));
    std::vector<Animator*> animators{&outer, twin, &plain, &received, &host, &inner};
    std::vector<Transform*> below;
    for (Animator* a : {&outer, &plain, &received, &host})
    {
        const size_t start = below.size();
        below.push_back(a->GetGameObject().QueryComponentExactType<Transform>());
        for (size_t i = start; i < below.size(); ++i)
            for (int c = 0; c < below[i]->GetChildrenCount(); ++c)
                below.push_back(&below[i]->GetChild(c));
        below.erase(below.begin() + std::ptrdiff_t(start));
    }
    std::string names;
    for (Transform* t : below)
        names += t->GetGameObject().GetName() + std::string(" ");
    // Hips and Spine of each, Outer's with its props, Host's with Inner's rig under its Spine.
    ASSERT_EQ(311u, below.size()) << names;
    for (int workers : {7, 0})
    {
        if (workers > 0)
            CreateJobScheduler(workers);
        for (int frame = 1; frame <= 3; ++frame)
        {
            for (Transform* t : below)
            {
                t->GetLocalToWorldMatrix();
                t->SetChangedFlag(false);
            }
            watcher.transformChanges = 0;
            Animator::UpdateAvatars(animators.data(), int(animators.size()), 0.25f, true, true);
            for (Transform* t : below)
            {
                const std::string where = t->GetGameObject().GetName() + std::string(" workers ") + std::to_string(workers);
                EXPECT_TRUE(t->GetChangedFlag()) << where;
                const Vector3f cached = t->GetLocalToWorldMatrix().GetPosition(), walked = t->GetPosition();
                EXPECT_NEAR(walked.x, cached.x, 1e-5f) << where;
                EXPECT_NEAR(walked.y, cached.y, 1e-5f) << where;
                EXPECT_NEAR(walked.z, cached.z, 1e-5f) << where;
            }
            EXPECT_EQ(1, watcher.transformChanges) << workers;
            EXPECT_NE(0.0f, Child(outer, "Hips/Spine").GetLocalRotation().y) << "the twin turned Spine";
        }
        if (workers > 0)
            DestroyJobScheduler();
    }
}

TEST_F(AnimatorUpdateTest, TheTransformsAreTheSameWithWorkersInlineAndWithoutAFreeJobGroup)
{
    MakeAvatar(false);
    MakeController(OneStateDesc(), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}, {"QuaternionY", "Hips/Spine"}, {"ScaleZ", "Hips"}})}});
    // More animators than the 32 jobs of a batch on 7 workers: jobs take runs of one and two.
    std::vector<Animator*> animators;
    for (int i = 0; i < 40; ++i)
        animators.push_back(&MakeBound(("Rig" + std::to_string(i)).c_str()));
    auto run = [&](float deltaTime) {
        Animator::UpdateAvatars(animators.data(), int(animators.size()), deltaTime, true, true);
        std::vector<float> values;
        for (Animator* a : animators)
        {
            const Transform& hips = Child(*a, "Hips");
            const Transform& spine = Child(*a, "Hips/Spine");
            values.insert(values.end(), {hips.GetLocalPosition().x, hips.GetLocalScale().z, spine.GetLocalRotation().y, spine.GetLocalRotation().w});
        }
        return values;
    };
    const bool hadScheduler = GetJobScheduler() != nullptr;
    if (hadScheduler)
        GTEST_SKIP() << "the environment's scheduler is in use";
    const std::vector<float> inline1 = run(0.2f), inline2 = run(0.3f);
    for (Animator* a : animators)
        a->Prepare();
    CreateJobScheduler(7);
    const std::vector<float> workers1 = run(0.2f), workers2 = run(0.3f);
    EXPECT_EQ(inline1, workers1);
    EXPECT_EQ(inline2, workers2);
    EXPECT_NE(inline1, inline2);

    // Every group taken: the batches run inline, no animator is skipped.
    for (Animator* a : animators)
        a->Prepare();
    JobScheduler& scheduler = *GetJobScheduler();
    std::vector<int> taken;
    for (int g = 0; g < scheduler.GetGroupCount(); ++g)
        taken.push_back(scheduler.BeginGroup(1));
    LogCapture log;
    const std::vector<float> starved = run(0.2f);
    for (int g : taken)
        scheduler.WaitForGroup(g);
    DestroyJobScheduler();
    EXPECT_EQ(inline1, starved);
    EXPECT_TRUE(log.Contains("JobScheduler: too many job groups"));
}

TEST_F(AnimatorUpdateTest, ThePlayerLoopStepsUpdateTheListedAnimatorsOfTheirListOnlyWithADeltaTime)
{
    MakeAvatar(false);
    MakeController(OneStateDesc(), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}})}});
    Animator& frame = MakeBound("Frame");
    Animator& fixed = MakeBound("Fixed");
    fixed.SetAnimatePhysics(true);
    InstallAnimationPlayerLoopServices();
    const PlayerLoopAnimationServices& services = GetPlayerLoopServices().animation;
    ASSERT_NE(services.animatorsFirstHalf, nullptr);
    services.animatorsFirstHalf(0.5f);
    services.animatorsSecondHalf(0.5f);
    services.physicsAnimatorsFirstHalf(0.0f);  // no delta time: nothing runs
    services.physicsAnimatorsSecondHalf(0.0f);
    EXPECT_NEAR(0.5f, Child(frame, "Hips").GetLocalPosition().x, 1e-5f);
    EXPECT_EQ(0.0f, Child(fixed, "Hips").GetLocalPosition().x);
    services.physicsAnimatorsFirstHalf(0.25f);
    services.physicsAnimatorsSecondHalf(0.25f);
    EXPECT_NEAR(0.25f, Child(fixed, "Hips").GetLocalPosition().x, 1e-5f);
    EXPECT_NEAR(0.5f, Child(frame, "Hips").GetLocalPosition().x, 1e-5f);
}
}  // namespace AnimatorUpdateTests
