#include "Runtime/Animation/AnimatorBinding.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinemo/AvatarConstant.h"

namespace
{
bool HasName(Transform& transform, const char* name, size_t length)
{
    Vorna::GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return false;
    const char* own = go->GetName();
    return own != nullptr && std::strlen(own) == length && std::memcmp(own, name, length) == 0;
}
}  // namespace

Transform* FindDescendantByName(Transform& transform, const char* name, size_t length)
{
    // An explicit stack of (transform, next child): a deep hierarchy from a file cannot exhaust
    // the thread's stack.
    struct Frame
    {
        Transform* transform;
        int next;
    };
    dynamic_array<Frame> stack(kMemAnimationTemp);
    stack.push_back(Frame{&transform, 0});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next >= top.transform->GetChildrenCount())
        {
            stack.pop_back();
            continue;
        }
        Transform& child = top.transform->GetChild(top.next++);
        if (HasName(child, name, length))
            return &child;
        stack.push_back(Frame{&child, 0});
    }
    return nullptr;
}

bool Animator::BindSkeleton()
{
    m_BoundTransforms.clear();
    m_BoundNodes.clear();
    Avatar* avatar = GetAvatar();
    const AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (constant == nullptr)
    {
        ErrorStringObject("Avatar binding is not valid", GetInstanceID());
        return false;
    }
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* own = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
    m_BoundTransforms.push_back(own != nullptr ? own->GetInstanceID() : 0);
    m_BoundNodes.push_back(0);
    const Skeleton& skeleton = *constant->m_Skeleton;
    for (UInt32 node = 1; node < skeleton.m_Count; ++node)
    {
        const EngineString path = FindTOSPath(avatar->GetTOS(), skeleton.m_ID[node]);
        if (path.empty())
        {
            ErrorStringObject("Binding Skeleton to Avatar failed", GetInstanceID());
            m_BoundTransforms.clear();
            m_BoundNodes.clear();
            return false;
        }
        // The path is relative to the animator's Transform ("Hips/Spine"); the Transform is
        // found by its own name, the path's last element.
        const char* text = path.c_str();
        const char* slash = std::strrchr(text, '/');
        const char* name = slash != nullptr ? slash + 1 : text;
        Transform* found = own != nullptr ? FindDescendantByName(*own, name, std::strlen(name)) : nullptr;
        if (found == nullptr)
        {
            LogString(Format("[kinemo]: BindSkeleton: cannot find Transform '%s'", text));
            continue;
        }
        m_BoundTransforms.push_back(found->GetInstanceID());
        m_BoundNodes.push_back(int(node));
    }
    return true;
}

bool Animator::IsControlled(const Transform& transform) const
{
    return std::find(m_BoundTransforms.begin(), m_BoundTransforms.end(), transform.GetInstanceID()) != m_BoundTransforms.end();
}
