/*
 * Creates and releases the single physics SDK, and through it the scenes, meshes, height fields
 * and CCD skeletons, on a choice of back ends. NxCreatePhysicsSDK goes through the current factory
 * to CreateSDK, which builds the KitContext in the caller's memory, installs the back end and then
 * constructs the SDK. What the SDK makes is entered in the context as live and kept in a list for
 * its kind; releasing it undoes both. NxPhysicsSDK::release takes the creation steps back in
 * reverse, so the context goes last.
 */
#include "Platform/PhysX/NxPhysicsSDK.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/PhysX/BulletSimulator.h"
#include "Platform/PhysX/KitSimulator.h"

namespace
{
// Gives the exact bit pattern for the log, 0x3F800000 for 1.0f; memcpy reads it without breaking
// the aliasing rules.
NxU32 FloatBits(NxReal value)
{
    NxU32 bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The SDK's parameters and their defaults; others are unknown and refused.
struct ParameterDefault { NxParameter parameter; NxReal value; };
// The sleep thresholds are compared as squares, so they are written as products: 0.15 squared is
// 0.0225 and 0.14 squared is 0.0196. A parameter added here becomes known to setParameter and
// getParameter through the constructor.
const ParameterDefault kParameterDefaults[] = {
    {NX_PENALTY_FORCE, 0.6f},           {NX_SKIN_WIDTH, 0.025f},
    {NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.15f * 0.15f}, {NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0.14f * 0.14f},
    {NX_BOUNCE_THRESHOLD, -2.0f},       {NX_DYN_FRICT_SCALING, 1.0f},
    {NX_STA_FRICT_SCALING, 1.0f},       {NX_MAX_ANGULAR_VELOCITY, 7.0f},
    {NX_CONTINUOUS_CD, 0.0f},           {NX_CCD_EPSILON, 0.01f},
    {NX_IMPROVED_SPRING_SOLVER, 1.0f}};

// Set at the end of CreateSDK and cleared by release(); while it is not null, a second creation is
// refused with NXCE_IN_USE_ERROR.
NxPhysicsSDK* s_SDK = nullptr;
bool s_CookingInitialized = false;

// Shared by the Bullet and recording factories, which differ only in the backend table and the
// recording flag. The allocator and output stream are kept by pointer, so both must outlive the
// SDK.
NxPhysicsSDK* CreateSDK(NxU32 version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                        const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode, const NxPhysicsSDK::Backend& backend,
                        bool recording)
{
    NxSDKCreateError error = NXCE_NO_ERROR;
    // The first failing test decides the code: a wrong version together with a null allocator
    // reports NXCE_WRONG_VERSION.
    if (version != NX_PHYSICS_SDK_VERSION)
        error = NXCE_WRONG_VERSION;
    else if (allocator == nullptr || outputStream == nullptr)
        error = NXCE_DESCRIPTOR_INVALID;
    else if (s_SDK != nullptr)
        error = NXCE_IN_USE_ERROR;
    // Written on success too, so a caller need not clear its variable beforehand.
    if (errorCode)
        *errorCode = error;
    if (error != NXCE_NO_ERROR)
    {
        // Goes straight to the caller's stream, because this call has not set up a context yet;
        // with a null stream only errorCode tells of the failure.
        if (outputStream != nullptr)
            outputStream->reportError(NXE_INVALID_OPERATION, "NxCreatePhysicsSDK: the SDK could not be created", __FILE__,
                                      __LINE__);
        return nullptr;
    }
    // The foundation: the context lives in the allocator's memory like everything else.
    void* block = allocator->malloc(sizeof(KitContext) + 16, 0);
    if (block == nullptr)
    {
        // Replaces the NXCE_NO_ERROR already stored above.
        if (errorCode)
            *errorCode = NXCE_RESET_ERROR;
        return nullptr;
    }
    // Rounds up to a 16-byte boundary: a block at 0x1008 gives 0x1017, masked to 0x1010. At most
    // 15 bytes are skipped, which the 16 extra bytes requested above cover.
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
    KitContext* context = new (aligned) KitContext();
    context->allocator = allocator;
    context->output = outputStream;
    context->recording = recording;
    // The context has its allocator and output before it becomes current, and it is current before
    // the back end is installed and the SDK is built.
    SetKitContext(context);
    if (backend.install)
        backend.install(allocator);
    // release() must hand this original pointer back to the allocator, since the aligned one may
    // lie inside the block.
    context->rawBlock = block;
    if (recording)
        context->Record("NxCreatePhysicsSDK(0x%08X, %u, %u, %u, %u, 0x%08X, %u, 0x%08X)", version, desc.hwPageSize,
                    desc.hwPageMax, desc.hwConvexMax, desc.cookerThreadMask, desc.flags, desc.gpuHeapSize,
                    desc.meshCacheSize);
    s_SDK = KitNew<NxPhysicsSDK>(version, desc, backend, context);
    return s_SDK;
}

NxPhysicsSDK* CreateBulletSDK(NxU32 version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                              const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode)
{
    const NxPhysicsSDK::Backend backend = {"bullet", &CreateBulletSimulator, &InstallBulletAllocator,
                                           &UninstallBulletAllocator};
    return CreateSDK(version, allocator, outputStream, desc, errorCode, backend, false);
}

NxPhysicsSDK* CreateRecordingSDK(NxU32 version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode)
{
    // With no simulator function, scenes of this back end have no simulator, so code that uses one
    // has to test for null first.
    const NxPhysicsSDK::Backend backend = {"recording", nullptr, nullptr, nullptr};
    return CreateSDK(version, allocator, outputStream, desc, errorCode, backend, true);
}

// Lets a caller's path for a machine without PhysX be exercised: it touches neither the allocator
// nor the stream and reports only through errorCode.
NxPhysicsSDK* RefuseSDK(NxU32, NxUserAllocator*, NxUserOutputStream*, const NxPhysicsSDKDesc&, NxSDKCreateError* errorCode)
{
    if (errorCode)
        *errorCode = NXCE_PHYSX_NOT_FOUND;
    return nullptr;
}

bool InitCooking(NxUserAllocator*, NxUserOutputStream*)
{
    s_CookingInitialized = true;
    NX_RECORD("NxInitCooking()");
    return true;
}

bool RefuseCooking(NxUserAllocator*, NxUserOutputStream*) { return false; }
void CloseCooking() { s_CookingInitialized = false; }

const NxKitFactory kBulletFactory = {"bullet", &CreateBulletSDK, &InitCooking, &CloseCooking};
const NxKitFactory kRecordingFactory = {"recording", &CreateRecordingSDK, &InitCooking, &CloseCooking};
const NxKitFactory kRefusingFactory = {"refusing", &RefuseSDK, &RefuseCooking, &CloseCooking};
const NxKitFactory* s_Factory = &kBulletFactory;
}

const NxKitFactory& NxGetBulletKitFactory() { return kBulletFactory; }
const NxKitFactory& NxGetRecordingKitFactory() { return kRecordingFactory; }
const NxKitFactory& NxGetRefusingKitFactory() { return kRefusingFactory; }
// Only the address is kept, so the factory must outlive its use. Changing it does not affect an
// SDK that already exists, which holds its own copy of the backend table and is torn down with
// that.
void NxSetKitFactory(const NxKitFactory& factory) { s_Factory = &factory; }
const NxKitFactory& NxGetKitFactory() { return *s_Factory; }

NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode)
{
    return s_Factory->createPhysicsSDK(version, allocator, outputStream, desc, errorCode);
}

