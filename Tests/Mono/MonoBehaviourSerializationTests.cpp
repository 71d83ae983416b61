// Script-field serialization over the test scripts of FieldScripts.cs: which fields are
// selected, the bytes and type-tree nodes of each kind, strings and references, arrays and
// lists, the behaviour's own transfer and round trips through every reader.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Misc/TypeTreeByteSwap.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef std::vector<std::string> Names;
typedef std::vector<unsigned char> Bytes;

// The behaviour's own bytes: PPtr (8), enabled (1 + 3), script PPtr (8), its empty name's length (4).
size_t NativeBytes(MonoBehaviour&)
{
    // 8 + 4 + 8 + 4 = 24 holds only while the name is empty. A named behaviour would add its
    // characters, and the tests that slice or damage data from this offset on would then hit the
    // wrong bytes.
    return 24;
}

// A test makes a behaviour from a named script class, changes its managed instance through Get,
// Set and Call, and runs it through the transfers of the test support: writing, streamed reading,
// safe reading along a stored type tree, and tree building. Results are compared as raw bytes, as
// tree nodes or as field values of the instance.
class ScriptFieldTest : public testing::Test
{
protected:
    ScriptWorld world;

    // Each call makes a new game object and a new behaviour, so a reader made from the same class
    // name shares no instance with the source. The behaviour's managed instance may still be null,
    // as for a class name that does not exist.
    MonoBehaviour* Make(const char* className)
    {
        Vorna::GameObject* go = world.MakeGameObject(className);
        MonoBehaviour* behaviour = world.AddBehaviour(*go, Script(className));
        EXPECT_NE(behaviour, nullptr);
        return behaviour;
    }
    // Keeps one MonoScript for each class name. Two behaviours of one class therefore share their
    // script, and a test may compare GetScript() with Script(name) after a read.
    MonoScript* Script(const char* className)
    {
        for (auto& entry : m_Scripts)
            if (entry.first == className)
                return entry.second;
        MonoScript* script = world.MakeScript(className);
        m_Scripts.emplace_back(className, script);
        return script;
    }

