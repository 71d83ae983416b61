#include "Platform/PhysX/BulletWorldStorage.h"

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
