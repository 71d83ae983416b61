#pragma once
// Object: the base of every engine object (game objects, components, assets,
// managers). Sections:
//   - the per-class record (RTTI) and the class registry queries
//   - construction, fields and flags
//   - instance IDs and the global instance-ID map
//   - events
//   - free functions: lookup, destruction, the object-creation lock
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/LocalSerializedObjectIdentifier.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/EngineString.h"

struct MonoObject;
class InstanceIdToObjectPtrHashMap;
struct EventEntry;

// callback(user data, the object, event code)
typedef void ObjectEventCallback(void* userData, void* sender, int eventCode);

// Event codes of an object's event list.
enum ObjectEventCode
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2
};

// Entry points of one class into the transfer functions, in virtual slot order;
// null until the serialization layer installs them.
struct ObjectTransferSlots
{
    void (*streamedBinaryWriteSwap)(Object& object, StreamedBinaryWrite<true>& transfer) = nullptr;
    void (*safeBinaryRead)(Object& object, SafeBinaryRead& transfer) = nullptr;
    void (*streamedBinaryReadSwap)(Object& object, StreamedBinaryRead<true>& transfer) = nullptr;
    void (*proxyTransfer)(Object& object, ProxyTransfer& transfer) = nullptr;
    void (*remapPPtrTransfer)(Object& object, RemapPPtrTransfer& transfer) = nullptr;
    void (*streamedBinaryRead)(Object& object, StreamedBinaryRead<false>& transfer) = nullptr;
    void (*streamedBinaryWrite)(Object& object, StreamedBinaryWrite<false>& transfer) = nullptr;
};

class Object
{
public:
    // The per-class record of the registry.
    struct RTTI
    {
        RTTI* base = nullptr;                 // the super class's record; null for the root
        ProduceFunction* factory = nullptr;   // null for Object; produces null for abstract classes
        int classID = 0;
        EngineString className;
        int size = 0;                         // instance size in bytes
        bool isAbstract = false;
        ObjectTransferSlots transfer;
    };

    typedef void RegisterClassCallback();
    typedef void ObjectDestroyCallbackFunction(int instanceID);

