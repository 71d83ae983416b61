#pragma once
// The object-model start-up shared by test executables that work with real engine classes:
// runtime initialisers, a persistent manager, the executable's own classes put in place of
// their placeholders, class and message set-up, the transfer slots and message handlers.
#include <gtest/gtest.h>

class ObjectModelTestEnvironment : public testing::Environment
{
public:
    typedef void Callback();
    // registerClasses runs before the class registry is built; registerHandlers after the
    // message identifiers exist and before the handler tables are built. Either may be null.
    explicit ObjectModelTestEnvironment(Callback* registerClasses, Callback* registerHandlers = nullptr)
        : m_RegisterClasses(registerClasses), m_RegisterHandlers(registerHandlers) {}

    void SetUp() override;
    void TearDown() override;

private:
    Callback* m_RegisterClasses;
    Callback* m_RegisterHandlers;
    class PlayerPersistentManager* m_Manager = nullptr;
};
