#pragma once
// Blend tree evaluation: the walk from the root that divides each node's weight among its
// children (1D by thresholds, 2D by direction, by direction and magnitude, by position) and lists
// the weighted leaves with the blend's duration. Allocates nothing; the leaf list never takes
// more entries than its capacity.
#include "Runtime/kinemo/ControllerRuntime.h"

// The child weights of a node for the parameters x and y; a node of another blend type leaves
// them as they were. weights holds one entry per child.
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeNodeWeights& scratch, float* weights, float x, float y);
// Fills the leaf list (unused entries with clip ID -1) and its duration (1 when no leaf has
// weight). Parameters are read from values at the entries of the tree's m_BlendEventArrayConstant;
// one missing there, or not a float, reads 0.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeValues& values, BlendTreeLeafList& leaves,
                       BlendTreeNodeWeights& scratch);
