#pragma once
// Persistent pointers: references by instance ID, resolved on use (loading the
// object from its file when needed). Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"

// The dereference of instance ID i: null for 0; the map's object; else, for a
// positive ID, the persistent manager's load (null for negative IDs: a runtime
// object that no longer exists is never looked for in a file).
inline Object* PPtrToObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* obj = Object::IDToPointer(instanceID);
    return obj != nullptr ? obj : ReadObjectFromPersistentManager(instanceID);
}

// The dereference of a reference whose field names the class: the object when its class derives
// from it (any object for 0), else null. An object of another class that is not loaded yet is not
// loaded for the test (its file says its class), so a wrong reference never brings an object in
// out of turn. With report, a reference to another class logs once per object and class (a damaged
// or hostile file: the reference reads as null). Main thread only.
Object* PPtrToObjectOfClassID(int instanceID, int classID, bool report);
// The error of a reference to another class, once per object and expected class name. Any thread.
void ReportReferenceOfWrongClass(int instanceID, const char* className, const char* expectedClassName);

// The dereference of a reference whose field names class T: a T (or derived from it), else null
// with the error, so that a damaged or hostile file never makes one class read as another.
template<class T>
T* PPtrToObjectOfType(int instanceID)
{
    return static_cast<T*>(PPtrToObjectOfClassID(instanceID, T::GetClassIDStatic(), true));
}

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }
    // Whether the reference resolves without failing (in memory or loadable).
    bool IsObjectAvailable() const { return m_InstanceID != 0 && ::IsObjectAvailable(m_InstanceID); }

    // Null when the object is missing or is not a T.
    T* operator->() const { return PPtrToObjectOfType<T>(m_InstanceID); }
    T& operator*() const { return *PPtrToObjectOfType<T>(m_InstanceID); }
    operator T*() const { return PPtrToObjectOfType<T>(m_InstanceID); }

    bool operator==(const PPtr& o) const { return m_InstanceID == o.m_InstanceID; }
    bool operator!=(const PPtr& o) const { return m_InstanceID != o.m_InstanceID; }
    bool operator<(const PPtr& o) const { return m_InstanceID < o.m_InstanceID; }

    static const char* GetTypeString() { return T::GetPPtrTypeString(); }

private:
    int m_InstanceID;
};

// A reference used constantly: a resolved pointer, or an instance ID with its
// lowest bit set until the first use (instance IDs are always even).
template<class T>
class ImmediatePtr
{
public:
    ImmediatePtr() : m_Target(0) {}
    ImmediatePtr(T* object) : m_Target(reinterpret_cast<uintptr_t>(object)) {}

    void SetPointer(T* object) { m_Target = reinterpret_cast<uintptr_t>(object); }
    // Only the transfer functions keep unresolved IDs.
    void AssignInstanceID(int instanceID) { m_Target = uintptr_t(uint32_t(instanceID)) | 1u; }

    // Resolves an unresolved ID in place (null when it cannot be found or its object is not a T,
    // as a damaged file may name; it is not looked up again).
    T* GetPointer() const
    {
        if (m_Target & 1u)
            m_Target = reinterpret_cast<uintptr_t>(PPtrToObjectOfType<T>(UnresolvedID()));
        return reinterpret_cast<T*>(m_Target);
    }
    T* operator->() const { return GetPointer(); }
    operator T*() const { return GetPointer(); }

    // Never loads.
    int GetInstanceID() const
    {
        if ((m_Target & 1u) || m_Target == 0)
            return UnresolvedID();
        return reinterpret_cast<T*>(m_Target)->GetInstanceID();
    }
    bool IsResolved() const { return (m_Target & 1u) == 0; }

private:
    int UnresolvedID() const { return int(uint32_t(m_Target & ~uintptr_t(1))); }
    mutable uintptr_t m_Target;
};

// The object of the instance ID (which may be loaded) when its class derives from classID, else
// null (an object of another class is not loaded for the test).
inline Object* PPtrToObjectOfClass(int instanceID, int classID)
{
    return PPtrToObjectOfClassID(instanceID, classID, false);
}

// The object of the instance ID when its class derives from T's, else null.
template<class T>
T* CheckedPPtrCast(int instanceID)
{
    return static_cast<T*>(PPtrToObjectOfClass(instanceID, T::GetClassIDStatic()));
}

// The reference must name a U, as its field says (else null with the error of the dereference);
// whether that U is a T is the caller's question and gives null silently.
template<class T, class U>
T* CheckedPPtrCast(const PPtr<U>& pptr)
{
    Object* obj = PPtrToObjectOfClassID(pptr.GetInstanceID(), U::GetClassIDStatic(), true);
    return obj != nullptr && obj->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(obj) : nullptr;
}

// The pointer form of the class test: null stays null, another class gives null.
template<class T>
T* DynamicObjectCast(Object* obj)
{
    return obj != nullptr && obj->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(obj) : nullptr;
}
