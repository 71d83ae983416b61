// The Animator component: the AnimatorManager's two lists and the settings that reconcile them,
// culling by the Renderers below the animator through their events, the stored form, and the
// pairing of the avatar skeleton with the Transforms below the animator.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/AvatarFiller.h"

namespace AnimatorTests
{
// Gives each case one avatar and one controller, shared by its animators, and a list of the root
// game objects to destroy afterwards.
class AnimatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Avatar = CreateObjectFromCode<Avatar>();
        m_Controller = CreateObjectFromCode<AnimatorController>();
    }
    // The hierarchies go first: their animators still refer to the avatar and controller, which
    // must outlive them.
    void TearDown() override
    {
        for (Vorna::GameObject* go : m_Roots)
            DestroyHierarchy(go);
        DestroySingleObject(m_Avatar);
        DestroySingleObject(m_Controller);
    }

    // Builds a game object with an enabled animator. With withAssets false it stays unlisted until
    // the case sets both an avatar and a controller. Only a root is noted in m_Roots, since a
    // child is destroyed with its parent's hierarchy.
    Animator& MakeAnimator(const char* name, bool withAssets, Transform* parent = nullptr)
    {
        Vorna::GameObject* go = MakeGameObject(name, parent);
        if (parent == nullptr)
            m_Roots.push_back(go);
        Animator* animator = static_cast<Animator*>(Object::Produce(CLASS_Animator));
        animator->Reset();
        go->AddComponentInternal(animator);
        if (withAssets)
        {
            animator->SetAvatar(m_Avatar);
            animator->SetRuntimeAnimatorController(m_Controller);
        }
        animator->SetEnabled(true);
        return *animator;
    }
    // The cast is unchecked: the object must be a component that already sits on a game object
    // with a Transform.
    static Transform& TransformOf(Object& component)
    {
        return *static_cast<Vorna::Component&>(component).GetGameObject().QueryComponentExactType<Transform>();
    }
    static MeshRenderer& AddRenderer(Vorna::GameObject& go)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::Produce(CLASS_MeshRenderer));
        renderer->Reset();
        go.AddComponentInternal(renderer);
        return *renderer;
    }
    // Every listed animator's index is its position, and it is in no other list.
    static void ExpectIndicesArePositions()
    {
        const AnimatorManager& manager = *GetAnimatorManagerPtr();
        for (size_t i = 0; i < manager.GetFrameList().size(); ++i)
        {
            EXPECT_EQ(int(i), manager.GetFrameList()[i]->GetFrameListIndex());
            // An index of -1 means "not in that list", so this line checks that the two lists
            // exclude each other.
            EXPECT_EQ(-1, manager.GetFrameList()[i]->GetFixedListIndex());
        }
        for (size_t i = 0; i < manager.GetFixedList().size(); ++i)
        {
            EXPECT_EQ(int(i), manager.GetFixedList()[i]->GetFixedListIndex());
            EXPECT_EQ(-1, manager.GetFixedList()[i]->GetFrameListIndex());
        }
    }

    Avatar* m_Avatar = nullptr;
    AnimatorController* m_Controller = nullptr;
    // TearDown destroys every entry, so a case that destroys a root itself must also erase it
    // here, or it would be destroyed twice.
    std::vector<Vorna::GameObject*> m_Roots;
};