void NxReleasePhysicsSDK(NxPhysicsSDK* sdk)
{
    if (sdk != nullptr)
        sdk->release();
}

bool NxInitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream)
{
    return s_Factory->initCooking(allocator, outputStream);
}

void NxCloseCooking() { s_Factory->closeCooking(); }

// The list belongs to the context, so the pointer dies with NxPhysicsSDK::release(); copy the
// calls first if they are needed afterwards. Without a current context the result is null.
const KitVector<KitString>* NxGetRecordedCalls()
{
    KitContext* context = GetKitContext();
    return context != nullptr ? &context->GetCalls() : nullptr;
}

void NxClearRecordedCalls()
{
    if (KitContext* context = GetKitContext())
        context->ClearCalls();
}

// Entering itself in the context is what lets the live checks at the top of the public methods
// pass. Parameters outside the default table stay 0 and unknown.
NxPhysicsSDK::NxPhysicsSDK(NxU32 version, const NxPhysicsSDKDesc& desc, const Backend& backend, KitContext* context)
    : m_Version(version), m_Desc(desc), m_Backend(backend), m_Context(context)
{
    std::fill(m_Parameters, m_Parameters + NX_PARAMS_NUM_VALUES, 0.0f);
    std::fill(m_KnownParameter, m_KnownParameter + NX_PARAMS_NUM_VALUES, false);
    for (const ParameterDefault& entry : kParameterDefaults)
    {
        m_Parameters[entry.parameter] = entry.value;
        m_KnownParameter[entry.parameter] = true;
    }
    context->Enter(this);
}

