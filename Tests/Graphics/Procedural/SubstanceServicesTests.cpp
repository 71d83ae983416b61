// The SubstanceSystem's seams: the frame loop's step, the background loader's batch stamp and
// main-thread update, and the reload of generated textures after every texture was reloaded.
#include <atomic>
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Graphics/Procedural/ProceduralTestSupport.h"

namespace
{
class SubstanceServicesTest : public ProceduralTest
{
protected:
    SubstanceServicesTest() : m_SavedTextures(GetPlayerLoopServices().textures) { InstallSubstanceSystemServices(); }
    ~SubstanceServicesTest() override
    {
        ReleasePreloadManager();
        SetPreloadSubstanceServices(PreloadSubstanceServices());
        Texture::SetAfterReloadAllCallback(nullptr);
        SetPlayerLoopServices(m_SavedTextures);
    }
    PlayerLoopTextureServices m_SavedTextures;
};

class StampOperation : public AsyncOperation
{
public:
    void Perform() override
    {
        stamp = GetSubstanceSystem()->GetLoadBatchStamp();
        SetDone();
    }
    bool HasIntegrateMainThread() override { return false; }
    std::atomic<int> stamp{-1};
};

TEST_F(SubstanceServicesTest, FrameLoopStepUpdatesTheSystem)
{
    const PlayerLoopTextureServices& textures = GetPlayerLoopServices().textures;
    ASSERT_NE(nullptr, textures.hasSubstanceSystem);
    EXPECT_TRUE(textures.hasSubstanceSystem());
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    material->SetProceduralFloat("count", 3.0f);
    textures.updateSubstanceSystem(0);
    EXPECT_EQ(0u, System().GetPendingInputChangeCount());
}

TEST_F(SubstanceServicesTest, BackgroundLoadsGetANewBatchAndTheIntegrationStepUpdates)
{
    const int before = System().GetLoadBatchStamp();
    StampOperation* operation = new StampOperation();
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(before + 1, operation->stamp.load());
    operation->Release();

    // A material of the current batch with an unclaimed change: the step's update drops it.
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    material->SetProceduralFloat("count", 3.0f);
    System().IncrementLoadBatchStamp();
    GetPreloadManager().UpdatePreloadingSingleStep(false);
    EXPECT_EQ(1u, System().GetPendingInputChangeCount()); // an older batch: the step leaves it
    ProceduralMaterial* current = MakeMaterial(1, "Current");
    Link(current);
    current->SetProceduralFloat("count", 2.0f);
    GetPreloadManager().UpdatePreloadingSingleStep(false);
    EXPECT_EQ(0u, System().GetPendingInputChangeCount());
}

TEST_F(SubstanceServicesTest, TextureReloadRegeneratesProceduralTextures)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    ProceduralTexture* texture = material->GetTexturePtrs()[0];
    System().QueueForGeneration(material);
    RunWorkerSteps();
    System().Update(false);
    ASSERT_TRUE(texture->HasBeenGenerated());
    const size_t uploads = device.CallsNamed("UploadTexture2D").size();
    System().SetWorkerPaused(false);
    Texture::ReloadAll();
    // The placeholder reload does nothing for a generated texture; the material generates it anew.
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_LT(uploads, device.CallsNamed("UploadTexture2D").size());
    EXPECT_FALSE(System().IsMaterialPending(material));
    EXPECT_EQ(1, System().GetProcessorUsage()); // the reload's usage ends with it
}
}
