/*
 * Turns a position and a direction into a 64-bit key and keeps one plane per key in a dense hash
 * map. Find and Store build the key the same way, so both need the same cellSize to agree on a
 * cell. The constructor reserves one key as the table's empty marker, and both methods turn that
 * key away before touching the table.
 */
#include "Runtime/Geometry/CollisionPlaneCache.h"
#include <cmath>
#include <cstring>
#include "Runtime/Utilities/MurmurHash.h"

namespace
{
const UInt64 kCollisionHashSeed = 0xDEADBEEF186726FEull;

// floor(v) as a signed 32-bit integer; values without one (NaN, out of range) give INT_MIN.
SInt32 FloorToCell(float v)
{
    const double f = std::floor(double(v));
    // Casting a float outside the integer range is undefined, so the test comes first; its negated
    // form also catches NaN.
    if (!(f >= -2147483648.0 && f <= 2147483647.0))
        return SInt32(-2147483647 - 1);
    return SInt32(f);
}

void WriteLittleEndian(UInt8* out, SInt32 value)
{
    // Fixing the byte order keeps the hash input the same on every platform.
    const UInt32 u = UInt32(value);
    out[0] = UInt8(u);
    out[1] = UInt8(u >> 8);
    out[2] = UInt8(u >> 16);
    out[3] = UInt8(u >> 24);
}
}

void QuantizeCollisionPosition(const Vector3f& position, float cellSize, SInt32 cell[3])
{
    // With cellSize 0.5, (1.2, 3, -0.1) gives the cell (2, 1, -1). Truncation would instead merge
    // the cells on both sides of zero.
    cell[0] = FloorToCell(position.x / cellSize);
    cell[1] = FloorToCell(position.y / (4.0f * cellSize));
    cell[2] = FloorToCell(position.z / cellSize);
}

int DominantAxisIndex(const Vector3f& v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay && ax >= az)
        return v.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return v.y > 0.0f ? 2 : 3;
    return v.z > 0.0f ? 4 : 5;
}

UInt64 CollisionPlaneCacheKey(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    SInt32 cell[3];
    QuantizeCollisionPosition(position, cellSize, cell);
    UInt8 bytes[12];
    for (int i = 0; i < 3; ++i)
        WriteLittleEndian(bytes + 4 * i, cell[i]);
    const UInt64 h = MurmurHash64A(bytes, sizeof(bytes), kCollisionHashSeed);
    // The class is at most 5, so only the low three bits change. The six classes of one cell share
    // the high word that the table hashes, and only key equality separates them.
    const UInt32 low = UInt32(h) ^ UInt32(DominantAxisIndex(direction));
    return (h & 0xFFFFFFFF00000000ull) | low;
}

CollisionPlaneCache::CollisionPlaneCache()
{
    const Vector3f far(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    // Each coordinate is out of range, so this is the cell of three INT_MIN values with direction
    // class 0.
    m_EmptyKey = CollisionPlaneCacheKey(far, far, 1.0f);
    m_Map.set_empty_key(m_EmptyKey);
}

CollisionPlaneCache::~CollisionPlaneCache()
{
    m_Map.clear();
}

bool CollisionPlaneCache::Find(const Vector3f& position, const Vector3f& direction, Plane& plane, float cellSize) const
{
    const UInt64 key = CollisionPlaneCacheKey(position, direction, cellSize);
    if (key == m_EmptyKey || m_Map.empty())
        return false;
    PlaneMap::const_iterator found = m_Map.find(key);
    if (found == m_Map.end())
        return false;
    plane = found->second;
    return true;
}

bool CollisionPlaneCache::Store(const Vector3f& position, const Vector3f& direction, const Plane& plane, float cellSize)
{
    const UInt64 key = CollisionPlaneCacheKey(position, direction, cellSize);
    if (key == m_EmptyKey)
        return false;
    m_Map.resize(m_Map.size() + 1);
    m_Map[key] = plane;
    return true;
}