TEST_F(AnimatorTest, AnAnimatorIsListedOnlyWithAvatarControllerAndEnabledAndMovesWithAnimatePhysics)
{
    const AnimatorManager& manager = *GetAnimatorManagerPtr();
    // The animator is already enabled on an active game object, so the avatar and the controller
    // are the only conditions left to meet.
    Animator& animator = MakeAnimator("Animated", false);
    animator.SetAvatar(m_Avatar);
    EXPECT_FALSE(animator.IsInManagerList()) << "an avatar without a controller is never listed";
    EXPECT_TRUE(manager.GetFrameList().empty());

    animator.SetRuntimeAnimatorController(m_Controller);
    ASSERT_EQ(1u, manager.GetFrameList().size());
    EXPECT_EQ(&animator, manager.GetFrameList()[0]);
    EXPECT_EQ(0, animator.GetFrameListIndex());

    // One call has to do both halves of the move: leave the frame list, with that index back at
    // -1, and enter the fixed list at 0.
    animator.SetAnimatePhysics(true);
    EXPECT_TRUE(manager.GetFrameList().empty());
    ASSERT_EQ(1u, manager.GetFixedList().size());
    EXPECT_EQ(0, animator.GetFixedListIndex());
    EXPECT_EQ(-1, animator.GetFrameListIndex());

    animator.SetEnabled(false);
    EXPECT_FALSE(animator.IsInManagerList());
    // The setting changes while the animator is unlisted, so it must only be remembered. Enabling
    // it below then picks the frame list from the new value.
    animator.SetAnimatePhysics(false);
    EXPECT_FALSE(animator.IsInManagerList()) << "disabled, it enters no list";
    EXPECT_TRUE(manager.GetFrameList().empty() && manager.GetFixedList().empty());

    animator.SetEnabled(true);
    EXPECT_EQ(0, animator.GetFrameListIndex());
    animator.GetGameObject().Deactivate();
    EXPECT_FALSE(animator.IsInManagerList()) << "an inactive game object is not listed";
    animator.GetGameObject().Activate();
    EXPECT_EQ(0, animator.GetFrameListIndex());

    // Clearing either reference unlists it; setting the same object again changes nothing.
    animator.SetRuntimeAnimatorController(m_Controller);
    // A size of 1 rather than 2 shows that setting the same controller did not enter the animator
    // a second time.
    EXPECT_EQ(1u, manager.GetFrameList().size());
    animator.SetAvatar(nullptr);
    EXPECT_FALSE(animator.IsInManagerList());
    animator.SetAvatar(m_Avatar);
    EXPECT_TRUE(animator.IsInManagerList());
}

TEST_F(AnimatorTest, RemovingFromTheMiddleKeepsEveryIndexEqualToItsPosition)
{
    const AnimatorManager& manager = *GetAnimatorManagerPtr();
    std::vector<Animator*> animators;
    for (int i = 0; i < 7; ++i)
    {
        Animator& animator = MakeAnimator(("A" + std::to_string(i)).c_str(), true);
        // Of the indices 0 to 6, this sends 0, 3 and 6 to the fixed list and leaves 1, 2, 4 and 5
        // in the frame list, hence the sizes 4 and 3 below.
        if (i % 3 == 0)
            animator.SetAnimatePhysics(true);
        animators.push_back(&animator);
    }
    EXPECT_EQ(4u, manager.GetFrameList().size());
    EXPECT_EQ(3u, manager.GetFixedList().size());
    ExpectIndicesArePositions();

    // The middle of each list, then a last element, then the new first.
    for (int i : { 2, 3, 6, 1 })
    {
        animators[size_t(i)]->SetEnabled(false);
        EXPECT_FALSE(animators[size_t(i)]->IsInManagerList());
        // Checked after each removal, not just at the end, because a later removal could hide an
        // index that was wrong for a while.
        ExpectIndicesArePositions();
    }
    // Animators 4 and 5 are left in the frame list and 0 in the fixed list.
    EXPECT_EQ(2u, manager.GetFrameList().size());
    EXPECT_EQ(1u, manager.GetFixedList().size());

    // A destroyed animator leaves its list.
    DestroyHierarchy(&animators[4]->GetGameObject());
    // Roots were added in the same order as the animators, so entry 4 is the hierarchy just
    // destroyed and must not reach TearDown.
    m_Roots.erase(m_Roots.begin() + 4);
    ExpectIndicesArePositions();
    EXPECT_EQ(1u, manager.GetFrameList().size());
}

