#pragma once
// The Direct3D 11 device's capabilities: the adapter's description, fixed values per feature
// level, multisample counts and timer queries, with the device's description in the log.
struct GraphicsCaps;

// Feature-level index of an API level (9_1 = 0 ... 11_0 = 5); any other level counts as 9_1.
int GetD3D11FeatureLevelIndex(unsigned level);
// Fills the record from the context's device (after InitializeD3D11 succeeded).
void FillD3D11Caps(GraphicsCaps& caps);