    // The search starts at the object's own class and goes up through the parents, so the most
    // derived field of that name is the one returned. A name that is found nowhere records a test
    // failure.
    static MonoClassField* Field(MonoObject* object, const char* name)
    {
        for (MonoClass* klass = mono_object_get_class(object); klass != nullptr; klass = mono_class_get_parent(klass))
            if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
                return field;
        ADD_FAILURE() << "no field " << name;
        return nullptr;
    }
    // The runtime copies the field's raw bytes into the value, so T must have the field's size: a
    // Color32 is fetched as uint32_t, a bool as unsigned char and a reference as a pointer.
    template<class T>
    static T Get(MonoObject* object, const char* name)
    {
        T value{};
        mono_field_get_value(object, Field(object, name), &value);
        return value;
    }
    // T is spelled out by the callers for null references. Deduced from nullptr it would be
    // std::nullptr_t, which is no pointer type for is_pointer, and the field would be given the
    // address of the local value.
    template<class T>
    static void Set(MonoObject* object, const char* name, T value)
    {
        // The runtime takes a reference itself, and a value type by its address.
        if constexpr (std::is_pointer<T>::value)
            mono_field_set_value(object, Field(object, name), value);
        else
            mono_field_set_value(object, Field(object, name), &value);
    }
    // The overloads that take a behaviour work on its managed instance, which must exist; tests
    // with a missing script class check GetInstance() instead.
    template<class T>
    static T Get(MonoBehaviour& b, const char* name) { return Get<T>(b.GetInstance(), name); }
    template<class T>
    static void Set(MonoBehaviour& b, const char* name, T value) { Set<T>(b.GetInstance(), name, value); }
    static std::string GetText(MonoObject* object, const char* name)
    {
        MonoString* s = Get<MonoString*>(object, name);
        // Null becomes the text "<null>", so an expectation of "" fails for a null string and the
        // two cases stay apart.
        return s == nullptr ? std::string("<null>") : std::string(ScriptingStringToCpp(s).c_str());
    }
    // The method is found by its name and argument count. As mono_runtime_invoke wants it, an
    // argument of a value type is passed by its address and a reference as the object itself, so
    // an int goes in as &five and a wrapper without the ampersand.
    static MonoObject* Call(MonoObject* object, const char* method, std::vector<void*> args = {})
    {
        MonoMethod* m = mono_class_get_method_from_name(mono_object_get_class(object), method, int(args.size()));
        EXPECT_NE(m, nullptr) << method;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(m, object, args.empty() ? nullptr : args.data(), &exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }
    static size_t ArrayLength(MonoObject* array)
    {
        // A null array gives the largest size_t, not 0, so it cannot be taken for an empty one
        // when a test expects a length of 0.
        return array != nullptr ? GetScriptingArrayLength(reinterpret_cast<MonoArray*>(array)) : size_t(-1);
    }
    // The index must be below the array's length and T must match the element size: references are
    // fetched as MonoObject* or MonoString*.
    template<class T>
    static T Element(MonoObject* array, size_t i) { return GetScriptingArrayData<T>(reinterpret_cast<MonoArray*>(array))[i]; }

    // The names of the root's children (the fields in transfer order).
    static Names FieldNames(MonoBehaviour& b)
    {
        // Building the tree is itself a transfer over the live instance and can change it: a null
        // curve or gradient field, for example, holds a new object afterwards.
        TypeTree tree;
        BuildObjectTree(b, tree);
        Names names;
        for (const TypeTree& child : tree.m_Children)
            names.push_back(child.m_Name.c_str());
        return names;
    }
    static Names ChildNames(const TypeTree& node)
    {
        Names names;
        for (const TypeTree& child : node.m_Children)
            names.push_back(child.m_Name.c_str());
        return names;
    }
    // The written bytes after the behaviour's own fields.
    static Bytes ScriptBytes(MonoBehaviour& b)
    {
        const ByteArray data = WriteObject(b);
        EXPECT_GE(data.size(), NativeBytes(b));
        return Bytes(data.begin() + NativeBytes(b), data.end());
    }

    // A filled "ValueKinds" behaviour whose references point at `referenced`, its stored
    // bytes in both byte orders and its layout; consumed: the bytes the swap walked.
    struct StoredValueKinds
    {
        MonoBehaviour* source = nullptr;
        Vorna::GameObject* referenced = nullptr;
        ByteArray data, swapped;
        TypeTree tree;
        size_t consumed = 0;
    };
    // Fill runs before the object is written, so the data and the tree describe the same filled
    // instance. The swapped bytes are made by walking the data along the tree; callers assert that
    // consumed equals data.size(), because a smaller or larger count would mean that the tree and
    // the writer disagree about the layout.
    StoredValueKinds StoreValueKinds()
    {
        StoredValueKinds stored;
        stored.source = Make("ValueKinds");
        stored.referenced = world.MakeGameObject("Referenced");
        Call(stored.source->GetInstance(), "Fill", { ObjectToScriptingObjectImpl2(stored.referenced), nullptr });
        stored.data = WriteObject(*stored.source);
        BuildObjectTree(*stored.source, stored.tree);
        stored.swapped = SwapAlongTypeTree(stored.tree, stored.data, &stored.consumed);
        return stored;
    }

private:
    std::vector<std::pair<std::string, MonoScript*> > m_Scripts;
};

// Looks only at the direct children of the node it is given; for a field inside a style the
// style's own node has to be passed. The stored bytes are not touched, so the caller must see to
// it that they still fit the shortened tree. Erasing invalidates the iterator, hence the return
// straight after it.
void RemoveField(TypeTree& tree, const char* name)
{
    for (auto it = tree.m_Children.begin(); it != tree.m_Children.end(); ++it)
        if (it->m_Name == name)
        {
            tree.m_Children.erase(it);
            return;
        }
    ADD_FAILURE() << "no node " << name;
}

// The order counts: the names are compared as a sequence with the children of the tree's root, and
// the script's fields follow these four.
const Names kNativeFields = { "m_GameObject", "m_Enabled", "m_Script", "m_Name" };
Names WithNative(Names fields)
{
    Names names = kNativeFields;
    names.insert(names.end(), fields.begin(), fields.end());
    return names;
}

// ---------------------------------------------------------------- selection

TEST_F(ScriptFieldTest, FieldsAreSelectedByAccessAttributesAndKind)
{
    struct Case { const char* script; Names fields; };
    const Case cases[] = {
        { "FieldSelection", { "publicInt", "privateSerialized", "selfNested", "last" } },
        { "PrivateVariables", { "hidden", "family" } },
        { "DerivedFields", { "baseValue", "derivedValue" } },
        { "NotSerializableField", { "after" } },
        { "NoFields", {} },
        { "LeftOutArrays", { "last" } },
    };
    for (const Case& c : cases)
    {
        // Making and walking some of these classes logs messages, such as the unsupported
        // enumeration array in "LeftOutArrays"; the capture takes them, and this test looks only
        // at the names.
        LogCapture log;
        MonoBehaviour* b = Make(c.script);
        EXPECT_EQ(FieldNames(*b), WithNative(c.fields)) << c.script;
    }
    // A nested class leaves out its field of its own class.
    TypeTree tree;
    BuildObjectTree(*Make("FieldSelection"), tree);
    EXPECT_EQ(ChildNames(FindField(tree, "selfNested")), (Names{ "value" }));
}

TEST_F(ScriptFieldTest, EnumerationsOfOtherBaseTypesAreReportedAndSkipped)
{
    LogCapture log;
    MonoBehaviour* b = Make("FieldSelection");
    // Making the behaviour may already have logged the same message, so the log is emptied to tie
    // the expectation to the write that follows.
    log.Clear();
    WriteObject(*b);
    EXPECT_TRUE(log.Contains("Unsupported enum type: longEnum"));
    // The place printed with the message is part of the expected text. A single enumeration field
    // and an array of enumerations report from two different places, so the two checks differ in
    // both name and number.
    EXPECT_TRUE(log.Contains("(Filename: Runtime/Mono/MonoBehaviourSerialization Line: 564)")) << log.Text();
    MonoBehaviour* arrays = Make("LeftOutArrays");
    log.Clear();
    WriteObject(*arrays);
    EXPECT_TRUE(log.Contains("Unsupported enum type: shortEnums"));
    EXPECT_TRUE(log.Contains("(Filename: Runtime/Mono/MonoBehaviourSerialization_Array Line: 535)")) << log.Text();
}

TEST_F(ScriptFieldTest, NestingEndsTheWalkOfTheClassBeyondTheEighthLevel)
{
    MonoBehaviour* b = Make("DeepNesting");
    TypeTree tree;
    BuildObjectTree(*b, tree);
    std::string path = "next";
    // The path starts with one "next" and the loop adds seven more, which leads eight levels down
    // to the node of type "Level8".
    for (int level = 2; level <= 8; ++level)
        path += ".next";
    const TypeTree* level8 = FindNodeByFieldPath(tree, path.c_str());
    ASSERT_NE(level8, nullptr);
    EXPECT_EQ(level8->m_Type, "Level8");
    // On the eighth level the walk gives up the class when it comes to a nested object one level
    // deeper, so just the field that stands before it has a node.
    EXPECT_EQ(ChildNames(*level8), (Names{ "before" }));
    // "tail" belongs to the outermost class. Finding it shows that the limit ends the walk of the
    // deepest class alone and the levels above carry on with their remaining fields.
    EXPECT_NE(FindNodeByFieldPath(tree, "tail"), nullptr);
    // The level-8 object is made and filled by the walk; its constructor ran.
    MonoObject* o = b->GetInstance();
    for (int level = 1; level <= 8; ++level)
    {
        o = Get<MonoObject*>(o, "next");
        ASSERT_NE(o, nullptr) << level;
    }
    EXPECT_EQ(Get<int>(o, "before"), 8);
}

// ---------------------------------------------------------------- bytes and nodes

TEST_F(ScriptFieldTest, KindsWriteTheirBytes)
{
    MonoBehaviour* boolField = Make("BoolField");
    // The value takes one byte and is followed by three zeros, which bring the stream back to a
    // multiple of four.
    EXPECT_EQ(ScriptBytes(*boolField), (Bytes{ 1, 0, 0, 0 }));

    MonoBehaviour* color = Make("Color32Field");
    const uint32_t rgba = 0x04030201u;  // bytes 1, 2, 3, 4 in memory
    Set<uint32_t>(*color, "value", rgba);
    EXPECT_EQ(ScriptBytes(*color), (Bytes{ 1, 2, 3, 4 }));

    // A four-byte count of 3 comes first, then the elements 7, 8 and 9 with four bytes each, low
    // byte first.
    EXPECT_EQ(ScriptBytes(*Make("IntArrayField")), (Bytes{ 3, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0 }));
    // Padding follows the whole array and not each element: the count 3 is followed by the bytes
    // 1, 0, 1 and a single zero, 8 bytes in all.
    EXPECT_EQ(ScriptBytes(*Make("BoolArrayField")), (Bytes{ 3, 0, 0, 0, 1, 0, 1, 0 }));

    // Storage is column by column (index row + 4 * column); the stream is row by row.
    MonoBehaviour* matrix = Make("MatrixField");
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    mono_field_set_value(matrix->GetInstance(), Field(matrix->GetInstance(), "value"), m);
    const Bytes bytes = ScriptBytes(*matrix);
    ASSERT_EQ(bytes.size(), 64u);
    float written[16];
    std::memcpy(written, bytes.data(), 64);
    // For row 1 and column 2 the stream position is 1 * 4 + 2 = 6, and the value there must come
    // from storage index 1 + 4 * 2 = 9. A plain copy of the storage would have 6 in that place.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(written[row * 4 + column], float(row + 4 * column)) << row << column;
}

TEST_F(ScriptFieldTest, NodesCarryTheFieldNamesTypesAndFlags)
{
    TypeTree tree;
    BuildObjectTree(*Make("BoolField"), tree);
    const TypeTree& flag = FindField(tree, "value");
    EXPECT_EQ(flag.m_Type, "UInt8");
    EXPECT_EQ(flag.m_ByteSize, 1);
    // The alignment bit is masked out here and tested on its own in the next check, so the
    // remaining flags can be compared exactly.
    EXPECT_EQ(flag.m_MetaFlag & ~kMetaAlignAfter, 0x900);
    EXPECT_NE(flag.m_MetaFlag & kMetaAlignAfter, 0);

    TypeTree kinds;
    BuildObjectTree(*Make("ValueKinds"), kinds);
    struct Case { const char* path; const char* type; int byteSize; };
    // A byte size of -1 stands for nodes whose stored length depends on their content: strings,
    // and classes such as Item that hold one. Fixed kinds give the sum of their parts, for example
    // 16 for the four ints of a RectOffset.
    const Case cases[] = {
        { "octet", "UInt8", 1 }, { "integer", "int", 4 }, { "single", "float", 4 }, { "real", "double", 8 },
        { "text", "string", -1 }, { "v3", "Vector3f", 12 }, { "rect", "Rectf", 16 }, { "matrix", "Matrix4x4f", 64 },
        { "matrix.e01", "float", 4 }, { "bounds.m_Extent", "Vector3f", 12 }, { "color", "ColorRGBA", 16 },
        { "color32.rgba", "UInt32", 4 }, { "mask.m_Bits", "UInt32", 4 }, { "byteEnum", "UInt8", 1 },
        { "intEnum", "int", 4 }, { "offset.m_Bottom", "int", 4 }, { "target", "PPtr<$GameObject>", 8 },
        { "texture.m_PathID", "SInt32", 4 }, { "ints.Array.data", "int", 4 }, { "flags.Array.data", "UInt8", 1 },
        { "texts.Array.data", "string", -1 }, { "targets.Array.data", "PPtr<$GameObject>", 8 },
        { "intList.Array.data", "int", 4 }, { "items.Array.data", "Generic Mono", -1 },
        { "items.Array.data.label", "string", -1 }, { "nested", "Item", -1 }, { "offsets.Array.data", "RectOffset", 16 },
    };
    for (const Case& c : cases)
    {
        const TypeTree& node = FindField(kinds, c.path);
        EXPECT_EQ(node.m_Type, c.type) << c.path;
        EXPECT_EQ(node.m_ByteSize, c.byteSize) << c.path;
    }
    EXPECT_EQ(FindField(kinds, "color32").m_Version, 2);
    EXPECT_EQ(FindField(kinds, "mask").m_Version, 2);
    EXPECT_EQ(FindField(kinds, "ints").m_Type, "vector");
    // An array of script objects carries the element class on the field's own node, while its
    // elements are called "Generic Mono"; an array of ints has the type "vector" there. Stored
    // data is matched by these names, so they have to stay as they are.
    EXPECT_EQ(FindField(kinds, "items").m_Type, "Item");
    EXPECT_EQ(FindField(kinds, "flags").m_MetaFlag & 0x900, 0x900);
    // A plain int field has 0x800 and nothing else, whereas the byte-sized field above also has
    // 0x100 and the alignment bit.
    EXPECT_EQ(FindField(kinds, "integer").m_MetaFlag, 0x800);
}

// Color32 keeps its bytes from native and byte-swapped data; a version-1 bit field is upgraded.
TEST_F(ScriptFieldTest, PackedColoursAndBitFieldsReadBack)
{
    MonoBehaviour* source = Make("Color32Field");
    Set<uint32_t>(*source, "value", 0x04030201u);
    const ByteArray data = WriteObject(*source);
    TypeTree tree;
    BuildObjectTree(*source, tree);
    size_t consumed = 0;
    const ByteArray swapped = SwapAlongTypeTree(tree, data, &consumed);
    // If the swap stopped short of the end or ran past it, the swapped copy would not be a fair
    // input for the readers below, so the test stops here.
    ASSERT_EQ(consumed, data.size());

    // Both byte orders go through the streamed reader and the safe reader, each time into a new
    // behaviour. The four bytes are one UInt32 in the tree and are therefore reversed in the
    // swapped data; the reader has to turn them back for the value to match.
    for (int bigEndian = 0; bigEndian < 2; ++bigEndian)
    {
        MonoBehaviour* target = Make("Color32Field");
        EXPECT_EQ(ReadObject(*target, bigEndian ? swapped : data, bigEndian != 0), data.size());
        EXPECT_EQ(Get<uint32_t>(*target, "value"), 0x04030201u) << bigEndian;
        MonoBehaviour* safe = Make("Color32Field");
        SafeReadObject(*safe, tree, bigEndian ? swapped : data, bigEndian != 0);
        EXPECT_EQ(Get<uint32_t>(*safe, "value"), 0x04030201u) << bigEndian;
    }

    MonoBehaviour* mask = Make("LayerMaskField");
    Set<uint32_t>(*mask, "value", 0x20u);
    TypeTree stored;
    BuildObjectTree(*mask, stored);
    // Only the version in the stored tree is lowered. The bytes are still those of the present
    // writer, so the changed result comes from the version alone.
    FindField(stored, "value").m_Version = 1;
    const ByteArray maskData = WriteObject(*mask);
    MonoBehaviour* upgraded = Make("LayerMaskField");
    SafeReadObject(*upgraded, stored, maskData);
    // The upgrade leaves the low 16 bits as they were and sets the upper 16: 0x00000020 becomes
    // 0xFFFF0020.
    EXPECT_EQ(Get<uint32_t>(*upgraded, "value"), 0xFFFF0020u);
}

// ---------------------------------------------------------------- strings and references

TEST_F(ScriptFieldTest, NullStringsAreWrittenEmptyAndBecomeEmptyOnASafeRead)
{
    MonoBehaviour* b = Make("StringField");
    // Four zero bytes are the length of the null string and four more the count of the null array,
    // so null and empty look the same in the stream.
    EXPECT_EQ(ScriptBytes(*b), (Bytes{ 0, 0, 0, 0, 0, 0, 0, 0 }));

    // Stored data without either field: the string and the array are no longer null.
    MonoBehaviour* reader = Make("StringField");
    // Both fields are set to null by hand, so that the empty string and the empty array found
    // afterwards must have been put there by the safe read.
    Set<MonoObject*>(*reader, "text", nullptr);
    Set<MonoObject*>(*reader, "texts", nullptr);
    TypeTree stored;
    BuildObjectTree(*b, stored);
    // The bytes of the two fields stay in the data. They are the last eight, and the safe reader
    // goes by the tree, so it has no node that leads it to them.
    RemoveField(stored, "text");
    RemoveField(stored, "texts");
    const ByteArray data = WriteObject(*b);
    SafeReadObject(*reader, stored, data);
    EXPECT_EQ(GetText(reader->GetInstance(), "text"), "");
    EXPECT_EQ(ArrayLength(Get<MonoObject*>(*reader, "texts")), 0u);

    // An existing array stays when the stored data lacks it.
    MonoArray* texts = StringVectorToScriptingArray(std::vector<EngineString>{ "p", "q" }.data(), 2);
    Set<MonoObject*>(*reader, "texts", reinterpret_cast<MonoObject*>(texts));
    SafeReadObject(*reader, stored, data);
    // The array object itself is compared, not its content: the reader must leave the reference in
    // the field and not replace it with an equal copy.
    EXPECT_EQ(Get<MonoObject*>(*reader, "texts"), reinterpret_cast<MonoObject*>(texts));
}

TEST_F(ScriptFieldTest, ReferencesWriteTheirInstanceIDsAndAcceptRelatedStoredTypes)
{
    MonoBehaviour* b = Make("ReferenceField");
    // Two null references, "target" and "texture", give 16 zero bytes: a file ID and a path ID of
    // four bytes for each.
    EXPECT_EQ(ScriptBytes(*b), Bytes(16, 0));

    Vorna::GameObject* target = world.MakeGameObject("Target");
    const int id = target->GetInstanceID();
    Set<MonoObject*>(*b, "target", ObjectToScriptingObjectImpl2(target));
    // The object is destroyed while the field still holds its wrapper. The writer has to take the
    // ID from the wrapper, so a reference to an object that is gone keeps its instance ID in the
    // stream.
    DestroyObjectImmediate(target);
    const Bytes bytes = ScriptBytes(*b);
    ASSERT_EQ(bytes.size(), 16u);
    int written[2];
    // Only "target", the first of the two references, is copied out. The instance ID stands in the
    // place of the file ID and the path ID is 0.
    std::memcpy(written, bytes.data(), 8);
    EXPECT_EQ(written[0], id);
    EXPECT_EQ(written[1], 0);

    // "PPtr<$GameObject>" reads data stored as "PPtr<GameObject>"; "PPtr<$Texture2D>" as "PPtr<Texture>".
    Vorna::GameObject* live = world.MakeGameObject("Live");
    Object* texture = Object::Produce(CLASS_Texture2D);
    ASSERT_NE(texture, nullptr);
    // The texture is produced directly and not through the world's helpers, so its ID has to be
    // put on the world's object list by hand.
    world.objects.push_back(texture->GetInstanceID());
    MonoObject* textureWrapper = ObjectToScriptingObjectImpl2(texture);
    ASSERT_NE(textureWrapper, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(textureWrapper)), "Texture2D");
    MonoBehaviour* source = Make("ReferenceField");
    Set<MonoObject*>(*source, "target", ObjectToScriptingObjectImpl2(live));
    Set<MonoObject*>(*source, "texture", textureWrapper);
    TypeTree stored;
    BuildObjectTree(*source, stored);
    // The data stays as it was written and only the type names in the tree change, so the read
    // succeeds only if the reader accepts a related type name in place of its own.
    FindField(stored, "target").m_Type = "PPtr<GameObject>";
    FindField(stored, "texture").m_Type = "PPtr<Texture>";
    MonoBehaviour* reader = Make("ReferenceField");
    SafeReadObject(*reader, stored, WriteObject(*source));
    EXPECT_EQ(GetScriptingObjectInstanceID(Get<MonoObject*>(*reader, "target")), live->GetInstanceID());
    // The reader must give back the wrapper that already exists for the texture. Comparing the
    // pointers would fail if it made a second one for the same object.
    EXPECT_EQ(Get<MonoObject*>(*reader, "texture"), textureWrapper);
}