TEST_F(AnimatorTest, CullingModeOneTracksTheRenderersBelowTheAnimatorThroughTheirEvents)
{
    // Mode 0: always visible, no Renderer tracked even when there is one.
    Animator& always = MakeAnimator("Always", true);
    AddRenderer(always.GetGameObject());
    always.SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(always.IsVisible());
    EXPECT_TRUE(always.GetRenderers().empty());

    // Mode 1 without any Renderer: never visible.
    Animator& blind = MakeAnimator("Blind", true);
    // Passing through mode 0 makes the next call a real change of mode, whatever mode the animator
    // started in.
    blind.SetCullingMode(Animator::kCullAlwaysAnimate);
    blind.SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_TRUE(blind.GetRenderers().empty());
    EXPECT_FALSE(blind.IsVisible());

    // Mode 1 over a hierarchy: the Renderers depth first in child order.
    Animator& animator = MakeAnimator("Root", true);
    Transform& root = TransformOf(animator);
    Vorna::GameObject* a = MakeGameObject("A", &root);
    Vorna::GameObject* a1 = MakeGameObject("A1", a->QueryComponentExactType<Transform>());
    Vorna::GameObject* b = MakeGameObject("B", &root);
    // The Renderers are added in the order B, A1, A, the reverse of the expected A, A1, B, so the
    // order checked below can come only from walking the hierarchy.
    MeshRenderer& rb = AddRenderer(*b);
    MeshRenderer& ra1 = AddRenderer(*a1);
    MeshRenderer& ra = AddRenderer(*a);
    // All three Renderers were added after the animator was enabled; leaving mode 1 and entering
    // it again gathers them from the hierarchy as it is now.
    animator.SetCullingMode(Animator::kCullAlwaysAnimate);
    animator.SetCullingMode(Animator::kCullBasedOnRenderers);
    ASSERT_EQ(3u, animator.GetRenderers().size());
    EXPECT_EQ(&ra, animator.GetRenderers()[0]);
    EXPECT_EQ(&ra1, animator.GetRenderers()[1]);
    EXPECT_EQ(&rb, animator.GetRenderers()[2]);
    EXPECT_FALSE(animator.IsVisible());

    ra1.BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    rb.BecameVisible();
    // The seen Renderers go from A1, to A1 and B, to B alone. Visibility must therefore depend on
    // whether any is still seen, not on the last event received.
    ra1.BecameInvisible();
    EXPECT_TRUE(animator.IsVisible()) << "another Renderer is still seen";
    // B holds the only Renderer still seen, so destroying it must both shorten the list from 3 to
    // 2 and make the animator invisible. The reference rb is dangling from here on.
    DestroyHierarchy(b);
    EXPECT_EQ(2u, animator.GetRenderers().size()) << "a Renderer going away leaves the list";
    EXPECT_FALSE(animator.IsVisible());

    // Mode 0 again drops every registration: later events reach no animator.
    animator.SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(animator.GetRenderers().empty());
    ra.BecameVisible();
    // With a registration left over, this event would report the last seen Renderer gone and could
    // turn the animator invisible.
    ra.BecameInvisible();
    EXPECT_TRUE(animator.IsVisible());

    // An animator destroyed before its Renderers leaves no callback behind.
    animator.SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_EQ(2u, animator.GetRenderers().size());
    // Only the animator is taken off and destroyed. Its game object and the Renderers live on, so
    // they can still send events, and the root stays in m_Roots for TearDown.
    Vorna::GameObject::RemoveComponentFromGameObjectInternal(animator);
    DestroySingleObject(&animator);
    // A callback still registered would be called here with the destroyed animator.
    ra.BecameVisible();
    ra1.BecameVisible();
    // The two left are "Always" and "Blind": both have their assets and are enabled, and culling
    // does not unlist an animator.
    EXPECT_EQ(2u, GetAnimatorManagerPtr()->GetFrameList().size()) << "the destroyed animator left its list";
    ExpectIndicesArePositions();
}