// Releases whatever the caller left behind. Each release call removes its object from the list,
// which is what ends these loops.
NxPhysicsSDK::~NxPhysicsSDK()
{
    // Scenes go first, so that no actor in them is still there when the meshes it may use are
    // deleted.
    while (!m_Scenes.empty())
        releaseScene(*m_Scenes.back());
    while (!m_TriangleMeshes.empty())
        releaseTriangleMesh(*m_TriangleMeshes.back());
    while (!m_ConvexMeshes.empty())
        releaseConvexMesh(*m_ConvexMeshes.back());
    while (!m_ClothMeshes.empty())
        releaseClothMesh(*m_ClothMeshes.back());
    while (!m_CCDSkeletons.empty())
        releaseCCDSkeleton(*m_CCDSkeletons.back());
    while (!m_HeightFields.empty())
        releaseHeightField(*m_HeightFields.back());
    // Must stay last: the release methods called above begin with a live check on this SDK.
    m_Context->Leave(this);
}

namespace
{
// Builds an empty mesh and fills it from the stream. It is entered and listed only after loading
// succeeds, so a failed one can be deleted without undoing either. A failed allocation and an
// unreadable stream end in the same error and a null result.
template<class Mesh>
Mesh* CreateMesh(const NxStream& stream, KitContext* context, KitVector<Mesh*>& meshes, const char* call)
{
    Mesh* mesh = KitNew<Mesh>();
    if (mesh == nullptr || !mesh->Load(stream))
    {
        KitDelete(mesh);
        KitReportError(NXE_INVALID_PARAMETER, __FILE__, __LINE__, "NxPhysicsSDK::%s: the stream holds no cooked mesh", call);
        return nullptr;
    }
    context->Enter(mesh);
    meshes.push_back(mesh);
    return mesh;
}

// Also serves height fields and CCD skeletons. An object that is not in the given list is left
// untouched, so it is deleted only by the SDK that holds it. It leaves the context before its
// memory goes.
template<class Mesh>
void ReleaseMesh(Mesh& mesh, KitContext* context, KitVector<Mesh*>& meshes)
{
    auto it = std::find(meshes.begin(), meshes.end(), &mesh);
    if (it == meshes.end())
        return;
    meshes.erase(it);
    context->Leave(&mesh);
    KitDelete(&mesh);
}
}  // namespace

