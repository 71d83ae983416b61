// Reverb zones: presets and their fields, the clamps, what reaches the kit's reverb and when,
// enabling and disabling, a zone without a kit reverb, and the reverb heard in the WAV capture
// while the listener is inside the zone and not beyond it.
#include "Platform/FMOD/FMODReverb.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Tests/Audio/AudioSceneTest.h"

namespace AudioReverbZoneTests
{
using namespace AudioSceneTests;

// Adds one zone to the audio scene and compares two views of it: the zone's own fields, and what
// its kit reverb reports through KitRoom. A field that differs from the kit's value means the
// write was stored but not pushed.
class AudioReverbZoneTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        // The base scene comes first because a zone created without a running audio system gets no
        // kit reverb.
        AudioSceneTest::SetUp();
        zoneObject = &CreateGameObject("Zone", {"Transform", "AudioReverbZone"});
        zone = zoneObject->QueryComponent<AudioReverbZone>();
    }
    void TearDown() override
    {
        // The zone goes while the manager still exists; the base TearDown destroys the manager.
        DestroyGameObjectHierarchy(*zoneObject);
        AudioSceneTest::TearDown();
    }
    // Needs a live kit reverb: GetReverb returns null once the audio system is closed, and the
    // result is dereferenced unchecked.
    int KitRoom() const
    {
        FMODReverbProperties properties = {};
        zone->GetReverb()->GetProperties(&properties);
        return properties.room;
    }
    // A script's property write: stored, clamped, pushed.
    void WriteRoom(int room)
    {
        zone->m_Room = room;
        zone->ClampValues();
        zone->UpdateReverb();
    }
    Vorna::GameObject* zoneObject = nullptr;
    AudioReverbZone* zone = nullptr;
};

TEST_F(AudioReverbZoneTest, ANewZoneIsPresetOneAndItsFieldsClamp)
{
    EXPECT_EQ(1, zone->m_ReverbPreset);
    EXPECT_EQ(-1000, zone->m_Room);
    EXPECT_EQ(-100, zone->m_RoomHF);
    EXPECT_FLOAT_EQ(1.49f, zone->m_DecayTime);
    EXPECT_EQ(-2602, zone->m_Reflections);
    EXPECT_EQ(200, zone->m_Reverb);
    EXPECT_FLOAT_EQ(10.0f, zone->m_MinDistance);
    EXPECT_FLOAT_EQ(15.0f, zone->m_MaxDistance);
    // The minimum of 20 passes the maximum of 15, so the maximum is pulled up with it.
    zone->SetMinDistance(20.0f);
    EXPECT_FLOAT_EQ(20.0f, zone->m_MinDistance);
    EXPECT_FLOAT_EQ(20.0f, zone->m_MaxDistance);
    zone->SetMinDistance(-5.0f);
    EXPECT_FLOAT_EQ(0.0f, zone->m_MinDistance);
    // Direct writes skip the setters, so the out-of-range values stand until CheckConsistency: 12
    // drops to 10, 2000 drops to 1000 and 500 rises to 1000.
    zone->m_RoomRolloffFactor = 12.0f;
    zone->m_LFReference = 2000.0f;
    zone->m_HFReference = 500.0f;
    zone->CheckConsistency();
    EXPECT_FLOAT_EQ(10.0f, zone->m_RoomRolloffFactor);
    EXPECT_FLOAT_EQ(1000.0f, zone->m_LFReference);
    EXPECT_FLOAT_EQ(1000.0f, zone->m_HFReference);
    zone->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(0.0f, zone->m_RoomRolloffFactor) << "a load resets it";
}

TEST_F(AudioReverbZoneTest, APresetHoldsTheKitUntilTheUserSettingIsPushed)
{
    ASSERT_NE(nullptr, zone->GetReverb());
    WriteRoom(-5000);
    EXPECT_EQ(-5000, zone->m_Room) << "the field reads back";
    EXPECT_EQ(-1000, KitRoom()) << "the kit keeps the preset";
    // Preset 27 leaves the fields alone, so m_Room still holds -5000 for the next UpdateReverb to
    // send.
    zone->SetReverbPreset(27);
    EXPECT_EQ(-1000, KitRoom()) << "a preset change sends nothing";
    zone->UpdateReverb();
    EXPECT_EQ(-5000, KitRoom());
    // Preset 5 does overwrite the fields, but the kit stays at -5000 until something pushes.
    zone->SetReverbPreset(5);
    EXPECT_EQ(-1000, zone->m_Room);
    EXPECT_EQ(-6000, zone->m_RoomHF);
    EXPECT_FLOAT_EQ(0.5f, zone->m_DecayTime);
    EXPECT_EQ(-5000, KitRoom());

    // Disabling deactivates the same kit reverb; enabling activates it and pushes again.
    FMODReverb* reverb = zone->GetReverb();
    bool active = false;
    zone->SetEnabled(false);
    reverb->GetActive(&active);
    EXPECT_FALSE(active);
    zone->SetEnabled(true);
    EXPECT_EQ(reverb, zone->GetReverb());
    reverb->GetActive(&active);
    EXPECT_TRUE(active);
    // Preset 5's room value arrives only now, which shows that enabling pushes the fields.
    EXPECT_EQ(-1000, KitRoom());
}

TEST_F(AudioReverbZoneTest, WithoutAKitReverbTheZoneKeepsWorkingAsData)
{
    manager->CloseAudioSystem();
    EXPECT_EQ(nullptr, zone->GetReverb());
    Vorna::GameObject& other = CreateGameObject("Closed Zone", {"Transform", "AudioReverbZone"});
    AudioReverbZone* closed = other.QueryComponent<AudioReverbZone>();
    EXPECT_EQ(nullptr, closed->GetReverb());
    // With no kit reverb these calls can change only the zone's fields.
    closed->SetMaxDistance(40.0f);
    closed->SetReverbPreset(27);
    closed->UpdateReverb();
    EXPECT_FLOAT_EQ(40.0f, closed->m_MaxDistance);
    DestroyGameObjectHierarchy(other);
    // A restart makes the listed zones' kit reverbs again.
    manager->RestartWithNewSettings();
    EXPECT_NE(nullptr, zone->GetReverb());
}

TEST_F(AudioReverbZoneTest, TheListenerHearsTheZoneWithinItsReachOnly)
{
    zone->SetReverbPreset(11);
    zone->SetMinDistance(1.0f);
    zone->SetMaxDistance(2.0f);
    source->SetLoop(false);
    Place(*sourceObject, Vector3f(0, 0, 1));
    // Counts the updates run so far, so that tails holds block numbers of the capture: 6 for the
    // first round and 48 + 6 = 54 for the second.
    int block = 0;
    std::vector<int> tails;
    for (const Vector3f& at : {Vector3f(0, 0, 0), Vector3f(100, 0, 0)})
    {
        Place(*zoneObject, at);
        // 2205 frames last about 2.2 blocks, so by the seventh block of the round the dry tone is
        // over and only reverb can be heard.
        source->SetClip(Tone(1000.0, kRate / 10));
        source->Play();
        Updates(8);
        tails.push_back(block + 6);
        block += 8;
        source->Stop(true);
        // Without this wait the first round's reverb could leak into the second measurement, which
        // expects near silence.
        Updates(40);  // the tail dies away
        block += 40;
    }
    const Capture capture = Finish();
    EXPECT_GT(capture.Block(tails[0]), 0.001) << "inside the zone";
    EXPECT_LT(capture.Block(tails[1]), 0.0005) << "beyond its reach";
}
}  // namespace AudioReverbZoneTests
