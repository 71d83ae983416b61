#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/Utilities/LogAssert.h"

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

// Push saves m in the slot that becomes the one below the top: the matching Pop makes
// GetMatrix return it again.
void MatrixStack::Push(const Matrix4x4f& m)
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = m;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth < 2)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

namespace
{
MatrixStack s_ViewMatrixStack;
MatrixStack s_WorldMatrixStack;
MatrixStack s_ProjectionMatrixStack;
}

MatrixStack& GetViewMatrixStack() { return s_ViewMatrixStack; }
MatrixStack& GetWorldMatrixStack() { return s_WorldMatrixStack; }
MatrixStack& GetProjectionMatrixStack() { return s_ProjectionMatrixStack; }