// Stored references that name an object of another class than the field's (a texture in a game
// object field, a game object in a texture field) read as null, each with the error once.
TEST_F(ScriptFieldTest, AReferenceToAnotherClassReadsAsNullWithTheError)
{
    LogCapture log;
    Vorna::GameObject* live = world.MakeGameObject("Live");
    Object* texture = Object::Produce(CLASS_Texture2D);
    ASSERT_NE(texture, nullptr);
    world.objects.push_back(texture->GetInstanceID());
    MonoBehaviour* source = Make("ReferenceField");
    // The stored data is as damaged or hostile data may be: each field names the other's object.
    Set<MonoObject*>(*source, "target", ObjectToScriptingObjectImpl2(texture));
    // The runtime stores a reference into a field without checking its class, which is how the two
    // objects can be crossed here and end up in the stored data.
    Set<MonoObject*>(*source, "texture", ObjectToScriptingObjectImpl2(live));
    const ByteArray data = WriteObject(*source);
    // The same data is read twice into new behaviours. Both reads must leave null in the fields,
    // while the counts below allow each message one line in total, so the second read has to stay
    // silent.
    for (int pass = 0; pass < 2; ++pass)
    {
        MonoBehaviour* reader = Make("ReferenceField");
        ReadObject(*reader, data);
        EXPECT_EQ(Get<MonoObject*>(*reader, "target"), nullptr) << pass;
        EXPECT_EQ(Get<MonoObject*>(*reader, "texture"), nullptr) << pass;
    }
    const std::string toGameObject = "A reference to a GameObject is expected, but the referenced object (instance ID " +
                                     std::to_string(texture->GetInstanceID()) + ") is a Texture2D;";
    const std::string toTexture = "A reference to a Texture2D is expected, but the referenced object (instance ID " +
                                  std::to_string(live->GetInstanceID()) + ") is a GameObject;";
    EXPECT_EQ(log.CountLines(toGameObject.c_str()), 1) << log.Text();
    EXPECT_EQ(log.CountLines(toTexture.c_str()), 1) << log.Text();
}

