// The legacy curve binder: the key hash and map, component lookup, the target of each attribute
// (Transform, blend shape, material, type-tree field), binding a whole map and lining a clip's
// curves up with the bound table.
#include "Runtime/Animation/AnimationBinder.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include <cstdlib>
#include <cstring>
#include <set>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// Null until StaticInitialize or the first Get makes the binder. StaticDestroy sets it back to
// null, so a later Get builds a new binder instead of returning a freed one.
AnimationBinder* s_AnimationBinder = nullptr;

// Transform keys store pointers to these arrays as their attribute. Being static, the text
// outlives any map that holds such a key. CalculateTargetPtr compares against the same arrays, so
// both sides agree on the spelling.
const char kAnimationBinderRotation[] = "m_LocalRotation";
const char kAnimationBinderPosition[] = "m_LocalPosition";
const char kAnimationBinderScale[] = "m_LocalScale";
// Meta flag of a byte field that stands for a bool.
const int kAnimationBinderBoolByteFlag = 0x100;
// This is 2 to the power 28, because the index is stored times 16 in a 32-bit type word. The
// largest index let through, 268435455, gives 4294967280 and still leaves room for the kind; one
// more would wrap to 0 and name shape 0.
const int kAnimationBinderMaxBlendShapes = 268435456;

RegisterRuntimeInitializeAndCleanup s_AnimationBinderRegistration(kRuntimeOrderAnimationBinder, &AnimationBinder::StaticInitialize,
                                                                  &AnimationBinder::StaticDestroy);

// Each step shifts the hash up four bits, adds one character and folds the top four bits back into
// bits 4 to 7. The result stays below 2 to the power 28, so the next shift loses no bits. The text
// "ab" gives 97, then 97 * 16 + 98 = 1650; an empty text gives 0.
UInt32 AnimationBinderElfHash(const char* text)
{
    UInt32 h = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // The cast fixes the sign of the character: byte 0xC3 adds -61 whether or not plain char
        // is signed, so a non-ASCII path hashes the same under either setting.
        h = (h << 4) + UInt32(int(static_cast<signed char>(*p)));
        const UInt32 g = h & 0xF0000000u;
        h ^= g ^ (g >> 24);
    }
    return h;
}

bool AnimationBinderBeginsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The key of a record, its hash computed once and cached in the record.
template<class Record>
CurveBindingKey AnimationBinderTransformKey(Record& record, const char* attribute)
{
    CurveBindingKey key;
    // The key borrows the record's text instead of copying it. The key, and a map entry made from
    // it, hold only while the record stays where it is and its path is unchanged.
    key.path = record.path.c_str();
    key.classID = ClassID(Transform);
    key.attribute = attribute;
    // Zero means not computed yet, which works because CurveBindingHash returns 2 or more. Code
    // that changes the path of a record must put its hash back to 0, or lookups go on with the old
    // one.
    if (record.hash == 0)
        record.hash = CurveBindingHash(key.path, key.attribute, key.classID);
    key.hash = record.hash;
    return key;
}

CurveBindingKey AnimationBinderFloatKey(FloatCurve& record)
{
    CurveBindingKey key;
    key.path = record.path.c_str();
    key.classID = record.classID;
    key.attribute = record.attribute.c_str();
    key.script = static_cast<MonoScript*>(record.script);
    // The script is left out of the hash. Two keys that differ only by script therefore collide,
    // and CurveBindingKeyEqual tells them apart.
    if (record.hash == 0)
        record.hash = CurveBindingHash(key.path, key.attribute, key.classID);
    key.hash = record.hash;
    return key;
}

// A key already in the map keeps its first index and the counter stays put, so clips that animate
// the same target share one slot. Inserting A, B, A from 0 gives A 0, B 1 and a counter of 2.
// Starting at 0 with an empty map keeps the indices dense, which BindCurves relies on when it
// sizes its table.
void AnimationBinderInsert(CurveBindingMap& map, const CurveBindingKey& key, int& counter)
{
    if (map.insert(std::make_pair(key, counter)).second)
        ++counter;
}

