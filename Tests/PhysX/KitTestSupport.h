/*
 * Gives the kit's tests their memory, error log and scene builders. A test on the fixture calls
 * MakeSDK first, then MakeScene, then the actor helpers, and moves time on with Step. The SDK is
 * handed the addresses of the fixture's allocator and output, so both must outlive it; what the
 * kit reports piles up in the output for the test to read or clear. TearDown releases the SDK and
 * then expects the allocator's byte count to be back at zero. The memory stream and the float
 * helper work without the fixture.
 */
#pragma once
// A counting allocator, an output stream that keeps what the kit reports, and a
// fixture that makes one SDK of a chosen back end for each case.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/PhysX/NxCooking.h"
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Platform/PhysX/NxWheelShape.h"

// The kit's stream over a vector, for cooking without the engine's stream: zeros past the end.
class KitTestStream : public NxStream
{
public:
    NxU8 readByte() const override { return Read<NxU8>(); }
    NxU16 readWord() const override { return Read<NxU16>(); }
    NxU32 readDword() const override { return Read<NxU32>(); }
    NxReal readFloat() const override { return Read<NxReal>(); }
    double readDouble() const override { return Read<double>(); }
    // A read that doesn't fit copies nothing and leaves position alone: with 3 bytes left,
    // readDword gives 0 and a following readByte still gets the next byte. Position must not pass
    // bytes.size(), or the unsigned subtraction wraps and the check lets the read through.
    void readBuffer(void* buffer, NxU32 size) const override
    {
        if (size > bytes.size() - position)
            return;
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (size != 0)
            std::memcpy(buffer, bytes.data() + position, size);
        position += size;
    }
    // Values are stored in the machine's own byte order, just as Read takes them back.
    NxStream& storeByte(NxU8 value) override { return storeBuffer(&value, 1); }
    NxStream& storeWord(NxU16 value) override { return storeBuffer(&value, 2); }
    NxStream& storeDword(NxU32 value) override { return storeBuffer(&value, 4); }
    NxStream& storeFloat(NxReal value) override { return storeBuffer(&value, 4); }
    NxStream& storeDouble(double value) override { return storeBuffer(&value, 8); }
    NxStream& storeBuffer(const void* buffer, NxU32 size) override
    {
        const NxU8* from = static_cast<const NxU8*>(buffer);
        // Writes go to the end whatever position is, so storing doesn't disturb reading.
        bytes.insert(bytes.end(), from, from + size);
        return *this;
    }
    std::vector<NxU8> bytes;
    // Mutable because the kit's read methods are const yet must advance it. Set it to 0 to read
    // from the start again.
    mutable size_t position = 0;

private:
    template<class T>
    T Read() const
    {
        // Zeroed first, because readBuffer leaves it untouched when too few bytes remain.
        T value{};
        readBuffer(&value, sizeof(T));
        return value;
    }
};

// Each block carries its size in front of the memory handed out, which lets free and realloc work
// from the pointer alone. Within the class, plain malloc and free mean these counting members;
// only the std:: calls reach the heap.
class CountingAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int, const char*, int) override { return malloc(size); }
    void* malloc(size_t size, int) override { return malloc(size); }
    void* malloc(size_t size) override
    {
        // With an 8-byte size_t, malloc(100) takes 116 bytes, writes 100 at the start and returns
        // the address 16 bytes on. The 16 keeps the alignment std::malloc gave.
        size_t* block = static_cast<size_t*>(std::malloc(size + 16));
        block[0] = size;
        m_Bytes += long(size);
        ++m_Blocks;
        ++m_Allocations;
        return block + 2;
    }
    // Always moves to a new block and copies the smaller of the two sizes, so going from 100 to 40
    // bytes copies 40. Allocations rises by one while Blocks ends unchanged. Null memory acts as
    // malloc, and size 0 still returns a live block.
    void* realloc(void* memory, size_t size) override
    {
        void* fresh = malloc(size);
        if (memory != nullptr)
        {
            std::memcpy(fresh, memory, std::min(size, static_cast<size_t*>(memory)[-2]));
            free(memory);
        }
        return fresh;
    }
    void free(void* memory) override
    {
        if (memory == nullptr)
            return;
        // Steps back over the header, so only pointers handed out by this allocator may come here.
        size_t* block = static_cast<size_t*>(memory) - 2;
        m_Bytes -= long(block[0]);
        --m_Blocks;
        std::free(block);
    }
    void checkDEBUG() override {}
    long Bytes() const { return m_Bytes; }
    long Blocks() const { return m_Blocks; }
    // Every block handed out so far (reallocations included).
    long Allocations() const { return m_Allocations; }

private:
    // Atomic so that counts from several threads aren't lost.
    std::atomic<long> m_Bytes{0};
    std::atomic<long> m_Blocks{0};
    std::atomic<long> m_Allocations{0};
};

class RecordingOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char* message, const char*, int) override
    {
        // Entry i of errors belongs to entry i of codes, so a test that uses both should clear
        // both.
        errors.push_back(std::string(message));
        codes.push_back(code);
    }
    NxAssertResponse reportAssertViolation(const char* message, const char*, int) override
    {
        errors.push_back(message);
        codes.push_back(NXE_ASSERTION);
        // The run goes on after an assertion; a test notices it only by looking at errors or
        // codes.
        return NX_AR_CONTINUE;
    }
    void print(const char*) override {}
    std::vector<std::string> errors;
    std::vector<int> codes;
};