TEST_F(ScriptFieldTest, LongClassNamesBuildTheSameReferenceTypeForBothTransfers)
{
    MonoBehaviour* b = Make("LongNamedReference");
    TypeTree tree;
    BuildObjectTree(*b, tree);
    const TypeTree& node = FindField(tree, "reference");
    // The prefix "PPtr<$" has 6 characters, the class name 200 and the closing bracket 1, which
    // gives 207. A shorter result would mean that the name was cut off.
    ASSERT_EQ(node.m_Type.size(), 6u + 200u + 1u);
    EXPECT_EQ(node.m_Type.compare(0, 6, "PPtr<$"), 0);

    // The long class name is taken from the node's type: the 6 characters of the prefix are
    // skipped and the next 200 are used, which leaves out the closing bracket.
    MonoBehaviour* referenced = Make(std::string(node.m_Type.c_str() + 6, 200).c_str());
    Set<MonoObject*>(*b, "reference", referenced->GetInstance());
    MonoBehaviour* reader = Make("LongNamedReference");
    SafeReadObject(*reader, tree, WriteObject(*b));
    EXPECT_EQ(GetScriptingObjectInstanceID(Get<MonoObject*>(*reader, "reference")), referenced->GetInstanceID());
}

// ---------------------------------------------------------------- lists and arrays

TEST_F(ScriptFieldTest, NullListsHoldEmptyListsAfterWriting)
{
    MonoBehaviour* b = Make("ListFields");
    const Bytes bytes = ScriptBytes(*b);
    // Three null lists are stored as three counts of 0, hence 12 bytes. Afterwards the field
    // itself is no longer null, since the writer puts an empty list in it.
    EXPECT_EQ(bytes, Bytes(12, 0));
    MonoObject* ints = Get<MonoObject*>(*b, "ints");
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(Get<int>(ints, "_size"), 0);
}

TEST_F(ScriptFieldTest, ListsTakeTheStoredCount)
{
    MonoBehaviour* source = Make("ListFields");
    int five = 5, two = 2, eight = 8, three = 3, ten = 10;
    // The arguments are the number of points, the number of items and the capacity of the item
    // list, so this source holds 5 points and 2 items with room for 8.
    Call(source->GetInstance(), "Fill", { &five, &two, &eight });
    const ByteArray data = WriteObject(*source);
    // The source is filled again only after the first write. "data" therefore keeps 2 items, and
    // "fiveItems" holds 5 from the same behaviour.
    Call(source->GetInstance(), "Fill", { &five, &five, &eight });
    const ByteArray fiveItems = WriteObject(*source);

    // Vector3 list of 5 into a list of 10; script objects: 2 into count 3 gives a new item array.
    MonoBehaviour* reader = Make("ListFields");
    Call(reader->GetInstance(), "Fill", { &ten, &three, &three });
    // The item array is remembered before the read, because a replaced array can be told from a
    // reused one only by comparing the objects.
    MonoObject* itemsBefore = Get<MonoObject*>(Get<MonoObject*>(*reader, "items"), "_items");
    ReadObject(*reader, data);
    MonoObject* points = Get<MonoObject*>(*reader, "points");
    EXPECT_EQ(Get<int>(points, "_size"), 5);
    EXPECT_EQ(ArrayLength(Get<MonoObject*>(points, "_items")), 5u);
    MonoObject* items = Get<MonoObject*>(*reader, "items");
    EXPECT_EQ(Get<int>(items, "_size"), 2);
    EXPECT_NE(Get<MonoObject*>(items, "_items"), itemsBefore);
    // Going from 3 items down to 2 gives a new array of exactly 2 elements, although the old one
    // had room. The next part shows the other case, where growing from 3 to 5 within a capacity of
    // 8 keeps the array.
    EXPECT_EQ(ArrayLength(Get<MonoObject*>(items, "_items")), 2u);

    // 5 into count 3 with capacity 8: the item array and the three instances stay.
    Call(reader->GetInstance(), "Fill", { &ten, &three, &eight });
    // The list is fetched again after Fill, since the field may hold another list than the one
    // looked at before.
    items = Get<MonoObject*>(*reader, "items");
    MonoObject* array = Get<MonoObject*>(items, "_items");
    // The first and the last of the three existing instances are remembered. The read must fill
    // them in place, so that script code holding one of them goes on seeing the same object.
    MonoObject* first = Element<MonoObject*>(array, 0);
    MonoObject* third = Element<MonoObject*>(array, 2);
    ReadObject(*reader, fiveItems);
    EXPECT_EQ(Get<MonoObject*>(items, "_items"), array);
    EXPECT_EQ(Get<int>(items, "_size"), 5);
    EXPECT_EQ(Element<MonoObject*>(array, 0), first);
    EXPECT_EQ(Element<MonoObject*>(array, 2), third);
    // Index 4 lies beyond the 3 items the list had, so this instance was made by the read. Its
    // value 4 and label "item4" come from the stored data.
    EXPECT_EQ(Get<int>(Element<MonoObject*>(array, 4), "value"), 4);
    EXPECT_EQ(GetText(Element<MonoObject*>(array, 4), "label"), "item4");
}

TEST_F(ScriptFieldTest, NullElementsOfObjectArraysAreWrittenAsNewInstancesThatStay)
{
    MonoBehaviour* b = Make("ObjectArrayField");
    // count 2, then per item: value -1 and an empty label.
    EXPECT_EQ(ScriptBytes(*b), (Bytes{ 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 }));
    MonoObject* items = Get<MonoObject*>(*b, "items");
    ASSERT_EQ(ArrayLength(items), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // The writer puts the instances it made for the null elements back into the array, and
        // their value of -1 agrees with the bytes above. Null elements of a GUIStyle array behave
        // differently and stay null after a write.
        ASSERT_NE(Element<MonoObject*>(items, i), nullptr);
        EXPECT_EQ(Get<int>(Element<MonoObject*>(items, i), "value"), -1);
    }
}

TEST_F(ScriptFieldTest, AClassHoldingAnArrayOfItselfStopsAtTheDepthLimit)
{
    LogCapture log;
    MonoBehaviour* b = Make("SelfArrayField");
    const ByteArray data = WriteObject(*b);
    TypeTree tree;
    BuildObjectTree(*b, tree);
    size_t consumed = 0;
    SwapAlongTypeTree(tree, data, &consumed);
    // The class contains itself, so only the depth limit ends the walk. The tree and the writer
    // must stop at the same level: if one went a level further, the swap would not end exactly at
    // the end of the data.
    EXPECT_EQ(consumed, data.size());
    MonoBehaviour* reader = Make("SelfArrayField");
    // The reader has its own walk over the fields and must come to the same end, or it would leave
    // bytes unread or look for counts that were not written.
    EXPECT_EQ(ReadObject(*reader, data), data.size());
    EXPECT_FALSE(log.Contains("corrupted"));
}