NxHeightField* NxPhysicsSDK::createHeightField(const NxHeightFieldDesc& desc)
{
    NX_CHECK_LIVE(nullptr);
    // Logged before loading, so a refused descriptor appears in the log as well; the stream-based
    // meshes are logged only once they have loaded.
    NX_RECORD("NxPhysicsSDK::createHeightField(rows %u, columns %u, format %u, stride %u)", desc.nbRows, desc.nbColumns,
              unsigned(desc.format), desc.sampleStride);
    NxHeightField* field = KitNew<NxHeightField>();
    if (field == nullptr || !field->Load(desc))
    {
        KitDelete(field);
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxPhysicsSDK::createHeightField: invalid height field descriptor");
        return nullptr;
    }
    m_Context->Enter(field);
    m_HeightFields.push_back(field);
    return field;
}

void NxPhysicsSDK::releaseHeightField(NxHeightField& heightField)
{
    NX_CHECK_LIVE();
    // Both the SDK and the object are checked before anything is logged or searched, so a second
    // release of the same height field stops here.
    if (!KitCheckLive(&heightField, __func__))
        return;
    NX_RECORD("NxPhysicsSDK::releaseHeightField()");
    ReleaseMesh(heightField, m_Context, m_HeightFields);
}

NxU32 NxPhysicsSDK::getNbHeightFields() const { NX_CHECK_LIVE(0u); return NxU32(m_HeightFields.size()); }

NxTriangleMesh* NxPhysicsSDK::createTriangleMesh(const NxStream& stream)
{
    NX_CHECK_LIVE(nullptr);
    NxTriangleMesh* mesh = CreateMesh(stream, m_Context, m_TriangleMeshes, "createTriangleMesh");
    if (mesh != nullptr)
    {
        // The stream itself shows no counts, so they are read back from the loaded mesh for the
        // log.
        NxTriangleMeshDesc d;
        mesh->saveToDesc(d);
        NX_RECORD("NxPhysicsSDK::createTriangleMesh(vertices %u, triangles %u, flags 0x%X)", d.numVertices, d.numTriangles,
                  d.flags);
    }
    return mesh;
}

void NxPhysicsSDK::releaseTriangleMesh(NxTriangleMesh& mesh)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&mesh, __func__))
        return;
    NX_RECORD("NxPhysicsSDK::releaseTriangleMesh()");
    ReleaseMesh(mesh, m_Context, m_TriangleMeshes);
}

NxU32 NxPhysicsSDK::getNbTriangleMeshes() const { NX_CHECK_LIVE(0u); return NxU32(m_TriangleMeshes.size()); }

NxConvexMesh* NxPhysicsSDK::createConvexMesh(const NxStream& stream)
{
    NX_CHECK_LIVE(nullptr);
    NxConvexMesh* mesh = CreateMesh(stream, m_Context, m_ConvexMeshes, "createConvexMesh");
    if (mesh != nullptr)
    {
        NxConvexMeshDesc d;
        mesh->saveToDesc(d);
        NX_RECORD("NxPhysicsSDK::createConvexMesh(vertices %u, triangles %u, flags 0x%X)", d.numVertices, d.numTriangles,
                  d.flags);
    }
    return mesh;
}

void NxPhysicsSDK::releaseConvexMesh(NxConvexMesh& mesh)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&mesh, __func__))
        return;
    NX_RECORD("NxPhysicsSDK::releaseConvexMesh()");
    ReleaseMesh(mesh, m_Context, m_ConvexMeshes);
}

NxU32 NxPhysicsSDK::getNbConvexMeshes() const { NX_CHECK_LIVE(0u); return NxU32(m_ConvexMeshes.size()); }

NxClothMesh* NxPhysicsSDK::createClothMesh(const NxStream& stream)
{
    NX_CHECK_LIVE(nullptr);
    NxClothMesh* mesh = CreateMesh(stream, m_Context, m_ClothMeshes, "createClothMesh");
    if (mesh != nullptr)
    {
        NxClothMeshDesc d;
        mesh->saveToDesc(d);
        NX_RECORD("NxPhysicsSDK::createClothMesh(vertices %u, triangles %u, flags 0x%X)", d.numVertices, d.numTriangles,
                  d.flags);
    }
    return mesh;
}

