#pragma once
// The kit's basic types: scalars, vectors, rotations, poses, boxes and rays, the
// allocator and output-stream interfaces the engine implements, and the error codes.
// Everything here is plain data; the kit's objects live in the other headers.
#include <cmath>
#include <cstddef>
#include <cstdint>

typedef float NxReal;
typedef float NxF32;
typedef double NxF64;
typedef uint32_t NxU32;
typedef int32_t NxI32;
typedef uint16_t NxU16;
typedef uint8_t NxU8;
typedef NxU16 NxMaterialIndex;
typedef NxU16 NxActorGroup;
typedef NxU16 NxCollisionGroup;

struct NxVec3
{
    NxReal x, y, z;
    NxVec3() : x(0.0f), y(0.0f), z(0.0f) {}
    NxVec3(NxReal ax, NxReal ay, NxReal az) : x(ax), y(ay), z(az) {}
    NxVec3 operator+(const NxVec3& o) const { return NxVec3(x + o.x, y + o.y, z + o.z); }
    NxVec3 operator-(const NxVec3& o) const { return NxVec3(x - o.x, y - o.y, z - o.z); }
    NxVec3 operator-() const { return NxVec3(-x, -y, -z); }
    NxVec3 operator*(NxReal s) const { return NxVec3(x * s, y * s, z * s); }
    NxVec3& operator+=(const NxVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    NxVec3& operator-=(const NxVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    NxReal dot(const NxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    NxVec3 cross(const NxVec3& o) const { return NxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    NxReal magnitudeSquared() const { return dot(*this); }
    NxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    NxReal operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    NxReal& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};

// A unit rotation (x, y, z, w).
struct NxQuat
{
    NxReal x, y, z, w;
    NxQuat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    NxQuat(NxReal ax, NxReal ay, NxReal az, NxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    NxVec3 rotate(const NxVec3& v) const;
    NxVec3 rotateInverse(const NxVec3& v) const;
    NxQuat operator*(const NxQuat& q) const;
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
};

// A rigid pose: rotation then translation.
struct NxMat34
{
    NxQuat q;
    NxVec3 t;
    NxMat34() {}
    NxMat34(const NxQuat& rotation, const NxVec3& translation) : q(rotation), t(translation) {}
    NxVec3 transform(const NxVec3& local) const { return q.rotate(local) + t; }
    NxVec3 inverseTransform(const NxVec3& world) const { return q.rotateInverse(world - t); }
    NxMat34 operator*(const NxMat34& local) const { return NxMat34(q * local.q, transform(local.t)); }
    bool isFinite() const { return q.isFinite() && t.isFinite(); }
};

// An axis-aligned box by its corners.
struct NxBounds3
{
    NxVec3 min, max;
    bool intersects(const NxBounds3& o) const
    {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
};

struct NxRay
{
    NxVec3 orig;
    NxVec3 dir;  // unit length
};

struct NxSphere
{
    NxVec3 center;
    NxReal radius;
};

struct NxSegment
{
    NxVec3 p0, p1;
};

// The points within radius of the segment.
struct NxCapsule : NxSegment
{
    NxReal radius;
};

// The memory interface the kit draws every block from (the engine implements it).
// Blocks need only 4-byte alignment; the kit aligns further itself.
class NxUserAllocator
{
public:
    virtual ~NxUserAllocator() {}
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line) = 0;
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line, const char* className, int type) = 0;
    virtual void* malloc(size_t size) = 0;
    virtual void* malloc(size_t size, int type) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
    virtual void checkDEBUG() = 0;
};

enum NxErrorCode
{
    NXE_NO_ERROR = 0,
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_INTERNAL_ERROR = 4,
    NXE_ASSERTION = 107,
    NXE_DB_INFO = 205,
    NXE_DB_WARNING = 206,
    NXE_DB_PRINT = 208
};

enum NxAssertResponse { NX_AR_CONTINUE = 0, NX_AR_IGNORE = 1, NX_AR_BREAKPOINT = 2 };

// Where the kit reports errors, assertions and prints (the engine implements it).
class NxUserOutputStream
{
public:
    virtual ~NxUserOutputStream() {}
    virtual void reportError(NxErrorCode code, const char* message, const char* file, int line) = 0;
    virtual NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
};
