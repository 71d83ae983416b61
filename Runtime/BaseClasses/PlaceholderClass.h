#pragma once
// Placeholder classes: a class of the class table whose subsystem is not linked
// is registered with its own ID, name, super class and abstract flag, built on
// the nearest ancestor that this library implements, so that objects of it can
// be produced (a producible class) and data referring to it resolves.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"

struct ClassTableRow
{
    int classID;
    const char* name;
    int superClassID;
    bool isAbstract;
};

constexpr ClassTableRow kClassTable[] = {
#define VORNA_CLASS_ROW(id, name, super, abstract) {id, #name, super, abstract != 0},
    VORNA_CLASS_TABLE(VORNA_CLASS_ROW)
#undef VORNA_CLASS_ROW
};

constexpr int FindClassTableRow(int classID)
{
    for (int i = 0; i < int(sizeof(kClassTable) / sizeof(kClassTable[0])); ++i)
        if (kClassTable[i].classID == classID)
            return i;
    return -1;
}

constexpr bool IsImplementedBaseClass(int classID)
{
    return classID == CLASS_Object || classID == CLASS_EditorExtension || classID == CLASS_NamedObject ||
           classID == CLASS_GameManager || classID == CLASS_GlobalGameManager || classID == CLASS_LevelGameManager ||
           classID == CLASS_Component || classID == CLASS_Behaviour;
}

// The nearest ancestor of classID (itself excluded) that has a real class here.
constexpr int ImplementedAncestor(int classID)
{
    int id = kClassTable[FindClassTableRow(classID)].superClassID;
    while (!IsImplementedBaseClass(id))
        id = kClassTable[FindClassTableRow(id)].superClassID;
    return id;
}

template<int ID> struct ImplementedClass;
template<> struct ImplementedClass<CLASS_Object> { typedef Object type; };
template<> struct ImplementedClass<CLASS_EditorExtension> { typedef EditorExtension type; };
template<> struct ImplementedClass<CLASS_NamedObject> { typedef NamedObject type; };
template<> struct ImplementedClass<CLASS_GameManager> { typedef GameManager type; };
template<> struct ImplementedClass<CLASS_GlobalGameManager> { typedef GlobalGameManager type; };
template<> struct ImplementedClass<CLASS_LevelGameManager> { typedef LevelGameManager type; };
template<> struct ImplementedClass<CLASS_Component> { typedef Vorna::Component type; };
template<> struct ImplementedClass<CLASS_Behaviour> { typedef Behaviour type; };

// The object of a placeholder class: its base's behaviour under its own class ID.
template<class Base>
class PlaceholderObject : public Base
{
public:
    PlaceholderObject(MemLabelId label, ObjectCreationMode mode, int classID)
        : Base(label, mode), m_PlaceholderClassID(classID) {}
    int GetClassIDVirtualInternal() const override { return m_PlaceholderClassID; }

private:
    int m_PlaceholderClassID;
};

// A behaviour of a class that is not linked joins no update list.
template<>
class PlaceholderObject<Behaviour> : public Behaviour
{
public:
    PlaceholderObject(MemLabelId label, ObjectCreationMode mode, int classID)
        : Behaviour(label, mode), m_PlaceholderClassID(classID) {}
    int GetClassIDVirtualInternal() const override { return m_PlaceholderClassID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    int m_PlaceholderClassID;
};

// Registers the super class through the class table when it is not registered yet.
void RegisterSuperClassFromTable(int superClassID);

template<int ID>
struct PlaceholderClass
{
    static constexpr const ClassTableRow& kRow = kClassTable[FindClassTableRow(ID)];
    typedef PlaceholderObject<typename ImplementedClass<ImplementedAncestor(ID)>::type> ObjectType;

    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        if (kRow.isAbstract)
            return nullptr;
        bool pushed = false;
        void* p = AllocateObjectRoot(sizeof(ObjectType), int(alignof(ObjectType)), label, &pushed, __FILE__, __LINE__);
        if (p == nullptr)
            return nullptr;
        Object* object = new (p) ObjectType(label, mode, ID);
        EndObjectConstruction(pushed);
        return object;
    }

    static void RegisterClass()
    {
        RegisterSuperClassFromTable(kRow.superClassID);
        Object::RegisterClass(ID, kRow.superClassID, kRow.name, int(sizeof(ObjectType)), &PRODUCE, kRow.isAbstract);
    }
};