// ---------------------------------------------------------------- the behaviour's transfer

TEST_F(ScriptFieldTest, BehavioursWithoutInstanceOrFieldsTransferOnlyTheirOwnFields)
{
    LogCapture log;
    MonoBehaviour* missing = Make("NoSuchScriptClass");
    // The behaviour itself is made even though its class does not exist. It has no managed
    // instance, so there is nothing to walk beyond the four native fields.
    ASSERT_EQ(missing->GetInstance(), nullptr);
    EXPECT_EQ(FieldNames(*missing), kNativeFields);
    EXPECT_EQ(WriteObject(*missing).size(), NativeBytes(*missing));
    TypeTree withInstance, without;
    BuildObjectTree(*Make("NoFields"), withInstance);
    BuildObjectTree(*missing, without);
    // Stored data does not show whether a behaviour without script fields had an instance: the
    // tree of a class without fields equals the tree of a missing class.
    EXPECT_TRUE(TypeTreesMatch(withInstance, without));
}

TEST_F(ScriptFieldTest, AReadScriptRebuildsTheInstanceBeforeTheFields)
{
    MonoBehaviour* source = Make("OtherScript");
    Set<int>(*source, "other", 42);
    const ByteArray data = WriteObject(*source);
    // The reader starts with an instance of another class. "m_Script" comes before the script's
    // fields in the stream, so the instance can be rebuilt in time; with the old instance still in
    // place, "other" would have no field to go into.
    MonoBehaviour* reader = Make("DerivedFields");
    ReadObject(*reader, data);
    EXPECT_EQ(reader->GetScript(), PPtr<MonoScript>(Script("OtherScript")));
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(reader->GetInstance())), "OtherScript");
    EXPECT_EQ(Get<int>(*reader, "other"), 42);
}

TEST_F(ScriptFieldTest, ASafeReadWithoutTheScriptKeepsItAndReadsTheFields)
{
    MonoBehaviour* source = Make("DerivedFields");
    Set<int>(*source, "baseValue", 11);
    Set<int>(*source, "derivedValue", 22);
    TypeTree stored;
    BuildObjectTree(*source, stored);
    ByteArray data = WriteObject(*source);
    // Drop "m_Script" from the tree and its 8 bytes (after the game object and the aligned flag).
    RemoveField(stored, "m_Script");
    ByteArray trimmed;
    // Bytes 0 to 11 are the game object and the aligned flag, bytes 12 to 19 the script reference,
    // and the name starts at 20. Copying 0 to 11 and then everything from 20 on leaves data that
    // fits the shortened tree exactly.
    trimmed.assign(data.begin(), data.begin() + 12);
    for (auto it = data.begin() + 20; it != data.end(); ++it)
        trimmed.push_back(*it);

    MonoBehaviour* reader = Make("DerivedFields");
    SafeReadObject(*reader, stored, trimmed);
    // With no script in the stored data the reader keeps the one it was made with, and so also the
    // instance whose fields it then fills with 11 and 22.
    EXPECT_EQ(reader->GetScript(), PPtr<MonoScript>(Script("DerivedFields")));
    EXPECT_EQ(Get<int>(*reader, "baseValue"), 11);
    EXPECT_EQ(Get<int>(*reader, "derivedValue"), 22);
}

class MapOneID : public GenerateIDFunctor
{
public:
    MapOneID(int from, int to) : m_From(from), m_To(to) {}
    // Replaces a single ID and returns the others unchanged, so a remap over the whole behaviour
    // touches just the one reference under test. The second argument plays no part.
    int GenerateInstanceID(int id, int) override { return id == m_From ? m_To : id; }

private:
    int m_From, m_To;
};

TEST_F(ScriptFieldTest, RemappingReplacesScriptsAndReferencesOnlyWhenWritingBack)
{
    MonoBehaviour* b = Make("ReferenceField");
    Vorna::GameObject* first = world.MakeGameObject("First");
    Vorna::GameObject* second = world.MakeGameObject("Second");
    Set<MonoObject*>(*b, "target", ObjectToScriptingObjectImpl2(first));
    MonoScript* other = Script("OtherScript");

    // The pass without writing back runs first, while the target still has its first ID. In the
    // opposite order the ID would already be replaced and the first pass would have nothing left
    // to show.
    for (int writeBack = 0; writeBack < 2; ++writeBack)
    {
        MapOneID targets(first->GetInstanceID(), second->GetInstanceID());
        RemapPPtrTransfer remap(0, writeBack != 0);
        remap.SetGenerateIDFunctor(&targets);
        b->VirtualRedirectTransfer(remap);
        EXPECT_EQ(GetScriptingObjectInstanceID(Get<MonoObject*>(*b, "target")),
                  writeBack ? second->GetInstanceID() : first->GetInstanceID());
    }
    // The ID is read once before the loop, because the second pass changes the behaviour's script
    // and both expectations need the old value.
    const int scriptID = b->GetScript().GetInstanceID();
    for (int writeBack = 0; writeBack < 2; ++writeBack)
    {
        MapOneID scripts(scriptID, other->GetInstanceID());
        RemapPPtrTransfer remap(0, writeBack != 0);
        remap.SetGenerateIDFunctor(&scripts);
        b->VirtualRedirectTransfer(remap);
        EXPECT_EQ(b->GetScript().GetInstanceID(), writeBack ? other->GetInstanceID() : scriptID);
    }
    // Writing back a new script is more than a changed ID: the behaviour's class has to follow, so
    // it is no longer "ReferenceField".
    EXPECT_STREQ(mono_class_get_name(b->GetClass()), "OtherScript");
}

TEST_F(ScriptFieldTest, ClonesHaveTheScriptAndTheFieldValues)
{
    MonoBehaviour* b = Make("ValueKinds");
    Vorna::GameObject* go = world.MakeGameObject("Referenced");
    Call(b->GetInstance(), "Fill", { ObjectToScriptingObjectImpl2(go), nullptr });
    Object* clone = CloneSingleObject(*b);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassID(), CLASS_MonoBehaviour);
    MonoBehaviour* copy = static_cast<MonoBehaviour*>(clone);
    // The game object of the copy was not made by the world, so its ID is added to the world's
    // list here.
    world.objects.push_back(copy->GetGameObjectPtr()->GetInstanceID());
    EXPECT_EQ(copy->GetScript(), b->GetScript());
    ASSERT_NE(copy->GetInstance(), nullptr);
    EXPECT_EQ(Get<int>(*copy, "integer"), -123456);
    // The bytes C3 A9 are one accented letter in UTF-8. The text thus also checks the way through
    // the managed UTF-16 string and back, which plain ASCII letters would not.
    EXPECT_EQ(GetText(copy->GetInstance(), "text"), "h\xc3\xa9llo");
    // The referenced object is not cloned along with the behaviour, so the copy must still point
    // at the same game object.
    EXPECT_EQ(GetScriptingObjectInstanceID(Get<MonoObject*>(*copy, "target")), go->GetInstanceID());
    EXPECT_EQ(Get<int>(Get<MonoObject*>(*copy, "nested"), "value"), 42);
    // The nested object is held by value in the stored data. The copy gets an instance of its own
    // with the same content, and a change to one behaviour's nested object does not reach the
    // other.
    EXPECT_NE(Get<MonoObject*>(*copy, "nested"), Get<MonoObject*>(*b, "nested"));
}

// ---------------------------------------------------------------- round trips

