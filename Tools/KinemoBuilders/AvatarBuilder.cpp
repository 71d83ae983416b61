// Avatar constants: two generic rigs and a humanoid with Axes per human node, with or without hands.
#include "Tools/KinemoBuilders/AvatarBuilder.h"
#include <cmath>
#include <vector>
#include "Runtime/kinemo/NameHashing.h"

namespace
{
// Builds avatar constants from flat lists of nodes, each naming its parent by index and giving a
// local offset. An assembler collects the nodes, and only when the list is complete turns it, or
// its tail, into a skeleton with a matching default pose. The generic rigs stop there and attach
// an empty human record. The humanoid runs the assembler a second time over the same nodes for its
// human skeleton, then fills the index arrays that tie human bones, human nodes and avatar nodes
// together. Node order is therefore the shared contract: the tables, the finger loops and the
// index formulas all count on it.
struct AvatarBuilderNode
{
    const char* name;
    int parent;        // avatar node index, -1 for the root
    float x, y, z;     // local translation
};

// Body bones 0..23 as avatar nodes 1..24 (parents in avatar numbering).
const AvatarBuilderNode kAvatarBodyNodes[24] = {
    {"Hips", 0, 0.0f, 1.0f, 0.0f},          {"LeftUpperLeg", 1, -0.1f, -0.05f, 0.0f},
    {"RightUpperLeg", 1, 0.1f, -0.05f, 0.0f}, {"LeftLowerLeg", 2, 0.0f, -0.45f, 0.0f},
    {"RightLowerLeg", 3, 0.0f, -0.45f, 0.0f}, {"LeftFoot", 4, 0.0f, -0.42f, 0.0f},
    {"RightFoot", 5, 0.0f, -0.42f, 0.0f},     {"Spine", 1, 0.0f, 0.12f, 0.0f},
    {"Chest", 8, 0.0f, 0.15f, 0.0f},          {"Neck", 9, 0.0f, 0.25f, 0.0f},
    {"Head", 10, 0.0f, 0.1f, 0.0f},           {"LeftShoulder", 9, -0.05f, 0.2f, 0.0f},
    {"RightShoulder", 9, 0.05f, 0.2f, 0.0f},  {"LeftUpperArm", 12, -0.12f, 0.0f, 0.0f},
    {"RightUpperArm", 13, 0.12f, 0.0f, 0.0f}, {"LeftLowerArm", 14, -0.28f, 0.0f, 0.0f},
    {"RightLowerArm", 15, 0.28f, 0.0f, 0.0f}, {"LeftHand", 16, -0.25f, 0.0f, 0.0f},
    {"RightHand", 17, 0.25f, 0.0f, 0.0f},     {"LeftToes", 6, 0.0f, -0.05f, 0.12f},
    {"RightToes", 7, 0.0f, -0.05f, 0.12f},    {"LeftEye", 11, -0.03f, 0.06f, 0.08f},
    {"RightEye", 11, 0.03f, 0.06f, 0.08f},    {"Jaw", 11, 0.0f, -0.03f, 0.06f}};

// Keeps three parallel vectors indexed by avatar node: path, parent and local transform. Nodes go
// in first and skeletons come out afterwards, since MakeSkeleton sizes its arrays from the node
// count at the time of the call. Every path it hashes also lands in the output's tos, so the
// referenced BuiltAvatar must outlive the assembler.
class AvatarAssembler
{
public:
    AvatarAssembler(KinemoAllocator& allocator, BuiltAvatar& out) : m_Allocator(allocator), m_Out(out) {}

    // A parent has to be added before its children, because the child's path is composed from the
    // parent's stored path and the parent index refers to the order of the calls.
    void Add(const std::string& name, int parent, float x, float y, float z)
    {
        // Children of the root, whose path is empty, get their bare name, so no path starts with a
        // slash: "Hips" under node 0 stays "Hips", and "Spine" under node 1 becomes "Hips/Spine".
        const std::string path = parent <= 0 ? name : m_Paths[size_t(parent)] + "/" + name;
        m_Paths.push_back(path);
        m_Parents.push_back(parent);
        xform local;
        local.t = float4(x, y, z, 0.0f);
        m_Pose.push_back(local);
    }

