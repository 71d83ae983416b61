#pragma once
// Shared fixture of the procedural-material tests: the texture fixture's capturing device, a
// SubstanceSystem whose worker is parked (tests run ProcessOneStep themselves unless they
// release it), a package in the stand-in's format, and recorders in the linking and
// generation seams: linking gives a material a handle made from the package, generation
// pushes the inputs marked for sending and every output, then runs the stand-in.
#include <functional>
#include <string>
#include <vector>
#include "Platform/Substance/SubstancePackage.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Tests/Graphics/TextureTestSupport.h"

// The package's inputs: "$time" float (UID 10), "count" int (UID 11), "tint" float4 (UID 12).
// Its output UID 100 (raw, 8 x 8, 4 levels) feeds the first texture, 101 (raw, 4 x 4, full
// chain) the second.
SubstancePackageDesc MakeTestPackageDesc();

struct ProceduralRecord
{
    std::vector<std::string> calls;
    // Called inside a generation, before the computation (the worker test blocks here).
    std::function<void(ProceduralMaterial&)> duringProcess;
    bool processResult = true;
};
ProceduralRecord& GetProceduralRecord();

class ProceduralTest : public TextureTest
{
protected:
    ProceduralTest();
    ~ProceduralTest() override;

    SubstanceSystem& System() { return *GetSubstanceSystem(); }
    // A material with textureCount output textures (package UIDs 100, 101, ...), the test
    // inputs, a package object, loading behaviour 1; not awoken, not registered.
    ProceduralMaterial* MakeMaterial(int textureCount = 1, const char* name = "Mat");
    ProceduralTexture* MakeTexture(int packageUID, int format = ProceduralTexture::kFormatRaw);
    // Gives the material (and every other in shared) one new handle over the test package (or
    // the package given).
    void Link(ProceduralMaterial* material, ProceduralMaterial* shared = nullptr, const SubstanceBytes* package = nullptr);
    // Runs worker steps on this thread until nothing is queued.
    void RunWorkerSteps(int count = 1);
    // Destroys now (before the fixture's clean-up).
    void Destroy(Object* object);

    Object* m_Package = nullptr;
    std::vector<Object*> m_Objects;
};