void NxPhysicsSDK::releaseClothMesh(NxClothMesh& mesh)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&mesh, __func__))
        return;
    NX_RECORD("NxPhysicsSDK::releaseClothMesh()");
    ReleaseMesh(mesh, m_Context, m_ClothMeshes);
}

NxU32 NxPhysicsSDK::getNbClothMeshes() const { NX_CHECK_LIVE(0u); return NxU32(m_ClothMeshes.size()); }

NxCCDSkeleton* NxPhysicsSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    NX_CHECK_LIVE(nullptr);
    // This mesh comes as plain arrays and not as a cooked stream, so it is validated here instead
    // of by a load, and an invalid one is not logged.
    if (!mesh.isValid())
    {
        KitReportError(NXE_INVALID_PARAMETER, __FILE__, __LINE__, "NxPhysicsSDK::createCCDSkeleton: invalid mesh");
        return nullptr;
    }
    NX_RECORD("NxPhysicsSDK::createCCDSkeleton(vertices %u, triangles %u)", mesh.numVertices, mesh.numTriangles);
    NxCCDSkeleton* skeleton = KitNew<NxCCDSkeleton>(mesh);
    m_Context->Enter(skeleton);
    m_CCDSkeletons.push_back(skeleton);
    return skeleton;
}

void NxPhysicsSDK::releaseCCDSkeleton(NxCCDSkeleton& skeleton)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&skeleton, __func__))
        return;
    NX_RECORD("NxPhysicsSDK::releaseCCDSkeleton()");
    ReleaseMesh(skeleton, m_Context, m_CCDSkeletons);
}

NxU32 NxPhysicsSDK::getNbCCDSkeletons() const { NX_CHECK_LIVE(0u); return NxU32(m_CCDSkeletons.size()); }

// Null before creation and after release; while the destructor runs it still returns the SDK,
// because release() clears it afterwards.
NxPhysicsSDK* NxGetPhysicsSDK() { return s_SDK; }

// Ends the SDK and the context it lives in; the SDK pointer and all objects made through it are
// invalid afterwards.
void NxPhysicsSDK::release()
{
    NX_CHECK_LIVE();
    NX_RECORD("NxPhysicsSDK::release()");
    // Copied to locals because KitDelete ends the life of the members, and both are needed after
    // it.
    KitContext* context = m_Context;
    const Backend backend = m_Backend;
    KitDelete(this);
    s_SDK = nullptr;
    // Runs after the SDK is deleted, since its destructor may still be releasing scenes simulated
    // by this back end.
    if (backend.uninstall)
        backend.uninstall();
    // The context's containers go back to the allocator while the context is still current.
    NxUserAllocator* allocator = context->allocator;
    // Read before the destructor call, which ends the context. That call is explicit because the
    // context was made by placement new; free then returns only the memory.
    void* raw = context->rawBlock;
    context->~KitContext();
    SetKitContext(nullptr);
    allocator->free(raw);
}

bool NxPhysicsSDK::setParameter(NxParameter parameter, NxReal value)
{
    NX_CHECK_LIVE(false);
    NX_RECORD("NxPhysicsSDK::setParameter(%d, %.9g) bits 0x%08X", int(parameter), value, FloatBits(value));
    // The range test must come before m_KnownParameter is indexed; cast to unsigned, a negative
    // parameter is out of range too.
    if (unsigned(parameter) >= NX_PARAMS_NUM_VALUES || !m_KnownParameter[parameter] || !std::isfinite(value))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxPhysicsSDK::setParameter: parameter %d or its value is invalid", int(parameter));
        return false;
    }
    // Stored before the simulators are told, so one that reads the parameters back in
    // SettingsChanged sees the new value.
    m_Parameters[parameter] = value;
    for (NxScene* scene : m_Scenes)
        if (scene->GetSimulator())
            scene->GetSimulator()->SettingsChanged();
    return true;
}

