#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"

#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsContactReport.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/PhysicsScriptingConversions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "CursorBindingsBindings.gen.h"
#include "EventBindings.gen.h"
#include "GUIUtilityBindings.gen.h"
#include "GraphicsBindings.gen.h"
#include "LODBindingsBindings.gen.h"
#include "LightProbeBindingsBindings.gen.h"
#include "NavMeshAgentBindings.gen.h"
#include "NavMeshBindings.gen.h"
#include "NavMeshObstacleBindings.gen.h"
#include "NavMeshPathBindings.gen.h"
#include "NewDynamicsBindings.gen.h"
#include "ParticleSystemBindingsBindings.gen.h"
#include "SubstanceUtilityBindings.gen.h"
#include "TerrainsBindings.gen.h"
#include "VornaEngineCameraBindings.gen.h"
#include "VornaEngineComputeShaderBindings.gen.h"
#include "VornaEngineDisplayBindings.gen.h"
#include "VornaEngineLightBindings.gen.h"
#include "VornaEngineWebCamTextureBindings.gen.h"

namespace
{
// Routine numbers of the master table.
enum
{
    kGraphicsBindingsRoutine = 6,
    kGUIUtilityBindingsRoutine = 8,
    kEventBindingsRoutine = 12,
    kParticleSystemBindingsRoutine = 15,
    kCameraBindingsRoutine = 18,
    kComputeShaderBindingsRoutine = 20,
    kLODBindingsRoutine = 24,
    kDisplayBindingsRoutine = 28,
    kLightBindingsRoutine = 29,
    kWebCamTextureBindingsRoutine = 33,
    kLightProbeBindingsRoutine = 34,
    kCursorBindingsRoutine = 35,
    kNewDynamicsBindingsRoutine = 38,
    kTerrainsBindingsRoutine = 40,
    kSubstanceBindingsRoutine = 42,
};

// The navigation module's one table: the NavMesh, NavMeshPath, NavMeshAgent and NavMeshObstacle
// tables joined in that order, built once.
const InternalCallTable& NavigationInternalCallTable()
{
    enum { kMaxNavigationCalls = 128 };
    static const char* s_Names[kMaxNavigationCalls + 1];
    static const void* s_Functions[kMaxNavigationCalls + 1];
    static InternalCallTable s_Table;
    if (s_Table.names == nullptr)
    {
        const InternalCallTable* parts[] = {&GetNavMeshBindingsTable(), &GetNavMeshPathBindingsTable(),
                                            &GetNavMeshAgentBindingsTable(), &GetNavMeshObstacleBindingsTable()};
        int count = 0;
        for (const InternalCallTable* part : parts)
            for (int i = 0; part->names[i] != nullptr && count < kMaxNavigationCalls; ++i, ++count)
            {
                s_Names[count] = part->names[i];
                s_Functions[count] = part->functions[i];
            }
        s_Names[count] = nullptr;
        s_Functions[count] = nullptr;
        s_Table.names = s_Names;
        s_Table.functions = s_Functions;
    }
    return s_Table;
}

MonoObject* CollisionRecordToScripting(const void* record) { return CollisionToScripting(*static_cast<const Collision*>(record)); }
}

void InstallSubsystemInternalCalls()
{
    SetInternalCallTable(kGraphicsBindingsRoutine, GetGraphicsBindingsTable());
    SetInternalCallTable(kGUIUtilityBindingsRoutine, GetGUIUtilityBindingsTable());
    SetInternalCallTable(kEventBindingsRoutine, GetEventBindingsTable());
    SetInternalCallTable(kParticleSystemBindingsRoutine, GetParticleSystemBindingsTable());
    SetInternalCallTable(kCameraBindingsRoutine, GetCameraBindingsTable());
    SetInternalCallTable(kComputeShaderBindingsRoutine, GetComputeShaderBindingsTable());
    SetInternalCallTable(kLODBindingsRoutine, GetLODBindingsTable());
    SetInternalCallTable(kDisplayBindingsRoutine, GetDisplayBindingsTable());
    SetInternalCallTable(kLightBindingsRoutine, GetLightBindingsTable());
    SetInternalCallTable(kWebCamTextureBindingsRoutine, GetWebCamTextureBindingsTable());
    SetInternalCallTable(kLightProbeBindingsRoutine, GetLightProbeBindingsTable());
    SetInternalCallTable(kCursorBindingsRoutine, GetCursorBindingsTable());
    SetInternalCallTable(kNewDynamicsBindingsRoutine, GetNewDynamicsBindingsTable());
    SetInternalCallTable(kTerrainsBindingsRoutine, GetTerrainsBindingsTable());
    SetInternalCallTable(kSubstanceBindingsRoutine, GetSubstanceBindingsTable());
    SetNavigationInternalCallTable(NavigationInternalCallTable());
    SetCollisionToScripting(&CollisionRecordToScripting);
    SetControllerHitToScripting(&ControllerColliderHitToScripting);
}
