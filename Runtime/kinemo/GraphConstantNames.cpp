// The graph constant name table behind a once-guard, and the float damper.
#include "Runtime/kinemo/GraphConstantNames.h"
#include <cmath>
#include <mutex>
#include "Runtime/kinemo/NameHashing.h"

namespace
{
// Pairs a fixed list of names with their CRC-32 hashes and answers lookups from index to ID or
// name, and from ID to transform component. The lookups share one static table that the first
// lookup needing it fills, so callers need no set-up call. A name's position here is its public
// index, so inserting or reordering names shifts the indices the header's constants rely on. The
// damper shares nothing with the table.
const char* const kGraphConstantNames[kGraphConstantNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ"};

// The component code of attributes 92..101.
const int kTransformComponents[10] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10};

struct GraphConstantEntry
{
    uint32_t id;
    const char* name;
};

// Threads that arrive during the first fill wait in call_once until it ends, so no caller sees a
// half-filled table.
const GraphConstantEntry* GraphConstantTable()
{
    static GraphConstantEntry s_Table[kGraphConstantNameCount];
    static std::once_flag s_Built;
    std::call_once(s_Built, [] {
        BuildCrc32Table();
        for (int i = 0; i < kGraphConstantNameCount; ++i)
            s_Table[i] = {CRC32OfCString(kGraphConstantNames[i]), kGraphConstantNames[i]};
    });
    return s_Table;
}
}  // namespace

uint32_t GraphConstantID(int index)
{
    // The range test comes first, so a bad index neither reads nor builds the table.
    return index >= 0 && index < kGraphConstantNameCount ? GraphConstantTable()[index].id : 0;
}

const char* GraphConstantName(int index)
{
    return index >= 0 && index < kGraphConstantNameCount ? GraphConstantTable()[index].name : nullptr;
}

int GraphConstantTransformComponent(uint32_t id)
{
    const GraphConstantEntry* table = GraphConstantTable();
    // Only the ten transform entries are searched. QuaternionX is index 95, so it yields
    // kTransformComponents[3], which is 4; code 3 is skipped.
    for (int i = kGraphConstantPositionX; i <= kGraphConstantScaleZ; ++i)
        if (table[i].id == id)
            return kTransformComponents[i - kGraphConstantPositionX];
    return -1;
}

void FloatDamper::Update(float target, float deltaTime)
{
    // With a damping time of 0.3, a step of 0.1 covers 0.1 / 0.4, a quarter of the remaining
    // distance. A zero step leaves the value unchanged, and the positive damping time keeps the
    // divisor above 0.
    const float d = std::fabs(deltaTime);
    if (m_DampTime > 0.0f)
        m_Value = m_Value + (target - m_Value) * d / (m_DampTime + d);
    else
        m_Value = target;
}