    Object(MemLabelId label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order.
    virtual ~Object();
    virtual bool MainThreadCleanup();
    virtual void AwakeFromLoad(AwakeFromLoadMode mode);
    virtual void AwakeFromLoadThreaded();
    virtual void CheckConsistency();
    virtual void Reset();
    virtual void SmartReset();
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual bool ShouldIgnoreInGarbageDependencyTracking();
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const;
    virtual int GetClassIDVirtualInternal() const;
    virtual bool GetNeedsPerObjectTypeTree() const;
    // Each calls the class's installed transfer slot, when there is one.
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer);
    virtual void VirtualRedirectTransfer(SafeBinaryRead& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer);
    virtual void VirtualRedirectTransfer(ProxyTransfer& transfer);
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer);

    // Static class information of the root.
    static int GetClassIDStatic() { return CLASS_Object; }
    static const char* GetClassStringStatic() { return "Object"; }
    static const char* GetTypeString() { return "Object"; }
    static const char* GetPPtrTypeString() { return "PPtr<Object>"; }
    static bool IsAbstract() { return true; }
    static bool IsSealedClass() { return false; }
    static void RegisterClass();
    // Whether the class's data may be copied as one block instead of field by field.
    static bool AllowTransferOptimization() { return true; }
    // The class's fields for every transfer function (defined and instantiated by
    // the serialization layer; Object itself has none).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Fields.
    int GetInstanceID() const { return m_InstanceID; }
    bool IsInstanceIDCreated() const { return m_InstanceID != 0; }
    int GetClassID() const { return int(m_Bits >> kClassIDShift); }
    MemLabelId GetMemoryLabel() const { return MemLabelId(int(m_Bits & kLabelMask)); }
    int GetHideFlags() const { return int((m_Bits >> kHideFlagsShift) & kHideFlagsMask); }
    void SetHideFlagsObjectOnly(int flags);
    bool TestHideFlag(int mask) const { return (GetHideFlags() & mask) == mask; }
    bool TestHideFlagAny(int mask) const { return (GetHideFlags() & mask) != 0; }
    int GetTemporaryFlags() const { return int((m_Bits >> kTemporaryShift) & 1u); }
    void SetTemporaryFlags(int flags);
    bool IsPersistent() const { return ((m_Bits >> kPersistentShift) & 1u) != 0; }
    // Used by the persistent manager only.
    void SetIsPersistent(bool persistent);
    uint32_t GetGCHandle() const { return m_GCHandle; }
    MonoObject* GetCachedScriptingObject() const { return m_CachedScriptingObject; }

    void SetNameCpp(const EngineString& name) { SetName(name.c_str()); }
    void SetDirty() {}
    void ClearPersistentDirty() {}
    bool IsDerivedFrom(int classID) const { return IsDerivedFromClassID(GetClassID(), classID); }
    const EngineString& GetClassName() const { return ClassIDToString(GetClassID()); }
    // Writes GetClassIDVirtualInternal into the packed word.
    void CalculateCachedClassID() { SetCachedClassID(GetClassIDVirtualInternal()); }

    // Scripting link (the scripting runtime's handles, see ObjectServices.h).
    void SetCachedScriptingObject(MonoObject* object);
    void SetupWeakHandle();
    bool RevertWeakHandle();

    // Instance IDs. All need the map (created by InitializeAllClasses).
    static Object* AllocateAndAssignInstanceID(Object* obj);
    static Object* AllocateAndAssignInstanceIDNoLock(Object* obj);
    static void RegisterInstanceID(Object* obj);
    static void RegisterInstanceIDNoLock(Object* obj);
    static void InsertObjectInMap(Object* obj);
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    // Runtime IDs continue below -10000 once the global managers are loaded.
    static void DoneLoadingManagers();

    // Lookup. IDToPointer: main thread, null when absent; never loads.
    static Object* IDToPointer(int instanceID);
    static Object* IDToPointerNoThreadCheck(int instanceID) { return IDToPointer(instanceID); }
    static Object* IDToPointerThreadSafe(int instanceID);
    // Clears every ID that the map holds, leaving the IDs still to be loaded.
    static void CheckInstanceIDsLoaded(int* instanceIDs, int count);
    static unsigned GetLoadedObjectCount();
    static InstanceIdToObjectPtrHashMap* GetIDToPointerMapInternal() { return ms_IDToPointer; }
    // Counts of entries taken out of and put into the ID map, for caches of IDToPointer results:
    // a found pointer stays valid while no entry was removed, a null one while none was added either.
    static uint32_t GetIDMapRemovalCount() { return ms_IDMapRemovals.load(std::memory_order_relaxed); }
    static uint32_t GetIDMapInsertionCount() { return ms_IDMapInsertions.load(std::memory_order_relaxed); }

    // Enumeration in bucket order; sorted by instance ID ascending when asked.
    static int FindObjectsOfType(int classID, std::vector<Object*>* out, bool sorted = false);
    static int FindAllDerivedObjects(int classID, std::vector<int>* out, bool sorted = false);

    static void RegisterDestroyedCallback(ObjectDestroyCallbackFunction* callback);

    // Events (main thread). The list holds the newest entry first.
    void AddEvent(ObjectEventCallback* callback, void* userData);
    void RemoveEvent(ObjectEventCallback* callback, void* userData);
    bool HasEvent(ObjectEventCallback* callback, const void* userData) const;
    void InvokeEvent(int eventCode);

    // Class registry (start-up on the main thread; read-only afterwards).
    static void RegisterClass(int classID, int superClassID, const char* name, int size,
                              ProduceFunction* factory, bool isAbstract);
    static void SetMaximumClassID(int maxClassID) { ms_MaxClassID = maxClassID; }
    static int GetMaxClassID() { return ms_MaxClassID; }
    static void InitializeAllClasses();
    static void CallInitializeClass();
    static void CallPostInitializeClass();
    static void CleanupAllClasses();

    // Class registry queries. Class IDs may come from files and scripts: IDs
    // outside [0, ms_MaxClassID) or not registered give null, "", -1 or false.
    static Object* Produce(int classID, int instanceID = 0, MemLabelId label = MemLabelId(kMemBaseObjectId),
                           ObjectCreationMode mode = kCreateObjectDefault);
    static RTTI* ClassIDToRTTI(int classID);
    static const EngineString& ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassID(const EngineString& name) { return StringToClassID(name.c_str()); }
    static int StringToClassIDCaseInsensitive(const EngineString& name);
    static int GetSuperClassID(int classID);
    static bool IsDerivedFromClassID(int derivedClassID, int baseClassID)
    {
        if (ms_IsDerivedFromBitMap == nullptr || unsigned(derivedClassID) >= unsigned(ms_MaxClassID) ||
            unsigned(baseClassID) >= unsigned(ms_MaxClassID))
            return false;
        const unsigned index = unsigned(derivedClassID) * unsigned(ms_MaxClassID) + unsigned(baseClassID);
        return (ms_IsDerivedFromBitMap[index >> 5] >> (index & 31)) & 1u;
    }
    static void FindAllDerivedClasses(int classID, std::vector<int>& out, bool onlyNonAbstract);
    // Registered class IDs in ascending order.
    static void GetAllRegisteredClassIDs(std::vector<int>& out);

    static InstanceIdToObjectPtrHashMap* ms_IDToPointer;
    static std::atomic<uint32_t> ms_IDMapRemovals;
    static std::atomic<uint32_t> ms_IDMapInsertions;
    static int ms_MaxClassID;
    static uint32_t* ms_IsDerivedFromBitMap;

