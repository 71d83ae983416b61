// DataFolderBuilder <description file> <output folder>: writes the data folder's
// serialized files from a description (format in DataFolderBuilder.h).
#include <cstdio>
#include <fstream>
#include <sstream>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <description file> <output folder>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read '%s'\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    Thread::mainThreadId = Thread::GetCurrentThreadID();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // The managers whose stored fields a data folder sets, in place of their placeholders.
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterResourceManagerClass();
    RegisterTimeManagerClass();
    RegisterInputManagerClass();
    RegisterMonoManagerClass();
    RegisterAssetBundleClass();
    RegisterMeshClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    InstallBaseClassTransferSlots();
    InstallSceneClassTransferSlots();
    RegisterSafeBinaryReadConverters();

    RegisterDataFolderFiller("cube", &FillCubeMesh);
    DataFolderBuilder builder;
    std::string error;
    if (!builder.Parse(text.str(), error) || !builder.Build(argv[2], error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
