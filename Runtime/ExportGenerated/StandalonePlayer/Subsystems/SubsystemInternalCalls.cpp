/*
 * Gives the scripting host the native functions behind the managed classes of the rendering,
 * physics and related subsystems. InstallSubsystemInternalCalls puts each binding table in its
 * numbered slot of the master table, and hands over the navigation table and two converters for
 * physics records by calls of their own. Two of the installed tables are first joined here from
 * several smaller ones, into static arrays that last as long as the process. Installing has to
 * come before the runtime starts, since start-up registers the tables it finds.
 */
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/SubsystemInternalCalls.h"

#include <initializer_list>

#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsContactReport.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/PhysicsScriptingConversions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "AnimatorBindings.gen.h"
#include "AudioComponentsBindings.gen.h"
#include "AvatarBindings.gen.h"
#include "BaseClassBindings.gen.h"
#include "CursorBindingsBindings.gen.h"
#include "EventBindings.gen.h"
#include "GUIBindings.gen.h"
#include "GUILayoutUtilityBindings.gen.h"
#include "GUISettingsBindings.gen.h"
#include "GUIStyleBindings.gen.h"
#include "GUIUtilityBindings.gen.h"
#include "GizmoBindings.gen.h"
#include "GraphicsBindings.gen.h"
#include "LODBindingsBindings.gen.h"
#include "LightProbeBindingsBindings.gen.h"
#include "NavMeshAgentBindings.gen.h"
#include "NavMeshBindings.gen.h"
#include "NavMeshObstacleBindings.gen.h"
#include "NavMeshPathBindings.gen.h"
#include "NetworkingBindings.gen.h"
#include "NewDynamicsBindings.gen.h"
#include "ParticleSystemBindingsBindings.gen.h"
#include "SubstanceUtilityBindings.gen.h"
#include "TerrainsBindings.gen.h"
#include "VornaEngineCameraBindings.gen.h"
#include "VornaEngineAnimationsBindings.gen.h"
#include "VornaEngineComputeShaderBindings.gen.h"
#include "VornaEngineDisplayBindings.gen.h"
#include "VornaEngineLightBindings.gen.h"
#include "VornaEngineWebCamTextureBindings.gen.h"

namespace
{
// Routine numbers of the master table.
enum
{
    // These are slot numbers, so each is spelled out: they have gaps (3 is followed by 5), and
    // inserting or sorting entries must not shift them.
    kBaseClassBindingsRoutine = 1,
    kAnimationsBindingsRoutine = 2,
    kAnimatorBindingsRoutine = 3,
    kAvatarBindingsRoutine = 5,
    kGraphicsBindingsRoutine = 6,
    kGUIBindingsRoutine = 7,
    kGUIUtilityBindingsRoutine = 8,
    kGUILayoutUtilityBindingsRoutine = 9,
    kGUISettingsBindingsRoutine = 10,
    kGUIStyleBindingsRoutine = 11,
    kEventBindingsRoutine = 12,
    kGizmoBindingsRoutine = 13,
    kParticleSystemBindingsRoutine = 15,
    kCameraBindingsRoutine = 18,
    kComputeShaderBindingsRoutine = 20,
    kLODBindingsRoutine = 24,
    kDisplayBindingsRoutine = 28,
    kLightBindingsRoutine = 29,
    kWebCamTextureBindingsRoutine = 33,
    kLightProbeBindingsRoutine = 34,
    kCursorBindingsRoutine = 35,
    kNetworkingBindingsRoutine = 37,
    kNewDynamicsBindingsRoutine = 38,
    kTerrainsBindingsRoutine = 40,
    kSubstanceBindingsRoutine = 42,
};

// The rows of the parts joined in order into one table (at most Capacity calls), built once per
// tag.
template<class Tag, int Capacity>
const InternalCallTable& JoinedInternalCallTable(std::initializer_list<const InternalCallTable*> parts)
{
    // One element more than Capacity leaves room for the closing null: 128 calls need 129
    // elements. The arrays belong to one pair of Tag and Capacity, so two tables need different
    // tags even when their capacity is the same.
    static const char* s_Names[Capacity + 1];
    static const void* s_Functions[Capacity + 1];
    static InternalCallTable s_Table;
    // Static storage starts out zeroed, so null names mean the table is not built yet. Later calls
    // return the finished table and do not look at their parts.
    if (s_Table.names == nullptr)
    {
        int count = 0;
        // count runs on across the parts while i starts again for each. Parts of 3 and 2 rows fill
        // elements 0 to 4, and the closing null goes to 5. A part without names adds nothing, and
        // rows beyond Capacity are left out, so Capacity must grow with the parts.
        for (const InternalCallTable* part : parts)
            for (int i = 0; part->names != nullptr && part->names[i] != nullptr && count < Capacity; ++i, ++count)
            {
                // Only the pointers are copied, so the name texts of the parts must stay in memory
                // as long as the joined table is used.
                s_Names[count] = part->names[i];
                s_Functions[count] = part->functions[i];
            }
        s_Names[count] = nullptr;
        s_Functions[count] = nullptr;
        // Set last: names doubles as the sign that the table is complete.
        s_Table.names = s_Names;
        s_Table.functions = s_Functions;
    }
    return s_Table;
}

// The navigation module's one table: the NavMesh, NavMeshPath, NavMeshAgent and NavMeshObstacle
// tables joined in that order.
const InternalCallTable& NavigationInternalCallTable()
{
    // The tag struct is declared in place and never needs a body; it only makes this
    // instantiation's static arrays distinct.
    return JoinedInternalCallTable<struct NavigationTableTag, 128>({&GetNavMeshBindingsTable(), &GetNavMeshPathBindingsTable(),
                                         &GetNavMeshAgentBindingsTable(), &GetNavMeshObstacleBindingsTable()});
}

// Lets the converter be installed as a function that takes an untyped record. The cast is right
// only if the caller passes the address of a Collision.
MonoObject* CollisionRecordToScripting(const void* record) { return CollisionToScripting(*static_cast<const Collision*>(record)); }
}