// Every kind written, read back through each reader into a fresh behaviour and written again.
TEST_F(ScriptFieldTest, EveryKindRoundTripsThroughEveryReader)
{
    LogCapture log;
    const StoredValueKinds stored = StoreValueKinds();
    const Vorna::GameObject* go = stored.referenced;
    const ByteArray& data = stored.data;
    const ByteArray& swapped = stored.swapped;
    const TypeTree& tree = stored.tree;
    const size_t consumed = stored.consumed;
    ASSERT_EQ(consumed, data.size()) << "the writer's order follows the type tree";

    // Readers 0 and 1 are the streamed reader on native and on swapped bytes, readers 2 and 3 the
    // safe reader on the same two inputs.
    for (int reader = 0; reader < 4; ++reader)
    {
        MonoBehaviour* target = Make("ValueKinds");
        if (reader == 0)
            EXPECT_EQ(ReadObject(*target, data), data.size());
        else if (reader == 1)
            EXPECT_EQ(ReadObject(*target, swapped, true), data.size());
        else
            SafeReadObject(*target, tree, reader == 2 ? data : swapped, reader == 3);
        // Writing the target again compares all stored fields at once: a value that a reader lost
        // or altered shows up as a difference in the bytes.
        const ByteArray again = WriteObject(*target);
        EXPECT_TRUE(again.size() == data.size() && std::equal(data.begin(), data.end(), again.begin())) << reader;
        EXPECT_EQ(GetText(target->GetInstance(), "text"), "h\xc3\xa9llo");
        MonoString* nullText = Element<MonoString*>(Get<MonoObject*>(*target, "texts"), 1);
        // The second text comes back as an empty string object and not as null, because the stream
        // holds a length of 0 for it. The bytes written again are the same for both.
        ASSERT_NE(nullText, nullptr) << reader;
        EXPECT_EQ(ScriptingStringToCpp(nullText), "");
        EXPECT_EQ(GetScriptingObjectInstanceID(Element<MonoObject*>(Get<MonoObject*>(*target, "targets"), 0)),
                  go->GetInstanceID());
    }
    EXPECT_FALSE(log.Contains("corrupted"));
}

// ---------------------------------------------------------------- bad data

TEST_F(ScriptFieldTest, StoredCountsBeyondTheDataAreRefusedAndTheFieldKeepsItsValue)
{
    MonoBehaviour* source = Make("IntArrayField");
    ByteArray data = WriteObject(*source);
    const int huge = 0x10000000;
    // The array's count is the first word after the native fields, at offset 24. 0x10000000 ints
    // of four bytes would claim 1 GiB, far more than the few bytes that follow.
    std::memcpy(data.data() + NativeBytes(*source), &huge, 4);
    TypeTree tree;
    BuildObjectTree(*source, tree);
    for (int reader = 0; reader < 2; ++reader)
    {
        LogCapture log;
        MonoBehaviour* target = Make("IntArrayField");
        // This is the array of three elements that the new behaviour starts with. After the
        // refused read the field must still hold this very object.
        MonoObject* before = Get<MonoObject*>(*target, "values");
        if (reader == 0)
            ReadObject(*target, data);
        else
            SafeReadObject(*target, tree, data);
        EXPECT_TRUE(log.Contains("corrupted")) << reader;
        EXPECT_EQ(Get<MonoObject*>(*target, "values"), before) << reader;
        EXPECT_EQ(ArrayLength(before), 3u);
    }
}
}

namespace
{
// Damaged script data read through the streamed readers and the safe reader: stored
// words replaced by huge, negative and large counts at every aligned position, and the
// data cut short at every fourth byte. Nothing may crash or allocate by a bad count.
TEST_F(ScriptFieldTest, DamagedScriptDataIsReadWithoutCrashing)
{
    LogCapture log;
    const StoredValueKinds stored = StoreValueKinds();
    MonoBehaviour* source = stored.source;
    const ByteArray& data = stored.data;
    const ByteArray& swapped = stored.swapped;
    const TypeTree& tree = stored.tree;
    const size_t consumed = stored.consumed;
    ASSERT_EQ(consumed, data.size());
    // One target takes all the damaged reads, so each read starts from whatever the one before
    // left in the instance. The last check of the test depends on this.
    MonoBehaviour* target = Make("ValueKinds");
    // Read as signed counts these are 2147483647, -1 and 1048576: the largest value, a negative
    // one and one that is large but not extreme.
    const uint32_t words[] = { 0x7FFFFFFFu, 0xFFFFFFFFu, 0x00100000u };
    // The walk starts behind the native fields, so the game object and the script reference stay
    // intact and the script's fields are really reached. The condition at + 4 <= size keeps the
    // copied word inside the data.
    for (size_t at = NativeBytes(*source); at + 4 <= data.size(); at += 4)
        for (uint32_t word : words)
        {
            ByteArray damaged = data;
            std::memcpy(damaged.data() + at, &word, 4);
            ReadObject(*target, damaged);
            SafeReadObject(*target, tree, damaged);
            // The word goes into the swapped copy in native order, so the reader sees other
            // numbers there: 0x7FFFFFFF arrives as the negative 0xFFFFFF7F, 0x00100000 as 0x1000 =
            // 4096, and 0xFFFFFFFF stays the same.
            ByteArray damagedSwapped = swapped;
            std::memcpy(damagedSwapped.data() + at, &word, 4);
            ReadObject(*target, damagedSwapped, true);
            SafeReadObject(*target, tree, damagedSwapped, true);
        }
    // The tree still describes the full data, so at each of these sizes the readers run out of
    // bytes while fields are still to come. The first cut leaves just the 24 native bytes.
    for (size_t size = NativeBytes(*source); size < data.size(); size += 4)
    {
        ByteArray cut;
        cut.assign(data.begin(), data.begin() + size);
        ReadObject(*target, cut);
        SafeReadObject(*target, tree, cut);
    }
    // The target still reads the intact data.
    ReadObject(*target, data);
    // Size equality after one intact read shows that the instance recovered from everything
    // before: a list or string left over from a damaged read would change the length.
    EXPECT_TRUE(WriteObject(*target).size() == data.size());
}
}

namespace
{
// Runtime details the script-field transfer relies on (16-byte object header, 8-byte
// references on this runtime): List<T> is found by name in the core library with its item
// array and count, and the native-backed kinds keep their native data right after the header.
TEST_F(ScriptFieldTest, RuntimeLayoutsOfListsAndNativeBackedKinds)
{
    ASSERT_EQ(int(kScriptingObjectHeaderSize), 16);
    MonoBehaviour* b = Make("ListFields");
    // The list fields are null at first. Writing puts empty lists in them, and the check needs a
    // live list to get at its class.
    WriteObject(*b);
    MonoObject* list = Get<MonoObject*>(*b, "ints");
    ASSERT_NE(list, nullptr);
    MonoClass* listClass = mono_object_get_class(list);
    EXPECT_STREQ(mono_class_get_name(listClass), "List`1");
    EXPECT_EQ(mono_class_get_image(listClass), mono_get_corlib());
    MonoClassField* items = mono_class_get_field_from_name(listClass, "_items");
    MonoClassField* size = mono_class_get_field_from_name(listClass, "_size");
    ASSERT_NE(items, nullptr);
    ASSERT_NE(size, nullptr);
    // The item array comes first, directly behind the 16-byte header.
    EXPECT_EQ(mono_field_get_offset(items), 16u);
    EXPECT_EQ(mono_type_get_type(mono_field_get_type(items)), 0x1d);
    EXPECT_EQ(mono_type_get_type(mono_field_get_type(size)), 0x08);
    EXPECT_EQ(mono_field_get_offset(size) % 4, 0u);
    // The count cannot lie before 24, since the 16-byte header and the 8-byte reference to the
    // item array come first. The check leaves room for other fields in between and asks only for
    // four-byte alignment.
    EXPECT_GE(mono_field_get_offset(size), 24u);

    struct Case { const char* className; const char* field; uint32_t offset; };
    const Case cases[] = {
        { "AnimationCurve", "m_Ptr", 16 }, { "Gradient", "m_Ptr", 16 }, { "GUIStyle", "m_Ptr", 16 },
        { "RectOffset", "m_Ptr", 16 },
    };
    // The engine's image is reached through the test script: its parent class lives in the engine
    // assembly. This works only while the script derives directly from an engine class.
    MonoImage* engine = mono_class_get_image(mono_class_get_parent(b->GetClass()));
    for (const Case& c : cases)
    {
        MonoClass* klass = mono_class_from_name(engine, "VornaEngine", c.className);
        ASSERT_NE(klass, nullptr) << c.className;
        MonoClassField* field = mono_class_get_field_from_name(klass, c.field);
        ASSERT_NE(field, nullptr) << c.className << "." << c.field;
        EXPECT_EQ(mono_field_get_offset(field), c.offset) << c.className << "." << c.field;
    }
}
}

