#pragma once
// Start-up of the object model with the physics classes, and a fixture that runs the
// physics start-up with a chosen kit factory and makes the manager of slot 10.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Utilities/LogAssert.h"

struct LoggedMessage
{
    std::string text;
    int mode;
    int instanceID;
};

// Every message logged while the fixture runs, with its mode bits.
std::vector<LoggedMessage>& LoggedMessages();
bool WasLogged(const char* text, int mode = -1);
// The instance ID logged with the first message of that text, 0 when none.
int LoggedInstanceID(const char* text);

class TimeManager;

class PhysicsTest : public testing::Test
{
protected:
    void StartPhysics(const NxKitFactory& factory);
    void TearDown() override;
    PhysicMaterial* MakeMaterial(const char* name, float friction);
    void Step(float dt = 1.0f / 60.0f);

    PhysicsManager* manager = nullptr;
    TimeManager* timeManager = nullptr;
    std::vector<PhysicMaterial*> materials;
};

inline uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