// The audio components' rows need the audio classes, which sit above the scripting host.
const InternalCallTable& GetGeneralInternalCallTable()
{
    // The order of the parts is the order of the rows: audio first, then the base classes.
    return JoinedInternalCallTable<struct BaseClassTableTag, 512>({&GetAudioComponentsBindingsTable(), &GetBaseClassBindingsTable()});
}

void InstallSubsystemInternalCalls()
{
    // Slot 1 takes the joined table, not the plain base class table, which would lack the audio
    // rows.
    SetInternalCallTable(kBaseClassBindingsRoutine, GetGeneralInternalCallTable());
    SetInternalCallTable(kAnimationsBindingsRoutine, GetVornaEngineAnimationsBindingsTable());
    SetInternalCallTable(kAnimatorBindingsRoutine, GetAnimatorBindingsTable());
    SetInternalCallTable(kAvatarBindingsRoutine, GetAvatarBindingsTable());
    SetInternalCallTable(kGraphicsBindingsRoutine, GetGraphicsBindingsTable());
    SetInternalCallTable(kGUIBindingsRoutine, GetGUIBindingsTable());
    SetInternalCallTable(kGUIUtilityBindingsRoutine, GetGUIUtilityBindingsTable());
    SetInternalCallTable(kGUILayoutUtilityBindingsRoutine, GetGUILayoutUtilityBindingsTable());
    SetInternalCallTable(kGUISettingsBindingsRoutine, GetGUISettingsBindingsTable());
    SetInternalCallTable(kGUIStyleBindingsRoutine, GetGUIStyleBindingsTable());
    SetInternalCallTable(kEventBindingsRoutine, GetEventBindingsTable());
    SetInternalCallTable(kGizmoBindingsRoutine, GetGizmoBindingsTable());
    SetInternalCallTable(kParticleSystemBindingsRoutine, GetParticleSystemBindingsTable());
    SetInternalCallTable(kCameraBindingsRoutine, GetCameraBindingsTable());
    SetInternalCallTable(kComputeShaderBindingsRoutine, GetComputeShaderBindingsTable());
    SetInternalCallTable(kLODBindingsRoutine, GetLODBindingsTable());
    SetInternalCallTable(kDisplayBindingsRoutine, GetDisplayBindingsTable());
    SetInternalCallTable(kLightBindingsRoutine, GetLightBindingsTable());
    SetInternalCallTable(kWebCamTextureBindingsRoutine, GetWebCamTextureBindingsTable());
    SetInternalCallTable(kLightProbeBindingsRoutine, GetLightProbeBindingsTable());
    SetInternalCallTable(kCursorBindingsRoutine, GetCursorBindingsTable());
    SetInternalCallTable(kNetworkingBindingsRoutine, GetNetworkingBindingsTable());
    SetInternalCallTable(kNewDynamicsBindingsRoutine, GetNewDynamicsBindingsTable());
    SetInternalCallTable(kTerrainsBindingsRoutine, GetTerrainsBindingsTable());
    SetInternalCallTable(kSubstanceBindingsRoutine, GetSubstanceBindingsTable());
    // Navigation has no routine number in this list and is installed through its own function.
    SetNavigationInternalCallTable(NavigationInternalCallTable());
    // These two are not tables but callbacks, through which contact records become managed
    // objects.
    SetCollisionToScripting(&CollisionRecordToScripting);
    SetControllerHitToScripting(&ControllerColliderHitToScripting);
}