namespace
{
// ---------------------------------------------------------------- native-backed kinds

AnimationCurve* NativeCurve(MonoObject* managed)
{
    // A null field gives null and is not dereferenced, so a test can stop with an assertion on the
    // result.
    return managed != nullptr ? static_cast<AnimationCurve*>(ScriptingObjectNativePtr(managed)) : nullptr;
}

// Every transfer function leaves a null curve or gradient field holding a new, empty one.
TEST_F(ScriptFieldTest, NullCurvesAndGradientsHoldNewOnesAfterAnyTransfer)
{
    MonoBehaviour* source = Make("CurveField");
    TypeTree stored;
    BuildObjectTree(*source, stored);
    // The shortened tree matters only to the safe read, where the fields must be filled although
    // nothing is stored for them. The streamed read gets the full data with the source's empty
    // curve.
    RemoveField(stored, "curve");
    RemoveField(stored, "gradient");
    const ByteArray data = WriteObject(*source);
    // The common signature lets five different transfers stand in one table. Lambdas without
    // captures convert to this pointer type, so the tree and the data are handed in as arguments.
    typedef void (*Run)(MonoBehaviour&, const TypeTree&, const ByteArray&);
    const Run runs[] = {
        [](MonoBehaviour& b, const TypeTree&, const ByteArray&) { WriteObject(b); },
        [](MonoBehaviour& b, const TypeTree&, const ByteArray&) { TypeTree tree; BuildObjectTree(b, tree); },
        [](MonoBehaviour& b, const TypeTree&, const ByteArray&) { RemapPPtrTransfer remap(0, true); b.VirtualRedirectTransfer(remap); },
        [](MonoBehaviour& b, const TypeTree&, const ByteArray& d) { ReadObject(b, d); },
        [](MonoBehaviour& b, const TypeTree& s, const ByteArray& d) { SafeReadObject(b, s, d); },
    };
    for (size_t i = 0; i < sizeof(runs) / sizeof(runs[0]); ++i)
    {
        MonoBehaviour* b = Make("CurveField");
        // Both fields are cleared in each round, because making the behaviour may already have run
        // a transfer that filled them.
        Set<MonoObject*>(*b, "curve", nullptr);
        Set<MonoObject*>(*b, "gradient", nullptr);
        runs[i](*b, stored, data);
        AnimationCurve* curve = NativeCurve(Get<MonoObject*>(*b, "curve"));
        ASSERT_NE(curve, nullptr) << i;
        // The new curve must be empty and have a native part; a managed object without one would
        // have stopped the test at the assertion before.
        EXPECT_EQ(curve->GetKeyCount(), 0) << i;
        MonoObject* gradient = Get<MonoObject*>(*b, "gradient");
        ASSERT_NE(gradient, nullptr) << i;
        EXPECT_NE(ScriptingObjectNativePtr(gradient), nullptr) << i;
    }
}

TEST_F(ScriptFieldTest, CurvesAreStoredAsKeysAndWrapKinds)
{
    MonoBehaviour* b = Make("CurveField");
    WriteObject(*b);  // makes the curve
    AnimationCurve* curve = NativeCurve(Get<MonoObject*>(*b, "curve"));
    ASSERT_NE(curve, nullptr);
    KeyframeFloat key(1.0f, 2.0f);
    key.outSlope = 0.5f;
    // AddKey returns the index at which the key was placed. The first key gets 0, the key at time
    // 0 sorts before it and gets 0 as well, and a second key at time 1 is refused with -1, so its
    // value 9 never reaches the stream.
    EXPECT_EQ(curve->AddKey(key), 0);
    EXPECT_EQ(curve->AddKey(KeyframeFloat(0.0f, -1.0f)), 0);
    EXPECT_EQ(curve->AddKey(KeyframeFloat(1.0f, 9.0f)), -1);
    curve->SetPostInfinity(2);  // loop: stored as repeat (1)
    TypeTree tree;
    BuildObjectTree(*b, tree);
    const TypeTree& node = FindField(tree, "curve");
    EXPECT_EQ(node.m_Type, "AnimationCurve");
    EXPECT_EQ(node.m_Version, 2);
    EXPECT_EQ(ChildNames(node), (Names{ "m_Curve", "m_PreInfinity", "m_PostInfinity" }));
    EXPECT_EQ(FindField(tree, "curve.m_Curve.Array.data").m_Type, "Keyframe");
    EXPECT_EQ(FindField(tree, "curve.m_PostInfinity").m_Type, "int");

    // count 2; keys (0, -1, 0, 0) and (1, 2, 0, 0.5); pre clamp (2), post repeat (1); then "after" and the gradient.
    const Bytes bytes = ScriptBytes(*b);
    // 4 bytes of count, 2 keys of 16 bytes, 8 bytes of wrap kinds and 4 bytes of "after" make 48.
    // The wrap kinds therefore start at 4 + 32 = 36.
    ASSERT_GE(bytes.size(), 48u);
    int32_t count;
    float keys[8];
    int32_t wraps[2];
    std::memcpy(&count, bytes.data(), 4);
    std::memcpy(keys, bytes.data() + 4, 32);
    std::memcpy(wraps, bytes.data() + 36, 8);
    EXPECT_EQ(count, 2);
    const float expected[8] = { 0, -1, 0, 0, 1, 2, 0, 0.5f };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(keys[i], expected[i]) << i;
    // The stream has its own numbering for the wrap kinds: the loop set as 2 above is stored as 1,
    // and the reader must turn it back into 2. Copying the number unchanged would alter the
    // curve's behaviour.
    EXPECT_EQ(wraps[0], 2);
    EXPECT_EQ(wraps[1], 1);

    const ByteArray data = WriteObject(*b);
    size_t consumed = 0;
    const ByteArray swapped = SwapAlongTypeTree(tree, data, &consumed);
    ASSERT_EQ(consumed, data.size());
    // Reader 0 takes the native bytes, reader 1 the swapped ones, and reader 2 goes along the
    // tree.
    for (int reader = 0; reader < 3; ++reader)
    {
        MonoBehaviour* target = Make("CurveField");
        if (reader == 2)
            SafeReadObject(*target, tree, data);
        else
            EXPECT_EQ(ReadObject(*target, reader == 0 ? data : swapped, reader == 1), data.size());
        AnimationCurve* read = NativeCurve(Get<MonoObject*>(*target, "curve"));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetKeyCount(), 2) << reader;
        // Index 1 is the key at time 1, although it was added first, since keys are kept in order
        // of time.
        EXPECT_EQ(read->GetKey(1).outSlope, 0.5f);
        EXPECT_EQ(read->GetPostInfinity(), 2);
        EXPECT_EQ(read->GetCache(0).time, std::numeric_limits<float>::infinity());
        // "after" stands behind the curve in the stream, so a reader that took too many or too few
        // bytes for the curve would find another number here.
        EXPECT_EQ(Get<int>(*target, "after"), 1);
    }
}
}

namespace
{
GUIStyle* NativeStyle(MonoObject* managed)
{
    return managed != nullptr ? static_cast<GUIStyle*>(ScriptingObjectNativePtr(managed)) : nullptr;
}

// The stream of a default style, put together field by field.
Bytes DefaultStyleBytes()
{
    // The parts add up to 312 bytes: 4 for the name, 8 states of 24 are 192, the four offsets 64,
    // the font 8, size, style and alignment 12, the two flags 4, clipping and image position 8,
    // content offset 8, fixed sizes 8 and the stretch flags 4.
    Bytes out;
    // Puts out the low byte first, so 1.0f, which is 0x3F800000, becomes the bytes 00 00 80 3F.
    auto word = [&](uint32_t w) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i))); };
    const uint32_t one = 0x3F800000u;  // 1.0f
    word(0);                           // empty name
    for (int state = 0; state < 8; ++state)
    {
        word(0); word(0);              // no background: file ID, path ID
        word(0); word(0); word(0); word(one);  // text colour (0, 0, 0, 1)
    }
    for (int i = 0; i < 16; ++i)
        word(0);                       // border, margin, padding, overflow
    word(0); word(0);                  // no font
    word(0); word(0); word(0);         // font size, font style, alignment
    out.insert(out.end(), { 0, 1, 0, 0 });  // word wrap off, rich text on, padding
    word(0); word(0);                  // text clipping, image position
    word(0); word(0);                  // content offset
    word(0); word(0);                  // fixed width and height
    out.insert(out.end(), { 1, 0, 0, 0 });  // stretch width on, stretch height off, padding
    return out;
}

