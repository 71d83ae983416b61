#pragma once
// AnimationBinder: resolves the curves of legacy clips to their targets below a root Transform
// (Transform rotation, position and scale; float and bool fields of any component through its
// type tree; blend-shape weights; material properties of renderers) and lines the clips'
// curves up with one table of distinct targets. The process-wide binder caches one type tree
// per non-script class. Main thread only.
//
// Sections: bound records; the binder; building a state's bindings.
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Animation/CurveBindingMap.h"

class AnimationClip;
class AnimationState;
class Material;
class Renderer;
class Transform;
class TypeTree;
namespace Vorna { class Component; class GameObject; }

// ------------------------------------------------------------ bound records

// Kinds of a bound curve (bits 0 to 3 of its type word).
enum BoundCurveKind
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindFloatToBool = 5,
    kBindBlendShape = 6,
    kBindMaterialFloat = 7,
    kBindMaterialColor = 8,
    kBindMaterialTextureTransformValue6 = 9,
    kBindMaterialScaleAndOffset = 10
};

// The binding of one target. targetPtr is the written address (Transform fields, component
// fields), the renderer (blend shapes), or the material index (material kinds: BindCurve) /
// the index into the animated materials (BindCurves). The type word holds the kind in bits
// 0-3, a blend-shape index from bit 4, or a material property ID in bits 4-27 and a component
// in bits 28-31.
struct BoundCurve
{
    int targetInstanceID = 0;
    void* targetPtr = nullptr;
    UInt32 targetType = 0;
    UInt32 stateMask = 0;
    Object* targetObject = nullptr;

    int GetKind() const { return int(targetType & 0xF); }
};

// One animated (material index, renderer) pair.
struct AnimatedMaterial
{
    int materialIndex = 0;
    Renderer* renderer = nullptr;
};

typedef std::vector<BoundCurve, stl_allocator<BoundCurve, kMemAnimationId> > BoundCurves;
typedef std::vector<AnimatedMaterial, stl_allocator<AnimatedMaterial, kMemAnimationId> > AnimatedMaterials;
typedef std::vector<Transform*, stl_allocator<Transform*, kMemAnimationId> > AffectedTransforms;

// Channel bits of the affected Transforms (the kTransformChanged mask).
enum { kAnimatedPositionChannel = 1, kAnimatedRotationChannel = 2, kAnimatedScaleChannel = 8 };

// Writes a material curve's value (kinds 7-10) into the material: the property ID in bits 4-27
// of the type word and the component in bits 28-31.
void SetAnimatedMaterialValue(Material& material, UInt32 targetType, float value);

// For class 114 the first script component whose managed class is the script's class or a
// subclass (components without a managed object skipped); for any other class the first
// component derived from it; null when none matches.
Vorna::Component* FindComponentOfClassAndScript(Vorna::GameObject& go, int classID, Object* script);

// ------------------------------------------------------------ the binder

class AnimationBinder
{
public:
    AnimationBinder() = default;
    ~AnimationBinder() { ClearTypeTreeCache(); }
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;

    // The process-wide binder, made at start-up (runtime initialise order 1).
    static AnimationBinder& Get();
    static void StaticInitialize();
    static void StaticDestroy();

    // Binds one key below root: path, component and target; false when any is missing.
    // Material kinds keep the material index itself as the target pointer.
    bool BindCurve(const CurveBindingKey& key, Transform& root, BoundCurve& bound);
    // Binds every key of the map; keys that do not bind are deleted and the survivors
    // renumbered in insertion order. Fills the animated materials, the affected Transforms
    // (the topmost animated ones) and their channel mask.
    void BindCurves(CurveBindingMap& map, Transform& root, BoundCurves& bound, AnimatedMaterials& materials,
                    AffectedTransforms& transforms, int& channelMask);
    // The target of the attribute on the component: its address (or the material index) and
    // type word; false when the attribute names no animatable value.
    bool CalculateTargetPtr(int classID, Object& component, const char* attribute, void*& targetPtr, UInt32& type);
    // Frees the cached type trees.
    void ClearTypeTreeCache();

private:
    bool BindBlendShape(Object& component, const char* attribute, void*& targetPtr, UInt32& type);
    bool BindMaterial(const char* attribute, void*& targetPtr, UInt32& type);
    bool BindTypeTreeField(int classID, Object& component, const char* attribute, void*& targetPtr, UInt32& type);

    std::map<int, TypeTree*, std::less<int>, stl_allocator<std::pair<const int, TypeTree*>, kMemAnimationId> > m_TypeTreeCache;
};

// ------------------------------------------------------------ building a state's bindings

// Inserts the keys of the clip's rotation, position, scale and float curves (any key count);
// a new key takes the counter's value, which then grows.
void InsertClipCurveBindings(CurveBindingMap& map, AnimationClip& clip, int& counter);
// Points the state's curve array (already sized to the bound curves) at the clip's curves of
// two keys or more, Transform curves only where the state mixes the bound Transform.
void AssignStateCurves(CurveBindingMap& map, AnimationClip& clip, const BoundCurves& bound, AnimationState& state);
