// The walk over a script class and the transfer of each field kind. Sections: helpers;
// the field kinds (values in place, strings, references, native-backed, nested classes);
// the walk; the depth-0 entries.
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include <cstring>
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoDomainAllocationRoot.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvocationUtility.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingTypeKinds.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// ---------------------------------------------------------------- helpers
namespace
{
// The first three bits are tested against a field's flags and the last against a class's flags.
// The two words are separate, so a class bit means something else in a field's word.
enum
{
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldNotSerialized = 0x80,
    kClassSerializable = 0x2000,
};

// Takes ownership of the attribute record: it is freed here on each path that received one, so a
// caller passes the result of a mono_custom_attrs_from_ call straight in and must not touch it
// again. A null record (no attributes) and a null attribute class both give false.
bool HasAttribute(MonoCustomAttrInfo* attributes, MonoClass* attribute)
{
    if (attributes == nullptr)
        return false;
    const bool has = attribute != nullptr && mono_custom_attrs_has_attr(attributes, attribute);
    mono_custom_attrs_free(attributes);
    return has;
}

// Decides whether a field takes part at all. Since the same test runs for reading, writing and
// type trees, a change here changes the stored layout of every script class.
bool FieldIsSelected(const ScriptTransferState& state, MonoClassField* field)
{
    const uint32_t flags = mono_field_get_flags(field);
    if ((flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return false;
    // The low bits hold the access level. Public is 6: bit 0 is clear and the value is not 4, so
    // the field is taken at once. Private is 1 and fails the first test; protected is 4 and fails
    // the second.
    if ((flags & 1) == 0 && (flags & 0xF) != 4)
        return true;
    // A non-public field needs permission from its class or its own SerializeField attribute. The
    // attribute lookup runs only when the class gives no general permission.
    return state.allowPrivate ||
           HasAttribute(mono_custom_attrs_from_field(state.klass, field), state.classes->serializeField);
}

// The field's storage inside the instance; null without instance (type trees of array elements).
char* FieldStorage(MonoObject* instance, MonoClassField* field)
{
    return instance != nullptr ? reinterpret_cast<char*>(instance) + mono_field_get_offset(field) : nullptr;
}

// A value type transferred over its managed storage (a zero stand-in without instance).
template<class T, class TransferFunction>
void TransferInPlace(char* storage, const char* name, const char* typeName, int flags, TransferFunction& transfer)
{
    if (storage == nullptr)
    {
        // The nodes still have to be recorded without an object, so a zeroed local takes the place
        // of the field. Anything read into it is dropped on return.
        T standIn{};
        transfer.TransferWithTypeString(standIn, name, typeName, flags);
        return;
    }
    // The cast converts nothing: T must match the managed field's layout byte for byte and hold no
    // managed references, because a read writes over the object's memory directly.
    transfer.TransferWithTypeString(*reinterpret_cast<T*>(storage), name, typeName, flags);
}

// One byte then alignment (Boolean, Byte and Byte-based enumerations).
template<class TransferFunction>
void TransferByteField(char* storage, const char* name, int flags, TransferFunction& transfer)
{
    TransferInPlace<unsigned char>(storage, name, "UInt8", flags, transfer);
    // The padding belongs to the stored format. Leaving it out on one side would shift every later
    // field of a streamed transfer.
    transfer.Align();
}

// Lets a nested class take part in a transfer as a value with a Transfer member.
struct ScriptClassValue
{
    // Borrowed, not owned: it points at a state on the caller's stack, so the value must not
    // outlive the transfer call it is made for.
    const ScriptTransferState* state;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferScriptFields(*state, transfer); }
};
}

template<>
struct SerializeTraits<ScriptClassValue>
{
    static constexpr bool IsBasicType() { return false; }
    // A class may have no selected field and then stores nothing, so no higher minimum would hold.
    static constexpr int MinimumStoredSize() { return 0; }
    template<class TransferFunction>
    static void Transfer(ScriptClassValue& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// Answers for this class alone. The walk asks again for each base class and each nested class, so
// the permission does not spread from a class to its bases or to its fields' classes.
bool HasSerializePrivateVariables(MonoClass* klass)
{
    return HasAttribute(mono_custom_attrs_from_class(klass), GetCommonScriptingClasses().serializePrivateVariables);
}

bool IsSerializableScriptClass(MonoClass* klass)
{
    if (klass == nullptr || (mono_class_get_flags(klass) & kClassSerializable) == 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    // Core library classes can carry the serializable bit as well, System.Exception for example.
    // They are refused here so that the walk does not descend into the runtime's own types.
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return false;
    // Membership is decided by comparing image pointers with the manager's assemblies. A
    // serializable class from any other assembly is refused, and its field is left out without a
    // message.
    for (int i = 0; i < manager->GetAssemblyImageCount(); ++i)
        if (manager->GetAssemblyImage(i) == image)
            return true;
    return false;
}

// An enum declared over byte gives the U1 kind and a plain C# enum gives I4. The 0 for a missing
// base type matches neither, so TransferValueTypeField reports it as unsupported.
int ScriptEnumBaseKind(MonoClass* enumClass)
{
    MonoType* base = mono_class_enum_basetype(enumClass);
    return base != nullptr ? mono_type_get_type(base) : 0;
}

// A class Enemy gives "PPtr<$Enemy>" and a null class "PPtr<$>". The namespace is not part of the
// name, so equally named classes of two namespaces produce the same type string.
EngineString BuildScriptPPtrTypeName(MonoClass* klass)
{
    EngineString name("PPtr<$");
    if (klass != nullptr)
        name += mono_class_get_name(klass);
    name += '>';
    return name;
}

MonoObject* ScriptReferenceForInstanceID(int instanceID, int transferFlags, MonoClass* klass)
{
    if (instanceID == 0)
        return nullptr;
    MonoObject* object = InstanceIDToScriptingObjectThreaded(instanceID, (transferFlags & kTransferLoadingThread) != 0);
    // A field (or array) of one class never holds an object of another.
    MonoClass* objectClass = object != nullptr ? mono_object_get_class(object) : nullptr;
    // A field declared as Light whose ID now resolves to a Camera is reported and becomes null.
    // Storing the object would break the runtime's assumption that a field holds its declared
    // type. A null klass skips the test, and an ID without an object gives null without a report.
    if (objectClass != nullptr && klass != nullptr && objectClass != klass && !mono_class_is_subclass_of(objectClass, klass, 1))
    {
        ReportReferenceOfWrongClass(instanceID, mono_class_get_name(objectClass), mono_class_get_name(klass));
        return nullptr;
    }
    return object;
}

MonoObject* NewScriptObjectConstructed(MonoClass* klass)
{
    // mono_object_new only allocates zeroed memory, so the constructor has to be run separately to
    // give the fields their initial values. The object is returned whatever the constructor did.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    RunDefaultConstructorLogged(object);
    return object;
}

// ---------------------------------------------------------------- field kinds
namespace
{
template<class TransferFunction>
void TransferStringField(MonoObject* instance, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    // Strings hold no object references, so a remap has nothing to do here.
    if constexpr (IsRemap<TransferFunction>())
        return;
    else
    {
        EngineString text;
        // A streamed read would overwrite the text and a proxy needs only the node, so neither
        // pays for the conversion. Other transfers start from the managed text: a writer needs it,
        // and a read that leaves it untouched puts the same words back below.
        if constexpr (!IsStreamedRead<TransferFunction>() && !IsProxyTransfer<TransferFunction>())
            text = ScriptingStringToCpp(reinterpret_cast<MonoString*>(GetScriptFieldObject(instance, field)));
        transfer.Transfer(text, name, kScriptFieldMetaFlags);
        if constexpr (IsStreamedRead<TransferFunction>())
            if (transfer.GetCachedReader().IsOutOfBounds())
                return;  // a bad stored length: the field keeps its text
        if constexpr (IsReadingTransfer<TransferFunction>())
            SetScriptFieldObject(instance, field, CppStringToScripting(text));
    }
}

template<class TransferFunction>
void TransferReferenceField(MonoObject* instance, MonoClassField* field, const char* name, MonoClass* klass,
                            TransferFunction& transfer)
{
    ScriptPPtr pptr;
    // The reference travels as an instance ID in a local: a writer takes the ID from it, while a
    // read or remap replaces it and the new ID is resolved to an object afterwards.
    pptr.instanceID = GetScriptingObjectInstanceID(GetScriptFieldObject(instance, field));
    const EngineString typeName = BuildScriptPPtrTypeName(klass);
    transfer.TransferWithTypeString(pptr, name, typeName.c_str(), kScriptFieldMetaFlags);
    // Asked at run time because the transfer's type alone does not tell whether IDs are replaced.
    // Without an instance there is no field to store into.
    if (transfer.IsReadingPPtr() && instance != nullptr)
        SetScriptFieldObject(instance, field, ScriptReferenceForInstanceID(pptr.instanceID, transfer.GetFlags(), klass));
}

// AnimationCurve, Gradient, GUIStyle and RectOffset: the native record behind the managed one, made with a new
// managed object when the field is null (in every transfer, so an owner never keeps null).
// Without an owner (type trees of array elements) a stand-in records the same nodes.
template<class Native, class TransferFunction>
void TransferNativeBackedField(MonoObject* instance, MonoClassField* field, const char* name, MonoClass* klass,
                               const char* typeName, TransferFunction& transfer)
{
    MonoObject* value = GetScriptFieldObject(instance, field);
    if (value == nullptr && instance != nullptr)
    {
        value = NewScriptObjectConstructed(klass);
        SetScriptFieldObject(instance, field, value);
    }
    // This stands after the creation above, so a remap too fills a null field. GUIStyle goes on
    // because it can hold references that need remapping.
    if constexpr (IsRemap<TransferFunction>() && !std::is_same<Native, GUIStyle>::value)
        return;  // a curve, gradient or rect offset holds no references
    else
    {
        Native* native = value != nullptr ? static_cast<Native*>(ScriptingObjectNativePtr(value)) : nullptr;
        if (native != nullptr)
        {
            transfer.TransferWithTypeString(*native, name, typeName, kScriptFieldMetaFlags);
            return;
        }
        // Also reached when a managed object has no native record. The transfer must still take
        // place, or a streamed read would leave these bytes for the next field.
        Native standIn;
        transfer.TransferWithTypeString(standIn, name, typeName, kScriptFieldMetaFlags);
    }
}

// A nested serializable class: its own walk one level deeper, framed as a node of the
// class's name (the streamed transfers have no framing).
template<class TransferFunction>
void TransferNestedClassField(const ScriptTransferState& state, MonoClassField* field, const char* name,
                              MonoClass* klass, TransferFunction& transfer)
{
    if (!IsSerializableScriptClass(klass))
        return;
    ScriptTransferState child;
    child.instance = GetScriptFieldObject(state.instance, field);
    // A null field is filled with a constructed object even when writing, so null is stored as the
    // class's default values. Without an owner the child stays null and the walk only describes
    // the fields.
    if (child.instance == nullptr && state.instance != nullptr)
    {
        child.instance = NewScriptObjectConstructed(klass);
        SetScriptFieldObject(state.instance, field, child.instance);
    }
    child.klass = klass;
    child.allowPrivate = HasSerializePrivateVariables(klass);
    child.classes = state.classes;
    // Only nesting through fields raises the depth; the step to a base class keeps it. The limit
    // in TransferScriptFields stops cycles such as A holding B holding A, which would otherwise
    // create objects without end.
    child.depth = state.depth + 1;
    ScriptClassValue value{ &child };
    const char* className = mono_class_get_name(klass);
    if constexpr (IsSafeRead<TransferFunction>())
    {
        // A stored node of another type is left unread: the reader's converters take
        // native records and cannot fill a script class.
        ConversionFunction* converter = nullptr;
        const int result = transfer.BeginTransfer(name, className, &converter);
        // Zero means no node was opened, so EndTransfer must not follow and the object keeps its
        // values. Every other result needs the EndTransfer below, even when the fields are not
        // walked.
        if (result == 0)
            return;
        if (result > 0)
            TransferScriptFields(child, transfer);
        transfer.EndTransfer();
    }
    else
        transfer.TransferWithTypeString(value, name, className, kScriptFieldMetaFlags);
}

// Value types (kind 17) by class; false when the field is left out.
template<class TransferFunction>
void TransferValueTypeField(const ScriptTransferState& state, MonoClassField* field, const char* name, MonoClass* klass,
                            TransferFunction& transfer)
{
    const CommonScriptingClasses& c = *state.classes;
    char* storage = FieldStorage(state.instance, field);
    const int flags = kScriptFieldMetaFlags;
    if (klass == c.vector3)
        TransferInPlace<Vector3f>(storage, name, "Vector3f", flags, transfer);
    else if (klass == c.vector2)
        TransferInPlace<Vector2f>(storage, name, "Vector2f", flags, transfer);
    else if (klass == c.vector4)
        TransferInPlace<Vector4f>(storage, name, "Vector4f", flags, transfer);
    else if (klass == c.rect)
        TransferInPlace<Rectf>(storage, name, "Rectf", flags, transfer);
    else if (klass == c.quaternion)
        TransferInPlace<Quaternionf>(storage, name, "Quaternionf", flags, transfer);
    else if (klass == c.matrix4x4)
        TransferInPlace<Matrix4x4f>(storage, name, "Matrix4x4f", flags, transfer);
    else if (klass == c.bounds)
        TransferInPlace<AABB>(storage, name, "AABB", flags, transfer);
    else if (klass == c.color)
        TransferInPlace<ColorRGBAf>(storage, name, "ColorRGBA", flags, transfer);
    else if (klass == c.color32)
        TransferInPlace<PackedColor32>(storage, name, "ColorRGBA", flags, transfer);
    else if (klass == c.layerMask)
        TransferInPlace<BitField>(storage, name, "BitField", flags, transfer);
    else if (mono_class_is_enum(klass))
    {
        // An enum is stored as its base type, and only byte and int are handled. An enum over
        // short adds no node and logs an error, while a struct missing from this chain is left out
        // silently.
        const int base = ScriptEnumBaseKind(klass);
        if (base == kScriptingTypeU1)
            TransferByteField(storage, name, flags, transfer);
        else if (base == kScriptingTypeI4)
            TransferInPlace<ScriptInt>(storage, name, "int", flags, transfer);
        else
            DebugStringToFile(Format("Unsupported enum type: %s", name), 0, "Runtime/Mono/MonoBehaviourSerialization", 564,
                              kError);
    }
}

// Invokes VornaEngine.GUIStyle's "Apply" on the instance (exceptions logged; nothing when
// the engine assembly has no such method).
void ApplyGUIStyleAfterRead(MonoObject* instance)
{
    ScriptingInvocation invocation("VornaEngine", "GUIStyle", "Apply");
    invocation.object = instance;
    if (invocation.Check())
        invocation.Invoke();
}
}

// ---------------------------------------------------------------- the walk
template<class TransferFunction>
void TransferScriptFields(const ScriptTransferState& state, TransferFunction& transfer)
{
    const CommonScriptingClasses& c = *state.classes;
    MonoClass* parent = mono_class_get_parent(state.klass);
    // Base fields come first: with Boss deriving from Enemy, Enemy's fields precede those of Boss.
    // Streamed data has no names to match by, so this order is part of the format. The recursion
    // stops below the engine's two script base classes, or where there is no parent.
    if (parent != nullptr && parent != c.monoBehaviour && parent != c.scriptableObject)
    {
        ScriptTransferState base = state;
        base.klass = parent;
        base.allowPrivate = HasSerializePrivateVariables(parent);
        TransferScriptFields(base, transfer);
    }

    void* iterator = nullptr;
    // The iterator yields only the fields this class declares itself, in the runtime's order,
    // which is why the bases need their own walk.
    while (MonoClassField* field = mono_class_get_fields(state.klass, &iterator))
    {
        if (!FieldIsSelected(state, field))
            continue;
        MonoType* type = mono_field_get_type(field);
        const int kind = mono_type_get_type(type);
        const char* name = mono_field_get_name(field);
        char* storage = FieldStorage(state.instance, field);
        switch (kind)
        {
        // Stored as UInt8 just like a byte; only the extra meta flag tells the two apart.
        case kScriptingTypeBoolean:
            TransferByteField(storage, name, kScriptFieldMetaFlags | kScriptBoolFieldFlag, transfer);
            break;
        case kScriptingTypeU1:
            TransferByteField(storage, name, kScriptFieldMetaFlags, transfer);
            break;
        case kScriptingTypeI4:
            TransferInPlace<ScriptInt>(storage, name, "int", kScriptFieldMetaFlags, transfer);
            break;
        case kScriptingTypeR4:
            TransferInPlace<float>(storage, name, "float", kScriptFieldMetaFlags, transfer);
            break;
        case kScriptingTypeR8:
            TransferInPlace<double>(storage, name, "double", kScriptFieldMetaFlags, transfer);
            break;
        case kScriptingTypeString:
            TransferStringField(state.instance, field, name, transfer);
            break;
        case kScriptingTypeValueType:
            TransferValueTypeField(state, field, name, mono_type_get_class(type), transfer);
            break;
        case kScriptingTypeClass:
        {
            MonoClass* klass = mono_type_get_class(type);
            if (c.multicastDelegate != nullptr && mono_class_is_subclass_of(klass, c.multicastDelegate, false))
                break;
            // The order of these tests matters. Engine object classes become references before
            // anything could walk them as nested data. A field of the class being walked is
            // skipped, since a Node with a Node field would be filled level after level. Beyond
            // the depth limit the return ends this class's walk, so its remaining fields are left
            // out as well.
            if (ClassIDOfScriptingClass(klass) >= 0)
                TransferReferenceField(state.instance, field, name, klass, transfer);
            else if (klass == c.rectOffset)
                TransferNativeBackedField<RectOffset>(state.instance, field, name, klass, "RectOffset", transfer);
            else if (klass == c.animationCurve)
                TransferNativeBackedField<AnimationCurve>(state.instance, field, name, klass, "AnimationCurve", transfer);
            else if (klass == c.gradient)
                TransferNativeBackedField<GradientNEW>(state.instance, field, name, klass, "GradientNEW", transfer);
            else if (klass == c.guiStyle)
                TransferNativeBackedField<GUIStyle>(state.instance, field, name, klass, "GUIStyle", transfer);
            else if (klass == state.klass)
                break;
            else if (state.depth > kScriptMaxNestingDepth)
                return;
            else
                TransferNestedClassField(state, field, name, klass, transfer);
            break;
        }
        case kScriptingTypeGenericInst:
        case kScriptingTypeSZArray:
            TransferScriptArray(state.instance, field, name, state, transfer, type, kind, kScriptFieldMetaFlags);
            break;
        // Kinds without a case, such as long, short or char, add no node and log nothing.
        default:
            break;
        }
    }

    // A style read or remapped as a class of its own applies what it took in.
    if (state.klass == c.guiStyle && state.instance != nullptr)
    {
        bool apply = IsReadingTransfer<TransferFunction>();
        // A remap may only visit the IDs, which its type does not show, so it is asked whether it
        // replaces them.
        if constexpr (IsRemap<TransferFunction>())
            apply = transfer.IsReadingPPtr();
        if (apply)
            ApplyGUIStyleAfterRead(state.instance);
    }
}

#define INSTANTIATE_FIELDS(T) template void TransferScriptFields<T>(const ScriptTransferState&, T&);
// The template's body is visible only here, so each transfer type used elsewhere must be in this
// list, or its callers fail to link.
INSTANTIATE_SCRIPT_TRANSFER(INSTANTIATE_FIELDS)
#undef INSTANTIATE_FIELDS

// ---------------------------------------------------------------- depth-0 entries
namespace
{
template<class TransferFunction>
void TransferScriptDataImpl(TransferFunction& transfer, MonoObject* instance, MonoClass* klass)
{
    if (klass == nullptr)
        return;
    // The native copies the transfer makes (strings, arrays) belong to the runtime's root,
    // on the main and on the loading thread alike.
    MonoDomainAllocationRootScope chargeToMonoDomain;
    ScriptTransferState state;
    state.instance = instance;
    state.klass = klass;
    state.allowPrivate = HasSerializePrivateVariables(klass);
    state.classes = &GetCommonScriptingClasses();
    state.depth = 0;
    TransferScriptFields(state, transfer);
}
}

#define DEFINE_SCRIPT_DATA(T) \
    void TransferScriptData(T& transfer, MonoObject* instance, MonoClass* klass) { TransferScriptDataImpl(transfer, instance, klass); }
// Turns the template into one plain overload for each listed transfer type, so callers need only
// the declarations.
INSTANTIATE_SCRIPT_TRANSFER(DEFINE_SCRIPT_DATA)
#undef DEFINE_SCRIPT_DATA
