/*
 * Registers the three abstract manager classes; a dying manager scans the whole slot table without
 * stopping at its first match, so the context keeps no dangling pointer to it.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_ABSTRACT_CLASS(GameManager)
IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager)
IMPLEMENT_ABSTRACT_CLASS(LevelGameManager)

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        if (context.m_Managers[i] == this)
            context.m_Managers[i] = nullptr;
}