    // The skeleton of nodes [first, end) (parents shifted by first, a parent before first = root).
    Skeleton* MakeSkeleton(size_t first, bool withAxes, SkeletonPose*& pose)
    {
        // With 25 nodes, first = 0 gives 25 skeleton nodes and first = 1 gives 24. The pose and,
        // if wanted, the axes get the same length, so one index serves all of them.
        const size_t n = m_Paths.size() - first;
        Skeleton* skeleton = KinemoNewRecords<Skeleton>(&m_Allocator, 1);
        pose = KinemoNewRecords<SkeletonPose>(&m_Allocator, 1);
        // The ID array gets its length here only because the array wrapper needs a count to write
        // to; the node count is the one kept in the skeleton.
        UInt32 idCount = 0;
        if (skeleton == nullptr || pose == nullptr ||
            !OffsetPtrArray<Node>(skeleton->m_Count, skeleton->m_Node, &m_Allocator).Resize(UInt32(n)) ||
            !OffsetPtrArray<UInt32>(idCount, skeleton->m_ID, &m_Allocator).Resize(UInt32(n)) ||
            !OffsetPtrArray<xform>(pose->m_Count, pose->m_X, &m_Allocator).Resize(UInt32(n)) ||
            (withAxes && !OffsetPtrArray<Axes>(skeleton->m_AxesCount, skeleton->m_AxesArray, &m_Allocator).Resize(UInt32(n))))
            return nullptr;
        for (size_t i = 0; i < n; ++i)
        {
            const int parent = m_Parents[first + i];
            // With first = 1 the hips (parent 0) get -1 and become the root, while the spine,
            // avatar node 8 with parent 1, becomes node 7 with parent 0.
            skeleton->m_Node[i].m_ParentId = parent < int(first) ? -1 : parent - int(first);
            skeleton->m_Node[i].m_AxesId = withAxes ? int(i) : -1;
            const std::string& path = m_Paths[first + i];
            // The hash is taken over the full path from the avatar root even when the skeleton
            // starts at the hips, so a node has the same ID in the avatar and the human skeleton.
            skeleton->m_ID[i] = CRC32OfCString(path.c_str());
            // A second skeleton over the same nodes adds nothing here, since emplace keeps the
            // entry that is already there.
            m_Out.tos.emplace(skeleton->m_ID[i], path);
            pose->m_X[i] = m_Pose[first + i];
            if (withAxes)
            {
                // Limits of ±40 degrees on every axis; the bone's length from its offset.
                Axes& axes = skeleton->m_AxesArray[i];
                axes.m_Limit.m_Min = float4(-0.6981317f, -0.6981317f, -0.6981317f, 0.0f);
                axes.m_Limit.m_Max = float4(0.6981317f, 0.6981317f, 0.6981317f, 0.0f);
                const float4& t = m_Pose[first + i].t;
                // The length is that of the node's own offset from its parent: a lower arm at x =
                // -0.28 gets 0.28, and a human root at the origin gets 0.
                axes.m_Length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
            }
        }
        return skeleton;
    }

    size_t GetCount() const { return m_Paths.size(); }

private:
    KinemoAllocator& m_Allocator;
    BuiltAvatar& m_Out;
    std::vector<std::string> m_Paths;
    std::vector<int> m_Parents;
    std::vector<xform> m_Pose;
};

// Wraps all nodes added so far in a new constant, without axes. Adding nodes after this call would
// leave them out of the avatar skeleton. Null means that either the constant or its skeleton could
// not be made.
AvatarConstant* AvatarBuilderRoot(KinemoAllocator& allocator, AvatarAssembler& nodes)
{
    AvatarConstant* constant = KinemoNewRecords<AvatarConstant>(&allocator, 1);
    SkeletonPose* pose = nullptr;
    Skeleton* skeleton = constant != nullptr ? nodes.MakeSkeleton(0, false, pose) : nullptr;
    if (skeleton == nullptr)
        return nullptr;
    constant->m_Skeleton.Set(skeleton);
    constant->m_SkeletonPose.Set(pose);
    return constant;
}

// A generic avatar: the root and the given nodes below it, no human.
bool BuildGenericNodesAvatar(KinemoAllocator& allocator, const std::vector<AvatarBuilderNode>& below, BuiltAvatar& out)
{
    // The hash table has to be filled before MakeSkeleton turns paths into IDs.
    BuildCrc32Table();
    out = BuiltAvatar();
    AvatarAssembler nodes(allocator, out);
    nodes.Add("", -1, 0.0f, 0.0f, 0.0f);
    for (const AvatarBuilderNode& node : below)
        nodes.Add(node.name, node.parent, node.x, node.y, node.z);
    AvatarConstant* constant = AvatarBuilderRoot(allocator, nodes);
    Human* human = KinemoNewRecords<Human>(&allocator, 1);
    if (constant == nullptr || human == nullptr)
        return false;
    constant->m_Human.Set(human);
    // Node 1 is the first node below the root, "Hips" or "Box", so the list passed in must not be
    // empty.
    constant->m_RootMotionBoneIndex = 1;
    out.constant = constant;
    return true;
}
}  // namespace