// Looks up the slot of one clip curve and stores the curve's address there. It has to run after
// BindCurves, which may renumber the slots. Each early return leaves the slot as it was.
void AnimationBinderAssign(CurveBindingMap& map, const CurveBindingKey& key, const void* curve, int keyCount,
                           const BoundCurves& bound, AnimationState& state)
{
    if (keyCount < 2)
        return;
    // Keys that BindCurves erased are not found here, so a curve without a target is passed over.
    CurveBindingMap::const_iterator found = map.find(key);
    if (found == map.end())
        return;
    const int index = found->second;
    // The index has to fit two arrays of separate length: the bound table read below and the
    // state's curve array written at the end.
    if (index < 0 || index >= state.GetCurveCount() || size_t(index) >= bound.size())
        return;
    const UInt32 type = bound[size_t(index)].targetType;
    // The whole type word can be compared here because the Transform kinds carry nothing above bit
    // 3. For these kinds targetObject is the Transform itself, which makes the cast below valid.
    if (type == kBindTransformRotation || type == kBindTransformPosition || type == kBindTransformScale)
    {
        Transform* transform = static_cast<Transform*>(bound[size_t(index)].targetObject);
        if (transform == nullptr || !state.ShouldMixTransform(*transform))
            return;
    }
    // The slot points into the clip's own record. It goes stale once the clip's curve list is
    // cleared, reallocated or destroyed, so the state has to be bound again after such a change.
    state.GetCurves()[index] = curve;
}

// Walks down from the given Transform and stops at the first marked one on each branch. If both
// "hips" and "hips/spine" are marked, only "hips" is added, so the list never holds a Transform
// together with one of its ancestors.
void AnimationBinderCollectAnimated(Transform& transform, const std::set<Transform*>& marked, AffectedTransforms& out)
{
    if (marked.count(&transform) != 0)
    {
        out.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            AnimationBinderCollectAnimated(*child, marked, out);
}
}  // namespace

UInt32 CurveBindingHash(const char* path, const char* attribute, int classID)
{
    const UInt32 hash = AnimationBinderElfHash(path) ^ AnimationBinderElfHash(attribute) ^ UInt32(classID);
    // Values 0 and 1 are moved up to 2: a record uses 0 for a hash not yet computed, and 1 belongs
    // to the map's deleted key. Other keys may also hash to 2, which the full comparison sorts
    // out.
    return hash < 2 ? 2 : hash;
}

bool CurveBindingKeyEqual::operator()(const CurveBindingKey& a, const CurveBindingKey& b) const
{
    // The integer tests come first, so most mismatches end before any text is read. Path and
    // attribute are compared by content, since two clips hold equal paths at different addresses.
    return a.hash == b.hash && a.classID == b.classID && std::strcmp(a.path, b.path) == 0 &&
           std::strcmp(a.attribute, b.attribute) == 0 && a.script == b.script;
}

// Must run before the first insert: the map needs its empty key to mark free slots, and its
// deleted key before anything is erased, as BindCurves does. The two marker keys have to differ
// from each other and from every real key.
void InitializeCurveBindingMap(CurveBindingMap& map)
{
    CurveBindingKey empty;
    map.set_empty_key(empty);
    CurveBindingKey deleted;
    deleted.hash = 1;
    map.set_deleted_key(deleted);
    map.resize(1024);
}

Vorna::Component* FindComponentOfClassAndScript(Vorna::GameObject& go, int classID, Object* script)
{
    if (classID != ClassID(MonoBehaviour))
        return go.QueryComponentImplementation(classID);
    MonoScript* monoScript = dynamic_cast<MonoScript*>(script);
    // A script that is null, of another type or without a loaded class ends the search with null,
    // since there would be no class to compare the components with.
    MonoClass* scriptClass = monoScript != nullptr ? monoScript->GetClass() : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (go.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(go.GetComponentAtIndex(i));
        MonoObject* instance = behaviour.GetInstance();
        if (instance == nullptr)
            continue;
        MonoClass* klass = mono_object_get_class(instance);
        // The last argument of 0 leaves interfaces out of the subclass test, so only the chain of
        // base classes counts.
        if (klass == scriptClass || mono_class_is_subclass_of(klass, scriptClass, 0))
            return &behaviour;
    }
    return nullptr;
}

// ------------------------------------------------------------ the binder

