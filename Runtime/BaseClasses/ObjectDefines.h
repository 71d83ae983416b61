#pragma once
// Shared object-model types and the class-declaration macros that give every
// engine class its class ID, name, factory and registration.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

// The instance block of an object, allocated as an allocation root of the memory
// profiler that is the calling thread's current root while the object is constructed
// (pushed says so); null when allocation failed. EndObjectConstruction pops it.
void* AllocateObjectRoot(size_t size, int align, MemLabelId label, bool* pushed, const char* file, int line);
void EndObjectConstruction(bool pushed);

class Object;

// How an object is being created.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,                 // main thread: registered under the object-creation lock
    kCreateObjectFromNonMainThread = 1,       // loading thread: registered later by the persistent manager
    kCreateObjectDefaultNoLock = 2            // main thread, the caller holds the object-creation lock
};

// The reason an object is being awoken.
enum AwakeFromLoadMode
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 1,
    kDidLoadThreaded = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8
};

// Transfer functions of the serialization layer (defined there).
template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;

typedef Object* ProduceFunction(MemLabelId label, ObjectCreationMode mode);

// Declares the static class information, the factory and the registration entry
// point of class X (derived from SUPER). The definitions come from
// IMPLEMENT_CLASS / IMPLEMENT_ABSTRACT_CLASS in X's source file.
#define REGISTER_DERIVED_CLASS(X, SUPER)                                                      \
public:                                                                                       \
    typedef SUPER Super;                                                                      \
    static int GetClassIDStatic() { return CLASS_##X; }                                       \
    static const char* GetClassStringStatic() { return #X; }                                  \
    static const char* GetTypeString() { return #X; }                                         \
    static const char* GetPPtrTypeString() { return "PPtr<" #X ">"; }                        \
    static bool IsAbstract();                                                                 \
    static bool IsSealedClass() { return false; }                                             \
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);                       \
    static void RegisterClass();                                                              \
    int GetClassIDVirtualInternal() const override { return CLASS_##X; }                      \
private:

#define REGISTER_DERIVED_ABSTRACT_CLASS(X, SUPER) REGISTER_DERIVED_CLASS(X, SUPER)

// X::RegisterClass registers the super class first when it is not registered yet.
#define VORNA_IMPLEMENT_REGISTER_CLASS(X)                                                     \
    void X::RegisterClass()                                                                   \
    {                                                                                         \
        if (Object::ClassIDToRTTI(Super::GetClassIDStatic()) == nullptr)                      \
            Super::RegisterClass();                                                           \
        Object::RegisterClass(CLASS_##X, Super::GetClassIDStatic(), #X, int(sizeof(X)),       \
                              &X::PRODUCE, X::IsAbstract());                                  \
    }

// A producible class: PRODUCE allocates X's block with the label as an allocation
// root and constructs it with that root current.
#define IMPLEMENT_CLASS(X)                                                                    \
    bool X::IsAbstract() { return false; }                                                    \
    Object* X::PRODUCE(MemLabelId label, ObjectCreationMode mode)                             \
    {                                                                                         \
        bool pushed = false;                                                                  \
        void* p = AllocateObjectRoot(sizeof(X), int(alignof(X)), label, &pushed, __FILE__, __LINE__); \
        if (p == nullptr)                                                                     \
            return nullptr;                                                                   \
        Object* object = new (p) X(label, mode);                                              \
        EndObjectConstruction(pushed);                                                        \
        return object;                                                                        \
    }                                                                                         \
    VORNA_IMPLEMENT_REGISTER_CLASS(X)

// An abstract class: its factory produces nothing.
#define IMPLEMENT_ABSTRACT_CLASS(X)                                                           \
    bool X::IsAbstract() { return true; }                                                     \
    Object* X::PRODUCE(MemLabelId, ObjectCreationMode) { return nullptr; }                    \
    VORNA_IMPLEMENT_REGISTER_CLASS(X)