bool BuildGenericAvatar(KinemoAllocator& allocator, BuiltAvatar& out)
{
    return BuildGenericNodesAvatar(allocator, {{"Hips", 0, 0.0f, 1.0f, 0.0f}, {"Spine", 1, 0.0f, 0.2f, 0.0f}}, out);
}

bool BuildBoxAvatar(KinemoAllocator& allocator, BuiltAvatar& out)
{
    return BuildGenericNodesAvatar(allocator, {{"Box", 0, 0.0f, 1.0f, 0.0f}}, out);
}

bool BuildHumanoidAvatar(KinemoAllocator& allocator, bool withHands, BuiltAvatar& out, bool humanRoot)
{
    BuildCrc32Table();
    out = BuiltAvatar();
    AvatarAssembler nodes(allocator, out);
    nodes.Add("", -1, 0.0f, 0.0f, 0.0f);
    for (const AvatarBuilderNode& node : kAvatarBodyNodes)
        nodes.Add(node.name, node.parent, node.x, node.y, node.z);
    static const char* const kFingers[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
    if (withHands)
        for (int side = 0; side < 2; ++side)
            for (int f = 0; f < 5; ++f)
                for (int p = 0; p < 3; ++p)
                {
                    // These are the avatar numbers of LeftHand and RightHand in the body table
                    // (bones 17 and 18, plus one for the root). The first phalanx hangs on the
                    // hand and the next two on the node added just before, so the phalanges of a
                    // finger must be added one after another.
                    const int hand = side == 0 ? 18 : 19;
                    const int parent = p == 0 ? hand : int(nodes.GetCount()) - 1;
                    // The left side mirrors x. Every phalanx also repeats its finger's z offset,
                    // so fingers fan out: the third thumb joint lies 0.08 + 0.03 + 0.03 = 0.14
                    // along x and 3 * -0.04 = -0.12 along z from its hand.
                    const float dx = (side == 0 ? -1.0f : 1.0f) * (p == 0 ? 0.08f : 0.03f);
                    nodes.Add(std::string(side == 0 ? "Left" : "Right") + kFingers[f] + std::to_string(p + 1), parent, dx,
                              0.0f, 0.02f * float(f - 2));
                }
    AvatarConstant* constant = AvatarBuilderRoot(allocator, nodes);
    Human* human = KinemoNewRecords<Human>(&allocator, 1);
    SkeletonPose* humanPose = nullptr;
    // With a human root the human skeleton is the avatar's own (human node i = avatar node i);
    // without, it starts at the hips (human node i = avatar node i + 1).
    const size_t first = humanRoot ? 0 : 1;
    Skeleton* humanSkeleton = human != nullptr ? nodes.MakeSkeleton(first, true, humanPose) : nullptr;
    const UInt32 humanNodes = UInt32(nodes.GetCount() - first);
    if (constant == nullptr || humanSkeleton == nullptr ||
        !OffsetPtrArray<SInt32>(constant->m_HumanSkeletonIndexCount, constant->m_HumanSkeletonIndexArray, &allocator)
             .Resize(humanNodes))
        return false;
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(humanPose);
    // Bone b sits at avatar node b + 1. Dropping the root from the human skeleton cancels that
    // one, keeping it does not: the head, bone 10, is human node 10 without a human root and 11
    // with it.
    for (int b = 0; b < Human::kBoneCount; ++b)
        human->m_HumanBoneIndex[b] = b + int(humanRoot);
    for (UInt32 i = 0; i < humanNodes; ++i)
        constant->m_HumanSkeletonIndexArray[i] = SInt32(i + first);
    if (withHands)
    {
        Hand* left = KinemoNewRecords<Hand>(&allocator, 1);
        Hand* right = KinemoNewRecords<Hand>(&allocator, 1);
        if (left == nullptr || right == nullptr)
            return false;
        for (int k = 0; k < Hand::kBoneCount; ++k)
        {
            // The hand bones follow the 24 body bones in the order the finger loops added them.
            // With 15 bones a hand and no human root, the left hand starts at human node 24 and
            // the right at 39; a human root shifts both by one.
            left->m_HandBoneIndex[k] = 24 + int(humanRoot) + k;
            right->m_HandBoneIndex[k] = 24 + int(humanRoot) + Hand::kBoneCount + k;
        }
        human->m_LeftHand.Set(left);
        human->m_RightHand.Set(right);
        human->m_HasLeftHand = human->m_HasRightHand = true;
    }
    constant->m_Human.Set(human);
    constant->m_RootMotionBoneIndex = 1;
    // The constant is published last, so after a failed build out.constant is still null, though
    // tos may already hold paths.
    out.constant = constant;
    return true;
}