AnimationBinder& AnimationBinder::Get()
{
    if (s_AnimationBinder == nullptr)
        StaticInitialize();
    return *s_AnimationBinder;
}

void AnimationBinder::StaticInitialize()
{
    if (s_AnimationBinder == nullptr)
        s_AnimationBinder = VORNA_NEW(AnimationBinder, kMemAnimation)();
}

void AnimationBinder::StaticDestroy()
{
    VORNA_DELETE(s_AnimationBinder, kMemAnimation);
    s_AnimationBinder = nullptr;
}

// The cache owns its trees, so each is deleted before the entries go. The next lookup for a class
// builds its tree again.
void AnimationBinder::ClearTypeTreeCache()
{
    for (auto& entry : m_TypeTreeCache)
        VORNA_DELETE(entry.second, kMemTypeTree);
    m_TypeTreeCache.clear();
}

// Accepts names such as "blendShapeWeights[12]" on a skinned renderer. On false,
// CalculateTargetPtr still tries the attribute as a type-tree field, also after an index error has
// been reported.
bool AnimationBinder::BindBlendShape(Object& component, const char* attribute, void*& targetPtr, UInt32& type)
{
    SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(&component);
    const char* open = std::strchr(attribute, '[');
    const char* close = std::strchr(attribute, ']');
    if (renderer == nullptr || open == nullptr || close == nullptr || close < open ||
        !AnimationBinderBeginsWith(attribute, "blendShapeWeights["))
        return false;
    const std::string digits(open + 1, close);
    const int index = StringToInt(digits.c_str());
    const int count = int(renderer->GetBlendShapeWeightCount());
    // A negative index names no blend shape; it is refused like one past the count.
    if (index >= count || index < 0)
    {
        ErrorString(Format("BlendShape curve index (%d) on AnimationClip is higher than total BlendShape count (%d) on renderer '%s'",
                           index, count, renderer->GetName()));
        return false;
    }
    if (index >= kAnimationBinderMaxBlendShapes)
    {
        ErrorString(Format("BlendShape curve index (%d) on AnimationClip is higher than total supported BlendShape count (%d) on renderer '%s'",
                           index, kAnimationBinderMaxBlendShapes, renderer->GetName()));
        return false;
    }
    // Index 12 gives 12 * 16 + 6 = 198: the kind sits in the low four bits and the index above it.
    type = UInt32(index) * 16 + kBindBlendShape;
    targetPtr = renderer;
    return true;
}

// Parses an optional "[index]." prefix, a property name and an optional suffix after the next dot.
// "[2]._Color.g" leaves "_Color.g" to parse, which gives the property "_Color" and colour
// component 1. Without a prefix the material index is 0, and without a suffix the property is a
// plain float.
bool AnimationBinder::BindMaterial(const char* attribute, void*& targetPtr, UInt32& type)
{
    int materialIndex = 0;
    const char* rest = attribute;
    if (*attribute == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        materialIndex = StringToInt(std::string(attribute + 1, dot).c_str());
        // A negative material index would reach the renderer's material list below 0.
        if (materialIndex < 0)
            return false;
        rest = dot + 1;
    }
    const char* dot = std::strchr(rest, '.');
    int kind = kBindMaterialFloat, component = 0;
    std::string property;
    if (dot == nullptr)
        property = rest;
    else
    {
        property.assign(rest, dot);
        const char letter = dot[1];
        const size_t length = std::strlen(attribute);
        // Scale and offset suffixes are told apart by their first letter, and their axis by the
        // last character of the whole attribute: "_MainTex.offset.x" gives component 2,
        // "_MainTex.offset.y" gives 3.
        const char last = length > 0 ? attribute[length - 1] : '\0';
        switch (letter)
        {
        case 'a': case 'w': kind = kBindMaterialColor; component = 3; break;
        case 'b': case 'z': kind = kBindMaterialColor; component = 2; break;
        case 'g': case 'y': kind = kBindMaterialColor; component = 1; break;
        case 'x': kind = kBindMaterialColor; component = 0; break;
        case 'r':
            // A lone "r" is the red component; a longer suffix that starts with r selects the
            // texture transform value instead.
            if (dot[2] == '\0')
                kind = kBindMaterialColor;
            else
                kind = kBindMaterialTextureTransformValue6;
            component = 0;
            break;
        case 'o': kind = kBindMaterialScaleAndOffset; component = last != 'x' ? 3 : 2; break;
        case 's': kind = kBindMaterialScaleAndOffset; component = last != 'x' ? 1 : 0; break;
        default: return false;
        }
    }
    FastPropertyName name;
    name.Init(property.c_str());
    // Packs the kind, the property ID and the component into one word. For ID 5, colour kind 8 and
    // component 1 this is ((5 | 0x1000000) << 4) + 8 = 0x10000058. SetAnimatedMaterialValue takes
    // it apart in the same layout.
    type = UInt32(kind) + (((UInt32(name.index) & 0xFFFFFFu) | (UInt32(component) << 24)) << 4);
    targetPtr = reinterpret_cast<void*>(intptr_t(materialIndex));
    return true;
}

