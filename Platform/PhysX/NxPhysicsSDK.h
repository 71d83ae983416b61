#pragma once
// The SDK: its parameters, its scenes, and the factory that makes it. One factory
// is chosen at start-up (NxSetKitFactory): the Bullet back end (the default), the
// recording back end for exact-value tests, or the refusing factory (no SDK). One
// SDK lives at a time; its allocator serves every block of the kit and of Bullet.
#include "Platform/PhysX/NxCCDSkeleton.h"
#include "Platform/PhysX/NxHeightField.h"
#include "Platform/PhysX/NxScene.h"
#include "Platform/PhysX/NxTriangleMesh.h"

#define NX_PHYSICS_SDK_VERSION 0x02080300u

enum NxParameter
{
    NX_PENALTY_FORCE = 0,
    NX_SKIN_WIDTH = 1,
    NX_DEFAULT_SLEEP_LIN_VEL_SQUARED = 2,
    NX_DEFAULT_SLEEP_ANG_VEL_SQUARED = 3,
    NX_BOUNCE_THRESHOLD = 4,  // negative: relative normal speeds below its magnitude do not bounce
    NX_DYN_FRICT_SCALING = 5,
    NX_STA_FRICT_SCALING = 6,
    NX_MAX_ANGULAR_VELOCITY = 7,
    NX_CONTINUOUS_CD = 8,     // non-zero: continuous collision for bodies with a CCD threshold
    NX_CCD_EPSILON = 73,
    NX_IMPROVED_SPRING_SOLVER = 98,
    NX_PARAMS_NUM_VALUES = 128
};

struct NxPhysicsSDKDesc
{
    NxU32 hwPageSize = 65536;
    NxU32 hwPageMax = 256;
    NxU32 hwConvexMax = 2048;
    NxU32 cookerThreadMask = 0;
    NxU32 flags = 0;
    NxU32 gpuHeapSize = 128;
    NxU32 meshCacheSize = 0xFFFFFFFFu;
};

enum NxSDKCreateError
{
    NXCE_NO_ERROR = 0,
    NXCE_PHYSX_NOT_FOUND = 1,
    NXCE_WRONG_VERSION = 2,
    NXCE_DESCRIPTOR_INVALID = 3,
    NXCE_CONNECTION_ERROR = 4,
    NXCE_RESET_ERROR = 5,
    NXCE_IN_USE_ERROR = 6,
    NXCE_BUNDLE_ERROR = 7
};

class NxPhysicsSDK
{
public:
    NxU32 getInterfaceVersion() const { return m_Version; }
    const NxPhysicsSDKDesc& getDesc() const { return m_Desc; }
    // Unknown parameters and non-finite values are refused with a kit error.
    bool setParameter(NxParameter parameter, NxReal value);
    NxReal getParameter(NxParameter parameter) const;

    // Null, with a kit error, for an invalid descriptor.
    NxScene* createScene(const NxSceneDesc& desc);
    void releaseScene(NxScene& scene);
    NxU32 getNbScenes() const;
    NxScene* getScene(NxU32 index) const;

    // Meshes from a cooked stream (read from its current position); null, with a kit error, when the
    // stream holds no cooked mesh of that kind. The SDK releases those left at its own release.
    NxTriangleMesh* createTriangleMesh(const NxStream& stream);
    void releaseTriangleMesh(NxTriangleMesh& mesh);
    NxU32 getNbTriangleMeshes() const;
    NxConvexMesh* createConvexMesh(const NxStream& stream);
    void releaseConvexMesh(NxConvexMesh& mesh);
    NxU32 getNbConvexMeshes() const;
    NxClothMesh* createClothMesh(const NxStream& stream);
    void releaseClothMesh(NxClothMesh& mesh);
    NxU32 getNbClothMeshes() const;
    // A height field from a copy of the descriptor's samples; null, with a kit error, for an invalid
    // descriptor. The SDK releases those left at its own release.
    NxHeightField* createHeightField(const NxHeightFieldDesc& desc);
    void releaseHeightField(NxHeightField& heightField);
    NxU32 getNbHeightFields() const;
    // A skeleton from a copy of the points and triangles; null, with a kit error, for an invalid description.
    // The SDK releases those left at its own release.
    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh);
    void releaseCCDSkeleton(NxCCDSkeleton& skeleton);
    NxU32 getNbCCDSkeletons() const;

    // Releases every scene, the SDK and the kit's foundation (its allocator hooks).
    void release();

    // Kit-internal.
    struct Backend
    {
        const char* name;
        KitSimulator* (*createSimulator)(NxScene& scene);  // null: the recording back end
        void (*install)(NxUserAllocator* allocator);       // at SDK creation (may be null)
        void (*uninstall)();                                // at SDK release (may be null)
    };
    NxPhysicsSDK(NxU32 version, const NxPhysicsSDKDesc& desc, const Backend& backend, KitContext* context);
    ~NxPhysicsSDK();
    const Backend& GetBackend() const { return m_Backend; }

private:
    NxU32 m_Version;
    NxPhysicsSDKDesc m_Desc;
    Backend m_Backend;
    KitContext* m_Context;
    NxReal m_Parameters[NX_PARAMS_NUM_VALUES];
    bool m_KnownParameter[NX_PARAMS_NUM_VALUES];
    KitVector<NxScene*> m_Scenes;
    KitVector<NxTriangleMesh*> m_TriangleMeshes;
    KitVector<NxConvexMesh*> m_ConvexMeshes;
    KitVector<NxClothMesh*> m_ClothMeshes;
    KitVector<NxHeightField*> m_HeightFields;
    KitVector<NxCCDSkeleton*> m_CCDSkeletons;
};

// The live SDK, null while none lives.
NxPhysicsSDK* NxGetPhysicsSDK();

// The kit's entry points as a factory offers them.
struct NxKitFactory
{
    const char* name;
    NxPhysicsSDK* (*createPhysicsSDK)(NxU32 version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                      const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode);
    bool (*initCooking)(NxUserAllocator* allocator, NxUserOutputStream* outputStream);
    void (*closeCooking)();
};

// The factories this layer offers.
const NxKitFactory& NxGetBulletKitFactory();
const NxKitFactory& NxGetRecordingKitFactory();
const NxKitFactory& NxGetRefusingKitFactory();
// Chooses the factory of the next NxCreatePhysicsSDK and NxInitCooking (start-up, main thread).
void NxSetKitFactory(const NxKitFactory& factory);
const NxKitFactory& NxGetKitFactory();

// Null when the factory refuses, the version differs from NX_PHYSICS_SDK_VERSION,
// the allocator or stream is missing, or an SDK already lives.
NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& desc = NxPhysicsSDKDesc(), NxSDKCreateError* errorCode = nullptr);
void NxReleasePhysicsSDK(NxPhysicsSDK* sdk);
bool NxInitCooking(NxUserAllocator* allocator = nullptr, NxUserOutputStream* outputStream = nullptr);
void NxCloseCooking();

// The call log of the recording back end, one "Class::call(arguments)" line per call in
// order (empty for other back ends or without an SDK).
const KitVector<KitString>* NxGetRecordedCalls();
void NxClearRecordedCalls();
