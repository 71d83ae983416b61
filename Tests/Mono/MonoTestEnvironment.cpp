#include "Tests/Mono/MonoTestEnvironment.h"

#include <gtest/gtest.h>
#include "InternalCallProbeBindings.gen.h"
#include "GameLogBindings.gen.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
std::string gStartupLog;

class MonoEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        InstallMonoDomainStartup();
        // The runtime's start-up registers every installed table (the tests' own in the last slots).
        SetInternalCallTable(kInternalCallTableCount - 1, GetInternalCallProbeBindingsTable());
        SetInternalCallTable(kInternalCallTableCount, GetGameLogBindingsTable());
        std::string data = MonoTestDataFolder();
        MonoPathList folders;
        folders.push_back((data + "/Managed").c_str());
        folders.push_back((data + "/Mono/lib").c_str());
        bool loaded = LoadMono(folders, (data + "/Mono/etc").c_str(), (data + "/Mono/" kMonoLibraryFileName).c_str(),
                               "", false);
        gStartupLog = capture.Text();
        ASSERT_TRUE(loaded) << gStartupLog;
    }
};

testing::Environment* const gMonoEnvironment = testing::AddGlobalTestEnvironment(new MonoEnvironment);
}

const std::string& MonoStartupLog() { return gStartupLog; }

std::string MonoTestDataFolder() { return VORNA_MONO_TEST_DATA; }

ScopedChildDomain::ScopedChildDomain()
{
    domain = mono_domain_create_appdomain(const_cast<char*>("Vorna Child Domain"), nullptr);
    mono_domain_set(domain, 0);
    std::string managed = MonoTestDataFolder() + "/Managed/";
    MonoAssembly* engine = mono_domain_assembly_open(domain, (managed + "VornaEngine.dll").c_str());
    MonoAssembly* tests = mono_domain_assembly_open(domain, (managed + "VornaTests.dll").c_str());
    engineImage = engine ? mono_assembly_get_image(engine) : nullptr;
    testImage = tests ? mono_assembly_get_image(tests) : nullptr;
}

ScopedChildDomain::~ScopedChildDomain()
{
    mono_domain_set(mono_get_root_domain(), 0);
    mono_domain_unload(domain);
}

MonoMethod* ScopedChildDomain::TestMethod(const char* className, const char* method) const
{
    MonoClass* klass = testImage ? mono_class_from_name(testImage, "VornaTests", className) : nullptr;
    return klass ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
}

ScopedScriptingTables::ScopedScriptingTables(const ScopedChildDomain& child) : child(child)
{
    FillCommonScriptingClasses(types, methods, child.engineImage);
}

ScopedScriptingTables::~ScopedScriptingTables()
{
    ClearCommonScriptingClasses();
}

MonoClass* ScopedScriptingTables::FindClass(const char* name, const char* nameSpace)
{
    for (MonoImage* image : { mono_get_corlib(), child.engineImage, child.testImage })
        if (MonoClass* klass = image ? mono_class_from_name(image, nameSpace, name) : nullptr)
            return klass;
    return nullptr;
}