TEST_F(AnimatorTest, TheStoredFieldsReadBackInTheirOrderAndReferencesToAnotherClassReadAsNone)
{
    // This animator is never added to a game object, so the case has to destroy it itself, as it
    // does with every animator it reads back.
    Animator* source = static_cast<Animator*>(Object::Produce(CLASS_Animator));
    source->Reset();
    source->SetAvatar(m_Avatar);
    source->SetRuntimeAnimatorController(m_Controller);
    source->SetCullingMode(0);
    source->SetApplyRootMotion(false);
    source->SetAnimatePhysics(true);

    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ("Animator", std::string(tree.m_Type.c_str()));
    std::vector<std::string> fields;
    // Name, type and byte size are joined into one string per field, so a single comparison also
    // catches a field that is missing, added or out of order.
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + ":" + std::to_string(child.m_ByteSize));
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>:8", "m_Enabled:UInt8:1", "m_Avatar:PPtr<Avatar>:8",
        "m_Controller:PPtr<AnimatorController>:8", "m_CullingMode:int:4", "m_ApplyRootMotion:bool:1",
        "m_AnimatePhysics:bool:1"};
    EXPECT_EQ(expected, fields);

    for (bool bigEndian : { false, true })
    {
        const ByteArray data = bigEndian ? WriteObjectBigEndian(*source) : WriteObject(*source);
        Animator* loaded = static_cast<Animator*>(Object::Produce(CLASS_Animator));
        loaded->Reset();
        // The number of bytes read must equal the number written, so a field skipped or read twice
        // shows even when the values checked below happen to match.
        EXPECT_EQ(data.size(), ReadObject(*loaded, data, bigEndian));
        EXPECT_EQ(m_Avatar, loaded->GetAvatar());
        EXPECT_EQ(m_Controller, loaded->GetRuntimeAnimatorController());
        EXPECT_EQ(0, loaded->GetCullingMode());
        EXPECT_FALSE(loaded->GetApplyRootMotion());
        EXPECT_TRUE(loaded->GetAnimatePhysics());
        DestroySingleObject(loaded);

        Animator* safe = static_cast<Animator*>(Object::Produce(CLASS_Animator));
        safe->Reset();
        // Reads the same bytes guided by the type tree instead of the fixed field order, so both
        // ways of reading are held to the same values.
        SafeReadObject(*safe, tree, data, bigEndian);
        EXPECT_EQ(m_Controller, safe->GetRuntimeAnimatorController());
        EXPECT_EQ(0, safe->GetCullingMode());
        EXPECT_TRUE(safe->GetAnimatePhysics());
        DestroySingleObject(safe);
    }

    // The avatar slot naming the controller, and the controller slot naming the avatar.
    ByteArray swapped = WriteObject(*source);
    const int avatarID = m_Avatar->GetInstanceID();
    const int controllerID = m_Controller->GetInstanceID();
    int replaced = 0;
    // The scan goes in steps of four bytes, so it finds an ID only at a multiple of four. The
    // bound i + 4 <= size keeps the copy inside the data when the length is not such a multiple.
    for (size_t i = 0; i + 4 <= swapped.size(); i += 4)
    {
        int value;
        std::memcpy(&value, &swapped[i], 4);
        if (value == avatarID || value == controllerID)
        {
            // Each word is visited once and replaced by the other ID, so both references are
            // exchanged in a single pass without undoing each other.
            const int other = value == avatarID ? controllerID : avatarID;
            std::memcpy(&swapped[i], &other, 4);
            ++replaced;
        }
    }
    // Guards the checks below: if no ID had been found, the data would be unchanged and the case
    // would not test crossed references at all.
    ASSERT_EQ(2, replaced);
    Animator* crossed = static_cast<Animator*>(Object::Produce(CLASS_Animator));
    crossed->Reset();
    ReadObject(*crossed, swapped);
    // Both IDs name living objects, so the null comes from the class not matching and not from a
    // missing object.
    EXPECT_EQ(nullptr, crossed->GetAvatar());
    EXPECT_EQ(nullptr, crossed->GetRuntimeAnimatorController());
    EXPECT_FALSE(crossed->HasAvatarAndController());
    DestroySingleObject(crossed);
    DestroySingleObject(source);
}

// Runs the load path by hand for a disabled and an enabled animator: read the fields, attach the
// component, then awaken it.
TEST_F(AnimatorTest, AnAwokenAnimatorIsListedWhenEnabledActiveAndHoldingBothReferences)
{
    for (bool enabled : { false, true })
    {
        Animator* source = static_cast<Animator*>(Object::Produce(CLASS_Animator));
        source->Reset();
        source->SetAvatar(m_Avatar);
        source->SetRuntimeAnimatorController(m_Controller);
        // The enabled state travels in the stored data; the loaded animator below is never given
        // it through SetEnabled.
        source->SetEnabled(enabled);
        const ByteArray data = WriteObject(*source);
        DestroySingleObject(source);

        Vorna::GameObject* go = MakeGameObject("Loaded");
        m_Roots.push_back(go);
        Animator* loaded = static_cast<Animator*>(Object::Produce(CLASS_Animator));
        loaded->Reset();
        ReadObject(*loaded, data);
        Vorna::GameObject::AddComponentInternal(*go, *loaded);
        EXPECT_FALSE(loaded->IsInManagerList()) << "listed only once awoken";
        loaded->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(enabled, loaded->IsInManagerList());
        // The disabled round comes first and leaves the lists empty, so the enabled animator gets
        // index 0 although the first one still exists.
        EXPECT_EQ(enabled ? 0 : -1, loaded->GetFrameListIndex());
    }
}

