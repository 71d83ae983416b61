// The Transform a skeleton node's path names: the first descendant of that name in child order,
// depth first, never the searched Transform itself, matched over the whole name.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Animation/AnimatorBinding.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

namespace AnimatorBindingTests
{
Transform* TransformOf(Vorna::GameObject* go) { return go->QueryComponentExactType<Transform>(); }

Transform* Find(Transform& root, const char* name) { return FindDescendantByName(root, name, std::strlen(name)); }

TEST(FindDescendantByName, TheFirstMatchInChildOrderDepthFirstWinsAndTheSearchedTransformIsNotCompared)
{
    // Hips (searched) -> Spine -> {Chest -> Hips, Neck}; -> Hips; -> Hip
    Vorna::GameObject* root = MakeGameObject("Hips");
    Transform* spine = TransformOf(MakeGameObject("Spine", TransformOf(root)));
    Transform* chest = TransformOf(MakeGameObject("Chest", spine));
    Transform* deepHips = TransformOf(MakeGameObject("Hips", chest));
    Transform* neck = TransformOf(MakeGameObject("Neck", spine));
    MakeGameObject("Hips", TransformOf(root));  // a second match, nearer but later in child order
    Transform* hip = TransformOf(MakeGameObject("Hip", TransformOf(root)));
    const struct
    {
        const char* name;
        size_t length;
        Transform* expected;
    } cases[] = {
        {"Hips", 4, deepHips},  // under the first child, before the second child of that name
        {"Neck", 4, neck},
        {"Hip", 3, hip},        // not the prefix of "Hips"
        {"Hips!", 4, deepHips}, // only length bytes count
        {"Hi", 2, nullptr},
        {"Spine/Chest", 11, nullptr},
        {"", 0, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindDescendantByName(*TransformOf(root), c.name, c.length), c.expected) << c.name;
    EXPECT_EQ(Find(*spine, "Chest"), chest);
    EXPECT_EQ(Find(*chest, "Spine"), nullptr);
    DestroyHierarchy(root);
}
TEST(FindTransformByPath, EachElementIsFoundBelowThePreviousSoPathsEndingInOneNameFindTheirOwn)
{
    // Root -> {LeftArm -> Hand, RightArm -> Hand, Deep -> LeftArm -> Hand}
    Vorna::GameObject* root = MakeGameObject("Root");
    Transform* left = TransformOf(MakeGameObject("LeftArm", TransformOf(root)));
    Transform* leftHand = TransformOf(MakeGameObject("Hand", left));
    Transform* right = TransformOf(MakeGameObject("RightArm", TransformOf(root)));
    Transform* rightHand = TransformOf(MakeGameObject("Hand", right));
    Transform* deep = TransformOf(MakeGameObject("Deep", TransformOf(root)));
    Transform* deepLeftHand = TransformOf(MakeGameObject("Hand", TransformOf(MakeGameObject("LeftArm", deep))));
    const struct
    {
        const char* path;
        Transform* expected;
    } cases[] = {
        {"LeftArm/Hand", leftHand},
        {"RightArm/Hand", rightHand},  // a search by the last name alone finds the left hand
        {"Deep/LeftArm/Hand", deepLeftHand},
        {"Hand", leftHand},
        {"RightArm", right},
        {"Deep/Hand", deepLeftHand},  // each element is a descendant search, as for a single name
        {"RightArm/Nose", nullptr},
        {"Nose/Hand", nullptr},
        {"LeftArm/", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindTransformByPath(*TransformOf(root), c.path), c.expected) << c.path;
    DestroyHierarchy(root);
}
}  // namespace AnimatorBindingTests
