#include "Runtime/Animation/AnimatorBinding.h"
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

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