TEST_F(ScriptFieldTest, StylesAreStoredInTheirSerializedOrder)
{
    MonoBehaviour* b = Make("StyleField");
    TypeTree tree;
    BuildObjectTree(*b, tree);
    const TypeTree& node = FindField(tree, "style");
    EXPECT_EQ(node.m_Type, "GUIStyle");
    EXPECT_EQ(node.m_MetaFlag & 0x800, 0x800);
    EXPECT_EQ(ChildNames(node), (Names{ "m_Name", "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover",
                                        "m_OnActive", "m_OnFocused", "m_Border", "m_Margin", "m_Padding", "m_Overflow",
                                        "m_Font", "m_FontSize", "m_FontStyle", "m_Alignment", "m_WordWrap", "m_RichText",
                                        "m_TextClipping", "m_ImagePosition", "m_ContentOffset", "m_FixedWidth",
                                        "m_FixedHeight", "m_StretchWidth", "m_StretchHeight" }));
    const TypeTree& normal = FindField(tree, "style.m_Normal");
    EXPECT_EQ(normal.m_Type, "GUIStyleState");
    // The members of a style use the native type names, without the dollar sign that marks the
    // reference fields of a script.
    EXPECT_EQ(FindField(tree, "style.m_Normal.m_Background").m_Type, "PPtr<Texture2D>");
    EXPECT_EQ(FindField(tree, "style.m_Normal.m_TextColor").m_Type, "ColorRGBA");
    EXPECT_EQ(FindField(tree, "style.m_Border.m_Left").m_Type, "int");
    EXPECT_EQ(FindField(tree, "style.m_Font").m_Type, "PPtr<Font>");
    // A flag inside a style is a "bool" node, while a bool field of a script is a "UInt8" node.
    // The difference is part of the stored layout.
    EXPECT_EQ(FindField(tree, "style.m_WordWrap").m_Type, "bool");
    EXPECT_EQ(FindField(tree, "styles.Array.data").m_Type, "GUIStyle");

    // References are stored as file ID and path ID here (8 bytes): 276 + 9 x 4 = 312 bytes.
    const Bytes expected = DefaultStyleBytes();
    ASSERT_EQ(expected.size(), 312u);
    const Bytes bytes = ScriptBytes(*b);
    // One style, the count of the array, two more styles and the int "after" make 312 + 4 + 624 +
    // 4 = 944 bytes. The first array element therefore begins at 316 and ends at 628.
    ASSERT_EQ(bytes.size(), 312u + 4 + 2 * 312 + 4);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 312), expected);
    EXPECT_EQ(Bytes(bytes.begin() + 316, bytes.begin() + 628), expected);  // null elements written as default styles
    EXPECT_EQ(Element<MonoObject*>(Get<MonoObject*>(*b, "styles"), 1), nullptr);  // the writer leaves the array alone
}

TEST_F(ScriptFieldTest, StylesReadBackMemberByMemberAndKeepWhatTheDataLacks)
{
    MonoBehaviour* b = Make("StyleField");
    ReadObject(*b, WriteObject(*b));  // the reader makes the style and the array's elements
    GUIStyle& style = *NativeStyle(Get<MonoObject*>(*b, "style"));
    // The changed members run from the first of the style, its name, to the last, the height
    // stretch flag, so a member read out of order would show up in one of the checks below.
    style.m_Name = "box";
    style.m_States[5].textColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    style.m_Border.top = 3;
    style.m_FontSize = 14;
    style.m_Alignment = 4;
    style.m_RichText = false;
    style.m_ContentOffset = Vector2f(1, -1);
    style.m_StretchHeight = true;
    // The second array element is changed and not the first, so its value is right only if the
    // whole style before it was read with the correct length.
    NativeStyle(Element<MonoObject*>(Get<MonoObject*>(*b, "styles"), 1))->m_Padding.right = 9;
    const ByteArray data = WriteObject(*b);
    TypeTree tree;
    BuildObjectTree(*b, tree);
    size_t consumed = 0;
    const ByteArray swapped = SwapAlongTypeTree(tree, data, &consumed);
    ASSERT_EQ(consumed, data.size());
    // Readers 0 and 1 are the streamed reader and readers 2 and 3 the safe one, each with native
    // bytes first and swapped bytes second.
    for (int reader = 0; reader < 4; ++reader)
    {
        MonoBehaviour* target = Make("StyleField");
        if (reader < 2)
            EXPECT_EQ(ReadObject(*target, reader == 0 ? data : swapped, reader == 1), data.size());
        else
            SafeReadObject(*target, tree, reader == 2 ? data : swapped, reader == 3);
        const GUIStyle* read = NativeStyle(Get<MonoObject*>(*target, "style"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_Name, "box");
        EXPECT_EQ(read->m_States[5].textColor.g, 0.5f);
        EXPECT_EQ(read->m_Border.top, 3);
        EXPECT_EQ(read->m_FontSize, 14);
        EXPECT_EQ(read->m_Alignment, 4);
        EXPECT_FALSE(read->m_RichText);
        EXPECT_EQ(read->m_ContentOffset.y, -1.0f);
        EXPECT_TRUE(read->m_StretchHeight);
        // This flag was never changed and must keep its default of true next to its neighbour,
        // which was switched on; the two share one padded word in the stream.
        EXPECT_TRUE(read->m_StretchWidth);
        EXPECT_EQ(NativeStyle(Element<MonoObject*>(Get<MonoObject*>(*target, "styles"), 1))->m_Padding.right, 9) << reader;
        EXPECT_EQ(Get<int>(*target, "after"), 1);
    }

    // Stored data without "m_RichText": the flag keeps its value.
    TypeTree lacking = tree;
    TypeTree& stored = const_cast<TypeTree&>(FindField(lacking, "style"));
    // RemoveField looks only at direct children, so it gets the style's node and not the root.
    RemoveField(stored, "m_RichText");
    // The flag's byte and its padding become the word-wrap byte's padding: the bytes stay.
    FindField(lacking, "style.m_WordWrap").m_MetaFlag |= kMetaAlignAfter;
    const ByteArray lackingData = data;
    MonoBehaviour* target = Make("StyleField");
    // Writing makes the style object, which the next statement needs.
    WriteObject(*target);
    NativeStyle(Get<MonoObject*>(*target, "style"))->m_RichText = true;
    // The data still holds a false rich text flag from the source. If the flag is true after this
    // read, the reader took nothing for it, and the members behind it show that the reading went
    // on at the right place.
    SafeReadObject(*target, lacking, lackingData);
    const GUIStyle* read = NativeStyle(Get<MonoObject*>(*target, "style"));
    EXPECT_TRUE(read->m_RichText);
    EXPECT_EQ(read->m_FontSize, 14);
    EXPECT_TRUE(read->m_StretchHeight);
    EXPECT_EQ(read->m_ContentOffset.y, -1.0f);
}

TEST_F(ScriptFieldTest, RemappingReplacesStyleTexturesAndFontsOnlyWhenWritingBack)
{
    MonoBehaviour* b = Make("StyleField");
    // As above, the write is there to make the style, whose native part is then changed directly.
    WriteObject(*b);
    GUIStyle& style = *NativeStyle(Get<MonoObject*>(*b, "style"));
    // The IDs 100 to 107 and 200 are just numbers to remap. A different one for each state shows
    // whether two backgrounds were exchanged.
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        style.m_States[i].background = PPtr<Object>(100 + i);
    style.m_Font = PPtr<Object>(200);
    class Shift : public GenerateIDFunctor
    {
    public:
        // Adds 1000 from 100 upwards, so 100 becomes 1100 and 200 becomes 1200. Smaller IDs pass
        // unchanged, so an empty reference with ID 0 stays empty.
        int GenerateInstanceID(int id, int) override { return id >= 100 ? id + 1000 : id; }
    } shift;
    // The first pass asks the functor but must leave the style as it is; the second stores the
    // answers. The order matters, because after a pass that writes back the old IDs are gone.
    for (int writeBack = 0; writeBack < 2; ++writeBack)
    {
        RemapPPtrTransfer remap(0, writeBack != 0);
        remap.SetGenerateIDFunctor(&shift);
        b->VirtualRedirectTransfer(remap);
        const GUIStyle& now = *NativeStyle(Get<MonoObject*>(*b, "style"));
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            EXPECT_EQ(now.m_States[i].background.GetInstanceID(), (writeBack ? 1100 : 100) + i);
        EXPECT_EQ(now.m_Font.GetInstanceID(), writeBack ? 1200 : 200);
    }
}
}
