#pragma once
// How a reference is stored inside one serialized file: the local file index
// (0 = the file itself, n = its n-th external reference) and the object's path ID.
struct LocalSerializedObjectIdentifier
{
    int localSerializedFileIndex = 0;
    int localIdentifierInFile = 0;
};
