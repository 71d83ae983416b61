#include "Platform/PhysX/BulletWorldStorage.h"
#include "Platform/PhysX/KitContext.h"

void BulletSolver::Reserve(int bodies, int contacts, int joints, int jointRows)
{
    m_tmpSolverBodyPool.reserve(bodies + 1);  // and the fixed body the solver adds
    m_tmpSolverContactConstraintPool.reserve(contacts);
    m_orderTmpConstraintPool.reserve(contacts);
    // One friction direction a contact (the solver mode the kit keeps); two more where rolling friction is on.
    m_tmpSolverContactFrictionConstraintPool.reserve(contacts);
    m_orderFrictionConstraintPool.reserve(contacts);
    m_tmpConstraintSizesPool.reserve(joints);
    m_tmpSolverNonContactConstraintPool.reserve(jointRows);
    m_orderNonContactConstraintPool.reserve(jointRows);
}

void BulletSolver::Release()
{
    m_tmpSolverBodyPool.clear();
    m_tmpSolverContactConstraintPool.clear();
    m_orderTmpConstraintPool.clear();
    m_tmpSolverContactFrictionConstraintPool.clear();
    m_orderFrictionConstraintPool.clear();
    m_tmpConstraintSizesPool.clear();
    m_tmpSolverNonContactConstraintPool.clear();
    m_orderNonContactConstraintPool.clear();
}

void ReserveBroadphasePairs(btHashedOverlappingPairCache& cache, btDispatcher& dispatcher, int pairs)
{
    if (cache.getOverlappingPairArray().capacity() >= pairs)
        return;
    // Each stand-in pairs the first proxy with one other: room + 1 proxies make the pairs.
    const int proxies = pairs - cache.getNumOverlappingPairs() + 1;
    KitVector<btBroadphaseProxy> standIns(size_t(proxies > 1 ? proxies : 2));
    for (size_t i = 0; i < standIns.size(); ++i)
    {
        standIns[i].m_uniqueId = -1 - int(i);
        standIns[i].m_collisionFilterGroup = standIns[i].m_collisionFilterMask = -1;
    }
    btOverlapFilterCallback* filter = cache.getOverlapFilterCallback();
    cache.setOverlapFilterCallback(nullptr);
    size_t added = 1;
    while (cache.getOverlappingPairArray().capacity() < pairs && added < standIns.size())
        cache.addOverlappingPair(&standIns[0], &standIns[added++]);
    while (--added > 0)
        cache.removeOverlappingPair(&standIns[0], &standIns[added], &dispatcher);
    cache.setOverlapFilterCallback(filter);
}