// Finds the field in the component's type tree and turns its offset, or its direct pointer for
// script fields, into an address. The outputs are set only when the field's type can be animated.
bool AnimationBinder::BindTypeTreeField(int classID, Object& component, const char* attribute, void*& targetPtr, UInt32& type)
{
    const bool isScript = classID == ClassID(MonoBehaviour);
    TypeTree* tree = nullptr;
    TypeTree scriptTree;
    if (isScript)
    {
        // A script's tree is built for each call and not cached: all scripts share one class ID
        // but differ in fields, and the direct pointers in the tree belong to this one instance.
        BuildTypeTreeOf(component, scriptTree);
        tree = &scriptTree;
    }
    else
    {
        auto cached = m_TypeTreeCache.find(classID);
        if (cached == m_TypeTreeCache.end())
        {
            // The tree built from the first component of a class serves later ones of that class
            // too, because the offsets are relative to the component's start.
            TypeTree* built = VORNA_NEW(TypeTree, kMemTypeTree)();
            BuildTypeTreeOf(component, *built);
            cached = m_TypeTreeCache.insert(std::make_pair(classID, built)).first;
        }
        tree = cached->second;
    }
    const TypeTree* node = FindNodeByFieldPath(*tree, attribute);
    if (node == nullptr)
        return false;
    void* address = nullptr;
    if (node->m_ByteOffset >= 0)
        address = reinterpret_cast<char*>(&component) + node->m_ByteOffset;
    else if (isScript)
    {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        MonoObject* instance = behaviour.GetInstance();
        MonoClass* klass = behaviour.GetClass();
        const char* field = static_cast<const char*>(node->m_DirectPtr);
        const char* begin = reinterpret_cast<const char*>(instance);
        // Only an address inside the managed object itself is accepted. A field held elsewhere,
        // such as in an array the script refers to, falls outside the instance size and does not
        // bind.
        if (instance == nullptr || klass == nullptr || field == nullptr || field < begin ||
            field >= begin + mono_class_instance_size(klass))
            return false;
        address = node->m_DirectPtr;
    }
    else
        return false;
    if (node->m_Type == "float")
        type = kBindFloat;
    else if (node->m_Type == "bool" || (node->m_Type == "UInt8" && (node->m_MetaFlag & kAnimationBinderBoolByteFlag) != 0))
        type = kBindFloatToBool;
    else
        return false;
    targetPtr = address;
    return true;
}

// Picks the way to bind from the class and the attribute. Material attributes are settled by
// BindMaterial alone, while other Transform and skinned-renderer attributes fall through to the
// type tree, as "m_LocalPosition.x" does.
bool AnimationBinder::CalculateTargetPtr(int classID, Object& component, const char* attribute, void*& targetPtr, UInt32& type)
{
    if (classID == ClassID(Transform))
    {
        Transform& transform = static_cast<Transform&>(component);
        if (std::strcmp(attribute, kAnimationBinderPosition) == 0)
        {
            targetPtr = const_cast<Vector3f*>(&transform.GetLocalPosition());
            type = kBindTransformPosition;
            return true;
        }
        if (std::strcmp(attribute, kAnimationBinderScale) == 0)
        {
            targetPtr = const_cast<Vector3f*>(&transform.GetLocalScale());
            type = kBindTransformScale;
            return true;
        }
        if (std::strcmp(attribute, kAnimationBinderRotation) == 0)
        {
            targetPtr = const_cast<Quaternionf*>(&transform.GetLocalRotation());
            type = kBindTransformRotation;
            return true;
        }
    }
    else if (classID == ClassID(Material))
        return BindMaterial(attribute, targetPtr, type);
    else if (classID == ClassID(SkinnedMeshRenderer) && BindBlendShape(component, attribute, targetPtr, type))
        return true;
    return BindTypeTreeField(classID, component, attribute, targetPtr, type);
}