class KitTest : public testing::Test
{
protected:
    void MakeSDK(const NxKitFactory& factory)
    {
        // Comes before the create call, which takes no factory of its own.
        NxSetKitFactory(factory);
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
        ASSERT_NE(sdk, nullptr);
    }
    void TearDown() override
    {
        if (sdk != nullptr)
            sdk->release();
        sdk = nullptr;
        // Puts Bullet back so that one test's choice doesn't carry over to the next.
        NxSetKitFactory(NxGetBulletKitFactory());
        EXPECT_EQ(allocator.Bytes(), 0) << "the kit left blocks behind";
    }
    // A scene stepped by simulate(dt) with the variable method, gravity (0, -9.81, 0).
    NxScene* MakeScene(NxVec3 gravity = NxVec3(0.0f, -9.81f, 0.0f))
    {
        NxSceneDesc desc;
        desc.gravity = gravity;
        desc.flags = NX_SF_DISABLE_SCENE_MUTEX;
        NxScene* scene = sdk->createScene(desc);
        scene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
        return scene;
    }
    NxActor* MakeBox(NxScene* scene, NxVec3 position, NxVec3 halfExtents, bool dynamic, NxReal mass = 1.0f,
                     NxU32 shapeFlags = NX_SF_VISUALIZATION, NxCollisionGroup group = 0)
    {
        NxBoxShapeDesc box;
        // Half extents: (1, 2, 3) makes a box of 2 x 4 x 6.
        box.dimensions = halfExtents;
        box.shapeFlags = shapeFlags;
        box.group = group;
        return MakeActor(scene, position, box, dynamic, mass);
    }
    NxActor* MakeSphere(NxScene* scene, NxVec3 position, NxReal radius, bool dynamic, NxReal mass = 1.0f,
                        NxU32 shapeFlags = NX_SF_VISUALIZATION)
    {
        NxSphereShapeDesc sphere;
        sphere.radius = radius;
        sphere.shapeFlags = shapeFlags;
        return MakeActor(scene, position, sphere, dynamic, mass);
    }
    NxActor* MakeActor(NxScene* scene, NxVec3 position, NxShapeDesc& shape, bool dynamic, NxReal mass)
    {
        NxActorDesc actor;
        NxBodyDesc body;
        body.mass = mass;
        body.angularDamping = 0.0f;
        // For a static actor the body is left out, and mass has no effect.
        actor.body = dynamic ? &body : nullptr;
        actor.globalPose.t = position;
        actor.shapes.push_back(&shape);
        return scene->createActor(actor);
    }
    // A 100 kg box (2 x 0.5 x 4) at (x, height, 0) with a wheel of radius 0.3 and travel 0.2 under
    // each corner, hanging 0.25 below the box's centre.
    NxActor* Cart(NxScene* scene, NxWheelShape* wheels[4], NxReal damper = 1500.0f, NxReal height = 1.0f,
                 NxReal x = 0.0f)
    {
        NxActorDesc actor;
        NxBodyDesc body;
        body.mass = 100.0f;
        actor.body = &body;
        actor.globalPose.t = NxVec3(x, height, 0);
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(1.0f, 0.25f, 2.0f);
        actor.shapes.push_back(&box);
        NxActor* cart = scene->createActor(actor);
        if (cart == nullptr)
            return nullptr;
        const NxVec3 corners[4] = {NxVec3(-1, -0.25f, -1.5f), NxVec3(1, -0.25f, -1.5f), NxVec3(-1, -0.25f, 1.5f),
                                   NxVec3(1, -0.25f, 1.5f)};
        // The wheels are added one by one to the finished actor, so a refused wheel leaves null in
        // its own slot and the others stand. If the cart itself is refused, the function has
        // already returned without writing to wheels.
        for (int i = 0; i < 4; ++i)
        {
            NxWheelShapeDesc wheel;
            wheel.localPose.t = corners[i];
            wheel.radius = 0.3f;
            wheel.suspensionTravel = 0.2f;
            wheel.suspension.spring = 20000.0f;
            wheel.suspension.damper = damper;
            wheel.longitudalTireForceFunction.extremumValue = 20000.0f;
            wheel.longitudalTireForceFunction.asymptoteValue = 10000.0f;
            wheel.longitudalTireForceFunction.stiffnessFactor = 1.0f;
            // Copied after the three values above are set, so the tyre grips alike in both
            // directions.
            wheel.lateralTireForceFunction = wheel.longitudalTireForceFunction;
            wheel.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
            wheel.materialIndex = 0;
            NxShape* shape = cart->createShape(wheel);
            wheels[i] = shape != nullptr ? shape->isWheel() : nullptr;
        }
        return cart;
    }
    void Step(NxScene* scene, NxReal dt = 1.0f / 60.0f)
    {
        scene->simulate(dt);
        scene->flushStream();
        // Waits for the step to finish, so poses can be read and the next step started on return.
        scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }

    CountingAllocator allocator;
    RecordingOutput output;
    NxPhysicsSDK* sdk = nullptr;
};

// Shows differences that == hides: 0.0f gives 0 but -0.0f gives 0x80000000. Copying the bytes
// avoids reading a float through an integer pointer, which C++ leaves undefined.
inline uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