private:
    enum
    {
        kLabelMask = 0x3FFFu,
        kTemporaryShift = 14,
        kHideFlagsShift = 15,
        kHideFlagsMask = 0xFu,
        kPersistentShift = 19,
        kClassIDShift = 20
    };
    void SetCachedClassID(int classID)
    {
        m_Bits = (m_Bits & ((1u << kClassIDShift) - 1u)) | (uint32_t(classID) << kClassIDShift);
    }
    void DetachScriptingObject();
    friend void UnregisterObjectInstance(Object* obj);

    int m_InstanceID;
    uint32_t m_Bits;  // label 0-13, temporary 14, hide flags 15-18, persistent 19, class ID 20-31
    EventEntry* m_EventIndex;
    uint32_t m_GCHandle;
    MonoObject* m_CachedScriptingObject;
};

// The persistent-pointer dereference: the map's object, else a load from the
// object's file for positive IDs (null for 0 and negative IDs).
Object* ReadObjectFromPersistentManager(int instanceID);
// From any thread: the map under the lock, else the persistent manager's threaded read.
Object* InstanceIDToObjectThreadSafe(int instanceID);
bool IsObjectAvailable(int instanceID);
// Forward to the persistent manager; without one, the identifier / ID is left at 0.
void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out);
void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& id, int& outInstanceID);

// Object-creation lock: guards the map, the runtime-ID counter and deletion.
void LockObjectCreation();
void UnlockObjectCreation();

// Destruction (null is ignored).
void UnregisterObjectInstance(Object* obj);
void DeleteObjectWithLabel(Object* obj);
void DeleteObjectWithLabelLocked(Object* obj);
void DestroySingleObject(Object* obj);
void UnloadObjectWithInstanceID(int instanceID);
// Raised while physics and animation callbacks run; immediate destruction refuses then.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

// Creates a runtime object of class T from code: produced with mode MainThread,
// given a new instance ID, reset and awoken with the caller's mode.
template<class T>
T* CreateObjectFromCode(AwakeFromLoadMode awakeMode = kInstantiateOrCreateFromCodeAwakeFromLoad,
                        MemLabelId label = MemLabelId(kMemBaseObjectId))
{
    Object* obj = T::PRODUCE(label, kCreateObjectDefault);
    if (obj == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(obj);
    obj->Reset();
    obj->AwakeFromLoad(awakeMode);
    return static_cast<T*>(obj);
}