NxReal NxPhysicsSDK::getParameter(NxParameter parameter) const
{
    NX_CHECK_LIVE(0.0f);
    if (unsigned(parameter) >= NX_PARAMS_NUM_VALUES || !m_KnownParameter[parameter])
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxPhysicsSDK::getParameter: unknown parameter %d", int(parameter));
        // 0 can also be a real value, as NX_CONTINUOUS_CD has by default, so only the kit error
        // marks an unknown parameter.
        return 0.0f;
    }
    return m_Parameters[parameter];
}

NxScene* NxPhysicsSDK::createScene(const NxSceneDesc& d)
{
    NX_CHECK_LIVE(nullptr);
    // Pointers are logged only as set or null (1 or 0), since addresses would differ from run to
    // run. The call is logged before validation, so refused descriptors show up too.
    NX_RECORD("NxPhysicsSDK::createScene(gravity (%.9g, %.9g, %.9g), notify %d, trigger %d, contact %d, modify %d, "
              "filter %d, maxTimestep 0x%08X, maxIter %u, method %u, bounds %d, limits %d, simType %u, ground %d, "
              "boundsPlanes %d, flags 0x%X, scheduler %d, stacks %u %u, priorities %u %u %u, masks %u %u %u, "
              "threads %u %u, upAxis %u, subdivision %u, static %u, dynamic %u, rebuild %u, userData %d, bp %u, "
              "cells %u %u, extra 0x%08X, batch %u)",
              d.gravity.x, d.gravity.y, d.gravity.z, d.userNotify != nullptr, d.userTriggerReport != nullptr,
              d.userContactReport != nullptr, d.userContactModify != nullptr, d.userActorPairFiltering != nullptr,
              FloatBits(d.maxTimestep), d.maxIter, d.timeStepMethod, d.maxBounds != nullptr, d.limits != nullptr,
              d.simType, int(d.groundPlane), int(d.boundsPlanes), d.flags, d.customScheduler != nullptr,
              d.simThreadStackSize, d.workerThreadStackSize, d.simThreadPriority, d.workerThreadPriority,
              d.backgroundThreadPriority, d.simThreadMask, d.threadMask, d.backgroundThreadMask, d.internalThreadCount,
              d.backgroundThreadCount, d.upAxis, d.subdivisionLevel, d.staticStructure, d.dynamicStructure,
              d.dynamicTreeRebuildRateHint, d.userData != nullptr, d.bpType, d.nbGridCellsX, d.nbGridCellsY,
              FloatBits(d.extraFloat), d.solverBatchSize);
    if (!d.isValid())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxPhysicsSDK::createScene: scene descriptor is invalid");
        return nullptr;
    }
    NxScene* scene = KitNew<NxScene>(this, d, nullptr);
    // The scene is live before the simulator is created, because the back end receives it and may
    // call methods that check for that.
    m_Context->Enter(scene);
    if (m_Backend.createSimulator)
        scene->SetSimulator(m_Backend.createSimulator(*scene));
    m_Scenes.push_back(scene);
    return scene;
}

void NxPhysicsSDK::releaseScene(NxScene& scene)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&scene, __func__))
        return;
    NX_RECORD("NxPhysicsSDK::releaseScene()");
    auto it = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
    if (it == m_Scenes.end())
        return;
    // Off the list before deletion, so that neither getScene nor setParameter can reach a scene
    // that is being destroyed.
    m_Scenes.erase(it);
    // The scene stays live while its destructor releases its actors.
    KitDelete(&scene);
    // Only the address is used here, as the scene is already gone. This is the reverse of
    // ReleaseMesh, which leaves the context first.
    m_Context->Leave(&scene);
}

NxU32 NxPhysicsSDK::getNbScenes() const { NX_CHECK_LIVE(0u); return NxU32(m_Scenes.size()); }

// An index past the end gives null without a kit error. Indices are not stable: after the first of
// three scenes is released, the former scene 1 is scene 0.
NxScene* NxPhysicsSDK::getScene(NxU32 index) const
{
    NX_CHECK_LIVE(nullptr);
    return index < m_Scenes.size() ? m_Scenes[index] : nullptr;
}