bool AnimationBinder::BindCurve(const CurveBindingKey& key, Transform& root, BoundCurve& bound)
{
    Transform* transform = &root;
    // An empty path means the root itself.
    if (key.path[0] != '\0')
        transform = FindRelativeTransformWithPath(root, key.path);
    if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
        return false;
    // A material is not a component, so its curves look for the renderer that holds it. The key's
    // own class is still passed to CalculateTargetPtr, which selects the material branch.
    const int lookupClass = key.classID == ClassID(Material) ? ClassID(Renderer) : key.classID;
    Vorna::Component* component = FindComponentOfClassAndScript(transform->GetGameObject(), lookupClass, key.script);
    if (component == nullptr)
        return false;
    void* targetPtr = nullptr;
    UInt32 type = 0;
    if (!CalculateTargetPtr(key.classID, *component, key.attribute, targetPtr, type))
        return false;
    // The record is written only once all steps have succeeded, so a failed bind leaves it as it
    // was. The state mask is not touched.
    bound.targetInstanceID = component->GetInstanceID();
    bound.targetPtr = targetPtr;
    bound.targetType = type;
    bound.targetObject = component;
    return true;
}

// Binds each key into the slot its index names, then closes the gaps left by failures. Transforms
// and channel mask start afresh, while pairs already in the materials list are kept and reused.
void AnimationBinder::BindCurves(CurveBindingMap& map, Transform& root, BoundCurves& bound, AnimatedMaterials& materials,
                                 AffectedTransforms& transforms, int& channelMask)
{
    bound.assign(map.size(), BoundCurve());
    transforms.clear();
    channelMask = 0;
    std::set<Transform*> marked;
    for (CurveBindingMap::iterator it = map.begin(); it != map.end(); ++it)
    {
        const CurveBindingKey& key = it->first;
        if (it->second < 0 || size_t(it->second) >= bound.size())
        {
            // Erasing marks the slot as deleted and moves no other entry, so the loop can go on
            // from this iterator. The key refers into the erased entry and must not be read
            // afterwards.
            map.erase(it);
            continue;
        }
        BoundCurve& target = bound[size_t(it->second)];
        target.targetPtr = nullptr;
        target.targetType = 0;
        if (!BindCurve(key, root, target))
        {
            // Leaves type 0, which the compaction below takes as the sign of an unbound slot; each
            // successful bind sets a kind of 1 or more.
            target = BoundCurve();
            map.erase(it);
            continue;
        }
        if (key.classID == ClassID(Transform))
        {
            marked.insert(static_cast<Transform*>(target.targetObject));
            // The prefix test also catches curves on a single component, such as
            // "m_LocalRotation.x", which bind as floats through the type tree yet still change the
            // rotation.
            if (AnimationBinderBeginsWith(key.attribute, kAnimationBinderRotation))
                channelMask |= kAnimatedRotationChannel;
            else if (AnimationBinderBeginsWith(key.attribute, kAnimationBinderPosition))
                channelMask |= kAnimatedPositionChannel;
            else if (AnimationBinderBeginsWith(key.attribute, kAnimationBinderScale))
                channelMask |= kAnimatedScaleChannel;
        }
        const int kind = target.GetKind();
        if (kind >= kBindMaterialFloat && kind <= kBindMaterialScaleAndOffset)
        {
            // Until here the pointer holds a material index. It is swapped for the position of the
            // (index, renderer) pair in the list, so a colour's four component curves on one
            // material share a single entry.
            const int materialIndex = int(reinterpret_cast<intptr_t>(target.targetPtr));
            Renderer* renderer = static_cast<Renderer*>(target.targetObject);
            size_t pair = 0;
            while (pair < materials.size() && !(materials[pair].materialIndex == materialIndex && materials[pair].renderer == renderer))
                ++pair;
            if (pair == materials.size())
            {
                AnimatedMaterial added;
                added.materialIndex = materialIndex;
                added.renderer = renderer;
                materials.push_back(added);
            }
            target.targetPtr = reinterpret_cast<void*>(intptr_t(pair));
        }
    }
    if (map.size() < bound.size())
    {
        if (map.empty())
            bound.clear();
        else
        {
            // With slots 0, 1 and 2 and a failure at 1, the new numbers are 0, -1 and 1. The -1 is
            // not read back, because the failed key has already left the map.
            std::vector<int> renumbered(bound.size(), -1);
            BoundCurves kept;
            kept.reserve(map.size());
            for (size_t i = 0; i < bound.size(); ++i)
                if (bound[i].targetType != 0)
                {
                    renumbered[i] = int(kept.size());
                    kept.push_back(bound[i]);
                }
            for (CurveBindingMap::iterator it = map.begin(); it != map.end(); ++it)
                it->second = renumbered[size_t(it->second)];
            bound.swap(kept);
        }
    }
    AnimationBinderCollectAnimated(root, marked, transforms);
}

