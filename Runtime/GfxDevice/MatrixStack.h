#pragma once
// A stack of up to 16 matrices behind the script API's PushMatrix and PopMatrix.
#include "Runtime/Math/Matrix4x4.h"

class MatrixStack
{
public:
    enum { kStackDepth = 16 };
    MatrixStack() { Reset(); }

    // Depth 1 holding the identity matrix.
    void Reset();
    // Stores m on top; at depth 16 logs "Matrix stack full depth reached" and changes nothing.
    void Push(const Matrix4x4f& m);
    // Drops the top; below depth 2 logs "Matrix stack empty" and changes nothing.
    void Pop();
    // The top matrix (slot depth - 1).
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int m_Depth;
};

// The three process-wide stacks of the immediate-mode script bindings, reset at start-up.
MatrixStack& GetViewMatrixStack();
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetProjectionMatrixStack();
