#include "Platform/PhysX/BulletWorldStorage.h"

namespace
{
// The pair cache's hash of two proxy identifiers (the one its header defines, which it keeps
// to itself); a pair is found through it, so it must be the same function.
unsigned int PairHash(unsigned int proxyId1, unsigned int proxyId2)
{
    unsigned int key = proxyId1 | (proxyId2 << 16);
    key += ~(key << 15);
    key ^= (key >> 10);
    key += (key << 3);
    key ^= (key >> 6);
    key += ~(key << 11);
    key ^= (key >> 16);
    return key;
}
}  // namespace

void BulletPairCache::Reserve(int pairs)
{
    btBroadphasePairArray& array = getOverlappingPairArray();
    int capacity = array.capacity();
    while (capacity < pairs)
        capacity = capacity > 0 ? capacity * 2 : 2;
    if (capacity == array.capacity() && m_hashTable.size() >= capacity)
        return;
    array.reserve(capacity);
    m_hashTable.resize(capacity);
    m_next.resize(capacity);
    for (int i = 0; i < capacity; ++i)
        m_hashTable[i] = BT_NULL_PAIR;
    for (int i = 0; i < capacity; ++i)
        m_next[i] = BT_NULL_PAIR;
    const unsigned int mask = static_cast<unsigned int>(capacity - 1);
    for (int i = 0; i < array.size(); ++i)
    {
        const btBroadphasePair& pair = array[i];
        const int hash = static_cast<int>(PairHash(static_cast<unsigned int>(pair.m_pProxy0->getUid()),
                                                   static_cast<unsigned int>(pair.m_pProxy1->getUid())) & mask);
        m_next[i] = m_hashTable[hash];
        m_hashTable[hash] = i;
    }
}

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