// ------------------------------------------------------------ building a state's bindings

void InsertClipCurveBindings(CurveBindingMap& map, AnimationClip& clip, int& counter)
{
    // From an empty map and a counter of 0, slots run in the order rotation, position, scale,
    // float. Another clip adds only its new keys, after those already there.
    for (QuaternionCurve& record : clip.GetRotationCurves())
        AnimationBinderInsert(map, AnimationBinderTransformKey(record, kAnimationBinderRotation), counter);
    for (Vector3Curve& record : clip.GetPositionCurves())
        AnimationBinderInsert(map, AnimationBinderTransformKey(record, kAnimationBinderPosition), counter);
    for (Vector3Curve& record : clip.GetScaleCurves())
        AnimationBinderInsert(map, AnimationBinderTransformKey(record, kAnimationBinderScale), counter);
    for (FloatCurve& record : clip.GetFloatCurves())
        AnimationBinderInsert(map, AnimationBinderFloatKey(record), counter);
}

void AssignStateCurves(CurveBindingMap& map, AnimationClip& clip, const BoundCurves& bound, AnimationState& state)
{
    // Builds the keys with the same helpers as InsertClipCurveBindings, so each finds the slot
    // made for it and reuses the cached hash.
    for (QuaternionCurve& record : clip.GetRotationCurves())
        AnimationBinderAssign(map, AnimationBinderTransformKey(record, kAnimationBinderRotation), &record.curve,
                              record.curve.GetKeyCount(), bound, state);
    for (Vector3Curve& record : clip.GetPositionCurves())
        AnimationBinderAssign(map, AnimationBinderTransformKey(record, kAnimationBinderPosition), &record.curve,
                              record.curve.GetKeyCount(), bound, state);
    for (Vector3Curve& record : clip.GetScaleCurves())
        AnimationBinderAssign(map, AnimationBinderTransformKey(record, kAnimationBinderScale), &record.curve,
                              record.curve.GetKeyCount(), bound, state);
    for (FloatCurve& record : clip.GetFloatCurves())
        AnimationBinderAssign(map, AnimationBinderFloatKey(record), &record.curve, record.curve.GetKeyCount(), bound, state);
}

void SetAnimatedMaterialValue(Material& material, UInt32 targetType, float value)
{
    FastPropertyName name;
    // Reverses the packing of BindMaterial: 0x10000058 gives property 5, component 1 and kind 8.
    // The word is unsigned, so the shift by 28 brings in no sign bits. Other kinds fall to the
    // default and write nothing.
    name.index = int((targetType >> 4) & 0xFFFFFFu);
    const int component = int(targetType >> 28);
    switch (targetType & 0xF)
    {
    case kBindMaterialFloat: material.SetFloat(name, value); break;
    case kBindMaterialColor: material.SetColorComponent(name, component, value); break;
    case kBindMaterialTextureTransformValue6: material.SetTextureTransformValue6(name, value); break;
    case kBindMaterialScaleAndOffset: material.SetTextureScaleOrOffsetComponent(name, component, value); break;
    default: break;
    }
}
