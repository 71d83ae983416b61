// The class registry: per-class callback table, RTTI records, name map and the
// derivation bit matrix.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include <cstdio>
#include <cstring>
#include <map>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/InstanceIdToObjectPtrHashMap.h"
#include "Runtime/Utilities/LogAssert.h"

// One more than the highest usable class ID. 0 means not set yet, and InitializeAllClasses then
// derives it from the registered classes.
int Object::ms_MaxClassID = 0;
// Borrowed pointer into the registry's isDerivedFrom vector, null until InitializeAllClasses has
// built the matrix.
uint32_t* Object::ms_IsDerivedFromBitMap = nullptr;

namespace
{
// Names compare byte by byte as unsigned characters.
struct NameLess
{
    // Without this the map would order the raw pointers, and a lookup with a caller's own string
    // would miss an equal name.
    bool operator()(const char* a, const char* b) const
    {
        return std::strcmp(a, b) < 0;  // strcmp compares as unsigned char
    }
};

// The ascending order matters: the last key is the highest class ID, and the matrix loop can stop
// at the first ID beyond the maximum.
typedef std::map<int, Object::RTTI, std::less<int>, stl_allocator<std::pair<const int, Object::RTTI>, kMemBaseObjectId> > RTTIMap;
typedef std::map<const char*, int, NameLess, stl_allocator<std::pair<const char* const, int>, kMemBaseObjectId> > NameMap;
typedef std::vector<uint32_t, stl_allocator<uint32_t, kMemBaseObjectId> > BitVector;
typedef std::vector<ClassRegistrationEntry, stl_allocator<ClassRegistrationEntry, kMemBaseObjectId> > CallbackTable;

struct ClassRegistryState
{
    RTTIMap rtti;
    NameMap names;
    // One bit per class ID, set for registered classes.
    BitVector registeredClasses;
    // A square bit matrix stored row by row: the row is the derived class, the column the base.
    BitVector isDerivedFrom;
};

// Built on first use (before the first registration) and kept to process exit.
ClassRegistryState& Registry()
{
    static ClassRegistryState* s_State = VORNA_NEW(ClassRegistryState, kMemBaseObject)();
    return *s_State;
}

// Indexed by class ID, with empty entries in the gaps. Null before the first registration and
// again after CleanupAllClasses.
CallbackTable* s_CallbackTable = nullptr;

// Looks at the callbacks and not at the ID, so an entry stored with four null callbacks still
// counts as free and can be entered again without an error.
bool IsFree(const ClassRegistrationEntry& e)
{
    return e.registerClass == nullptr && e.initializeClass == nullptr && e.postInitializeClass == nullptr &&
           e.cleanupClass == nullptr;
}

// Changes A to Z only and ignores the locale; other bytes pass through.
char ToLowerASCII(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// The second argument must already be lower case. This avoids building a lowered copy of each
// class name during the search.
bool EqualsLowered(const char* name, const EngineString& lowered)
{
    size_t i = 0;
    for (; name[i] != 0; ++i)
        if (i >= lowered.size() || ToLowerASCII(name[i]) != lowered[i])
            return false;
    // Catches a class name that is only a prefix: "Mesh" against "meshfilter" leaves the loop with
    // i = 4, not 10.
    return i == lowered.size();
}

// Runs one of the four callback kinds, chosen by member pointer, in ascending class ID and not
// base first: GameObject (1) comes before its base EditorExtension (18).
void CallCallbacks(ClassCallback* ClassRegistrationEntry::*which)
{
    if (s_CallbackTable == nullptr)
        return;
    // Indexing and rereading the size keep the walk valid if a callback registers another class
    // and the table is reallocated.
    for (size_t i = 0; i < s_CallbackTable->size(); ++i)
    {
        ClassCallback* callback = (*s_CallbackTable)[i].*which;
        if (callback != nullptr)
            callback();
    }
}
}

void RegisterInitializeClassCallback(int classID, ClassCallback* registerClass, ClassCallback* initializeClass,
                                     ClassCallback* postInitializeClass, ClassCallback* cleanupClass)
{
    // A negative ID would turn into a huge index in the size_t casts below.
    if (classID < 0)
    {
        AssertString("RegisterInitializeClassCallback: negative class ID");
        return;
    }
    if (s_CallbackTable == nullptr)
        s_CallbackTable = VORNA_NEW(CallbackTable, kMemBaseObject)();
    // Grows to hold the ID as an index: ID 4 in an empty table makes five entries, four of them
    // free.
    if (s_CallbackTable->size() < size_t(classID) + 1)
        s_CallbackTable->resize(size_t(classID) + 1);
    ClassRegistrationEntry& entry = (*s_CallbackTable)[size_t(classID)];
    if (!IsFree(entry))
    {
        char text[128];
        std::snprintf(text, sizeof(text), "ClassID: %d is already registered. ClassID's have to be unique", classID);
        ErrorString(text);
    }
    entry.classID = classID;
    entry.registerClass = registerClass;
    entry.initializeClass = initializeClass;
    entry.postInitializeClass = postInitializeClass;
    entry.cleanupClass = cleanupClass;
}

void Object::RegisterClass()
{
    // The lookup of -1 finds no record, so the root's base stays null, which ends every walk up
    // the hierarchy. With a null factory, Produce returns null for this class.
    RegisterClass(CLASS_Object, -1, "Object", int(sizeof(Object)), nullptr, true);
}

void Object::RegisterClass(int classID, int superClassID, const char* name, int size, ProduceFunction* factory,
                           bool isAbstract)
{
    ClassRegistryState& r = Registry();
    // The first registration wins, unlike in the callback table, so repeated calls for a shared
    // base are harmless.
    if (r.rtti.find(classID) != r.rtti.end())
        return;
    RTTI& rtti = r.rtti[classID];
    // The base must be registered before this call: an unknown one leaves the link null, and it is
    // not filled in later.
    rtti.base = ClassIDToRTTI(superClassID);
    rtti.factory = factory;
    rtti.classID = classID;
    rtti.className = name;
    rtti.size = size;
    rtti.isAbstract = isAbstract;
    // Keyed by the record's own copy; map nodes never move.
    r.names[rtti.className.c_str()] = classID;
}

void Object::InitializeAllClasses()
{
    if (ms_IDToPointer == nullptr)
        ms_IDToPointer = VORNA_NEW(InstanceIdToObjectPtrHashMap, kMemBaseObject)(0x20000);

    // Has to come before the rest, which reads the records that these callbacks enter.
    CallCallbacks(&ClassRegistrationEntry::registerClass);

    ClassRegistryState& r = Registry();
    const int highest = r.rtti.empty() ? -1 : r.rtti.rbegin()->first;
    if (ms_MaxClassID == 0)
        ms_MaxClassID = highest + 1;
    else if (ms_MaxClassID < highest + 1)
        ErrorString("Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                    "RegisterAllClasses.cpp to the highest possible classID used in a player + 1.");

    const size_t max = size_t(ms_MaxClassID);
    // Rounded up to whole 32-bit words: a maximum of 221 needs 48841 bits, which is 1527 words.
    r.isDerivedFrom.assign((max * max + 31) / 32, 0u);
    r.registeredClasses.assign((max + 31) / 32, 0u);
    for (RTTIMap::iterator i = r.rtti.begin(); i != r.rtti.end() && size_t(i->first) < max; ++i)
    {
        const size_t derived = size_t(i->first);
        r.registeredClasses[derived >> 5] |= 1u << (derived & 31);
        // Starts at the class itself, so each class also counts as derived from itself.
        for (const RTTI* base = &i->second; base != nullptr; base = base->base)
        {
            // Skips only this base; ancestors further up may still have IDs that fit.
            if (size_t(base->classID) >= max)
                continue;
            // For Transform (4) and Component (2) with a maximum of 221 this is 4 * 221 + 2 = 886,
            // which is bit 22 of word 27.
            const size_t index = derived * max + size_t(base->classID);
            r.isDerivedFrom[index >> 5] |= 1u << (index & 31);
        }
    }
    // Taken after the vector has its final size; another assign could move the data, so the
    // pointer is refreshed on each run.
    ms_IsDerivedFromBitMap = r.isDerivedFrom.data();
}

void Object::CallInitializeClass() { CallCallbacks(&ClassRegistrationEntry::initializeClass); }
void Object::CallPostInitializeClass() { CallCallbacks(&ClassRegistrationEntry::postInitializeClass); }

void Object::CleanupAllClasses()
{
    // The callbacks are read from the table, so they must run before it is deleted. The RTTI
    // records and names stay.
    CallCallbacks(&ClassRegistrationEntry::cleanupClass);
    VORNA_DELETE(s_CallbackTable, kMemBaseObject);
    s_CallbackTable = nullptr;
    VORNA_DELETE(ms_IDToPointer, kMemBaseObject);
    ms_IDToPointer = nullptr;
    ms_IDMapRemovals.fetch_add(1, std::memory_order_relaxed);
}

Object* Object::Produce(int classID, int instanceID, MemLabelId label, ObjectCreationMode mode)
{
    const RTTI* rtti = ClassIDToRTTI(classID);
    // The factory decides whether a class can be created; the abstract flag is not consulted.
    if (rtti == nullptr || rtti->factory == nullptr)
        return nullptr;
    Object* obj = rtti->factory(label, mode);
    if (obj == nullptr)
        return nullptr;
    // Instance ID 0 asks for a new ID; any other value is used as given.
    if (instanceID == 0)
    {
        if (mode == kCreateObjectDefaultNoLock)
            AllocateAndAssignInstanceIDNoLock(obj);
        else
            AllocateAndAssignInstanceID(obj);
    }
    else
    {
        // The ID must be set before registration.
        obj->SetInstanceID(instanceID);
        obj->CalculateCachedClassID();
        if (mode == kCreateObjectDefault)
            RegisterInstanceID(obj);
        else if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceIDNoLock(obj);
        // The loading thread's objects are registered when they are integrated.
    }
    return obj;
}

Object::RTTI* Object::ClassIDToRTTI(int classID)
{
    RTTIMap& rtti = Registry().rtti;
    RTTIMap::iterator i = rtti.find(classID);
    // The record stays at this address, so callers and base links may keep the pointer.
    return i != rtti.end() ? &i->second : nullptr;
}

const EngineString& Object::ClassIDToString(int classID)
{
    // The function returns a reference, so unknown IDs need a string that outlives the call.
    static const EngineString s_Empty;
    const RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr ? rtti->className : s_Empty;
}

int Object::StringToClassID(const char* name)
{
    if (name == nullptr)
        return -1;
    const NameMap& names = Registry().names;
    NameMap::const_iterator i = names.find(name);
    return i != names.end() ? i->second : -1;
}

// A linear search over all names; if several differ only in case, the first in byte order wins.
int Object::StringToClassIDCaseInsensitive(const EngineString& name)
{
    EngineString lowered(name);
    for (size_t i = 0; i < lowered.size(); ++i)
        lowered[i] = ToLowerASCII(lowered[i]);
    const NameMap& names = Registry().names;
    for (NameMap::const_iterator i = names.begin(); i != names.end(); ++i)
        if (EqualsLowered(i->first, lowered))
            return i->second;
    return -1;
}

// 0 is also the ID of Object, so the result alone does not tell a direct child of Object from the
// root or an unknown ID.
int Object::GetSuperClassID(int classID)
{
    const RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->base != nullptr ? rtti->base->classID : 0;
}

// Appends in ascending class ID without clearing out first. It needs the matrix, so
// InitializeAllClasses must have run.
void Object::FindAllDerivedClasses(int classID, std::vector<int>& out, bool onlyNonAbstract)
{
    const RTTIMap& rtti = Registry().rtti;
    for (RTTIMap::const_iterator i = rtti.begin(); i != rtti.end(); ++i)
        if (IsDerivedFromClassID(i->first, classID) && !(onlyNonAbstract && i->second.isAbstract))
            out.push_back(i->first);
}

void Object::GetAllRegisteredClassIDs(std::vector<int>& out)
{
    const RTTIMap& rtti = Registry().rtti;
    for (RTTIMap::const_iterator i = rtti.begin(); i != rtti.end(); ++i)
        out.push_back(i->first);
}
