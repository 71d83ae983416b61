#pragma once
// Operations on a LODGroup that scripts reach: forcing one level regardless of distance,
// and recomputing the group's reference point and size from its renderers. Main thread.
class LODGroup;

// index < 0 removes the forcing. An index at or past the level count, or a group that is
// not registered, logs a warning and changes nothing.
void ForceLOD(LODGroup& group, int index);
// Reference point = centre of the renderers' bounds in the group's space; size = their
// largest side divided by the group's world scale. (0, 0, 0) and 1 without bounds.
void RecalculateLODGroupBounds(LODGroup& group);
