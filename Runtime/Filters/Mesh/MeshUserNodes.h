#pragma once
// The nodes through which objects that use a mesh link into its lists. Each
// node lives in its owner; the owner links it with Mesh::AddObjectUser (or
// Mesh::AddIntermediateUser) and unlinks it when it stops using the mesh.
#include "Runtime/Utilities/LinkedList.h"

class Mesh;
class Object;

// A node of a mesh's user list: its owner receives the mesh's messages.
class MeshUserNode : public ListNode
{
public:
    explicit MeshUserNode(Object* owner) : m_Owner(owner) {}
    Object* GetOwner() const { return m_Owner; }
    // For owners that learn their object late (a module embedded in a component).
    void SetOwner(Object* owner) { m_Owner = owner; }

private:
    Object* m_Owner;
};

// A transient renderer that holds a plain pointer to the mesh it draws. When the
// mesh goes away it calls OnMeshDeleted, after which the renderer draws nothing.
class IntermediateMeshUser : public ListNode
{
public:
    virtual ~IntermediateMeshUser() {}
    // Sets the renderer's mesh pointer to null (the mesh unlinks the node first).
    virtual void OnMeshDeleted() = 0;
};