TEST_F(AnimatorTest, TheSkeletonBindsToTheTransformsItsNodePathsName)
{
    // The case uses an avatar of its own because it needs a built skeleton and later removes a
    // path and the constant from it.
    Avatar* generic = CreateObjectFromCode<Avatar>();
    std::string error;
    ASSERT_TRUE(BuildAvatarInto(*generic, false, error)) << error;
    Animator& animator = MakeAnimator("Rig", false);
    animator.SetAvatar(generic);
    Transform& root = TransformOf(animator);
    // A decoy named as the last node, after the real one in child order, and the real one.
    Vorna::GameObject* hips = MakeGameObject("Hips", &root);
    Transform& hipsTransform = *hips->QueryComponentExactType<Transform>();
    Vorna::GameObject* spine = MakeGameObject("Spine", &hipsTransform);
    Vorna::GameObject* decoy = MakeGameObject("Spine", &root);
    // The binding is compared by instance ID, the form in which GetBoundTransforms holds its
    // entries.
    const int rootID = root.GetInstanceID();
    const int hipsID = hipsTransform.GetInstanceID();
    const int spineID = spine->QueryComponentExactType<Transform>()->GetInstanceID();
    {
        // Each binding gets its own capture in its own block, so a message from an earlier step
        // cannot satisfy or spoil a later check.
        LogCapture log;
        EXPECT_TRUE(animator.BindSkeleton());
        EXPECT_EQ(std::vector<int>({ rootID, hipsID, spineID }),
                  std::vector<int>(animator.GetBoundTransforms().begin(), animator.GetBoundTransforms().end()));
        // The two lists run in parallel: entry i of the nodes is the skeleton node that drives
        // entry i of the Transforms. Here nothing is left out, so they are 0, 1, 2.
        EXPECT_EQ(std::vector<int>({ 0, 1, 2 }), std::vector<int>(animator.GetBoundNodes().begin(), animator.GetBoundNodes().end()));
        EXPECT_TRUE(animator.IsControlled(root));
        // The decoy shares the name "Spine" but its path is "Spine", not "Hips/Spine", so matching
        // by name alone would fail here.
        EXPECT_FALSE(animator.IsControlled(*decoy->QueryComponentExactType<Transform>()));
        EXPECT_EQ("", log.Text());
    }

    // A node whose Transform is missing is left out, and the binding goes on.
    DestroyHierarchy(spine);
    DestroyHierarchy(decoy);
    {
        LogCapture log;
        EXPECT_TRUE(animator.BindSkeleton());
        // Nodes 0 and 1 remain, the root and Hips. A missing Transform costs only its own node and
        // the call still returns true.
        EXPECT_EQ(2u, animator.GetBoundTransforms().size());
        EXPECT_EQ(1, animator.GetBoundNodes()[1]);
        EXPECT_TRUE(log.Contains("[kinemo]: BindSkeleton: cannot find Transform 'Hips/Spine'")) << log.Text();
    }

    // A node without a path fails the binding with both lists empty.
    Avatar::TOSMap& tos = generic->GetTOS();
    for (Avatar::TOSMap::iterator it = tos.begin(); it != tos.end(); ++it)
        if (std::string(it->second.c_str()) == "Hips")
        {
            tos.erase(it);
            // The erased iterator is no longer valid, so the loop must end before it is advanced.
            break;
        }
    {
        LogCapture log;
        EXPECT_FALSE(animator.BindSkeleton());
        // The previous binding had filled both lists with two entries, so this also shows that a
        // failed binding clears the old result.
        EXPECT_TRUE(animator.GetBoundTransforms().empty() && animator.GetBoundNodes().empty());
        EXPECT_TRUE(log.Contains("Binding Skeleton to Avatar failed")) << log.Text();
    }

    // No valid constant.
    generic->ClearConstant();
    {
        LogCapture log;
        EXPECT_FALSE(animator.BindSkeleton());
        EXPECT_TRUE(animator.GetBoundTransforms().empty());
        EXPECT_TRUE(log.Contains("Avatar binding is not valid")) << log.Text();
        // Even the animator's own Transform, bound in the first step, no longer counts as
        // controlled once the lists are empty.
        EXPECT_FALSE(animator.IsControlled(root));
    }
    // The animator lives until TearDown, so it has to let go of this avatar before the avatar is
    // destroyed.
    animator.SetAvatar(nullptr);
    DestroySingleObject(generic);
}
}  // namespace AnimatorTests
