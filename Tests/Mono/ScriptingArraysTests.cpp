// The array helpers of the rendering and physics bindings, and the value types whose native
// twins cross internal calls as blocks (sizes and offsets from the running runtime).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>
#include "ConventionProbeBindings.gen.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingRenderBuffer.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptMeshes.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Mono/MonoTestEnvironment.h"

namespace
{
struct RecordPair
{
    int first = 0, second = 0;
};

// Offsets of VornaTests.ArrayRecord's fields in an instance, from the runtime.
struct ArrayRecordLayout
{
    uint32_t first = 0, second = 0;
    explicit ArrayRecordLayout(MonoClass* klass)
    {
        if (klass == nullptr)
            return;
        first = mono_field_get_offset(mono_class_get_field_from_name(klass, "first"));
        second = mono_field_get_offset(mono_class_get_field_from_name(klass, "second"));
    }
};

int32_t& FieldAt(MonoObject* object, uint32_t offset)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + offset);
}

// Long-lived, as the helper's contract asks of a vector filled where a raise may leave.
std::vector<RecordPair> s_Records;
}

int32_t ConventionProbe_RecordSum(MonoObject* records)
{
    MonoArray* array = reinterpret_cast<MonoArray*>(records);
    const ArrayRecordLayout layout(array != nullptr ? mono_class_get_element_class(mono_object_get_class(records)) : nullptr);
    ScriptingClassArrayToVector(array, s_Records, [&](MonoObject* element, RecordPair& out) {
        out.first = FieldAt(element, layout.first);
        out.second = FieldAt(element, layout.second);
    });
    int32_t sum = 0;
    for (const RecordPair& r : s_Records)
        sum += 100 * r.first + r.second;
    return sum;
}

namespace
{
class ScriptingArraysTest : public testing::Test
{
protected:
    ScriptWorld world;

    MonoClass* TestClass(const char* name)
    {
        return mono_class_from_name(world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly), "VornaTests", name);
    }
    std::string Call(const char* name, void** arguments)
    {
        MonoMethod* method = mono_class_get_method_from_name(TestClass("ConventionCalls"), name, -1);
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return "";
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str();
    }
    std::string Records(int count, int nullAt)
    {
        void* arguments[] = { &count, &nullAt };
        return Call("Records", arguments);
    }
};

TEST_F(ScriptingArraysTest, BytesAreCopiedAndNullDataGivesAnEmptyArray)
{
    MonoClass* byteClass = GetCommonScriptingClasses().byteClass;
    ASSERT_NE(byteClass, nullptr);
    const unsigned char bytes[] = { 0x89, 'P', 'N', 'G', 0 };
    MonoArray* array = CreateScriptingArrayFromBytes(bytes, sizeof(bytes), byteClass);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(GetScriptingArraySize(array), sizeof(bytes));
    EXPECT_EQ(std::memcmp(GetScriptingArrayData<unsigned char>(array), bytes, sizeof(bytes)), 0);
    MonoArray* empty = CreateScriptingArrayFromBytes(nullptr, 7, byteClass);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingArraySize(empty), 0u);
}

TEST_F(ScriptingArraysTest, LargeArraysStartZeroedAndKeepEveryByteAcrossTheHugePageHint)
{
    // Below, at and past the 2 MB spans the hint covers; the array's start is wherever the
    // runtime puts it, so some spans begin inside the elements.
    MonoClass* byteClass = GetCommonScriptingClasses().byteClass;
    ASSERT_NE(byteClass, nullptr);
    const size_t kSpan = 2 * 1024 * 1024;
    for (size_t size : {kSpan - 1, kSpan, kSpan + 4097, 2 * kSpan + 3})
    {
        MonoArray* fresh = NewScriptingArrayForFill(byteClass, size, 1);
        ASSERT_NE(fresh, nullptr);
        ASSERT_EQ(GetScriptingArraySize(fresh), size);
        const unsigned char* zeros = GetScriptingArrayData<unsigned char>(fresh);
        EXPECT_EQ(std::count(zeros, zeros + size, 0), std::ptrdiff_t(size)) << size;

        std::vector<unsigned char> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 131 + i / 4096);
        MonoArray* array = CreateScriptingArrayFromBytes(bytes.data(), size, byteClass);
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(GetScriptingArraySize(array), size);
        EXPECT_EQ(std::memcmp(GetScriptingArrayData<unsigned char>(array), bytes.data(), size), 0) << size;
    }
}

TEST_F(ScriptingArraysTest, StridedVectorsAreCopiedElementByElement)
{
    // Four vertices of 40 bytes: position (3 floats), then 28 bytes of other channels. The
    // position of vertex i is (i, 2i, 3i) + 0.5; the rest is filled with a marker.
    const size_t kStride = 40, kCount = 4;
    std::vector<unsigned char> vertices(kStride * kCount, 0xAB);
    for (size_t i = 0; i < kCount; ++i)
        for (size_t k = 0; k < 4; ++k)
        {
            const float value = float((k + 1) * i) + 0.5f;
            std::memcpy(&vertices[i * kStride + k * sizeof(float)], &value, sizeof(float));
        }
    CommonScriptingClasses& classes = GetCommonScriptingClasses();
    struct Case
    {
        MonoClass* klass;
        size_t components;
        MonoArray* (*create)(const void*, size_t, MonoClass*, size_t);
    };
    const Case cases[] = {
        { classes.vector2, 2, &CreateScriptingArrayStride<Vector2f> },
        { classes.vector3, 3, &CreateScriptingArrayStride<Vector3f> },
        { classes.vector4, 4, &CreateScriptingArrayStride<Vector4f> },
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.klass, nullptr);
        // The managed element is as wide as its floats: the array is packed.
        EXPECT_EQ(mono_class_array_element_size(c.klass), int(c.components * sizeof(float)));
        MonoArray* array = c.create(vertices.data(), kCount, c.klass, kStride);
        ASSERT_EQ(GetScriptingArraySize(array), kCount);
        const float* out = GetScriptingArrayData<float>(array);
        for (size_t i = 0; i < kCount; ++i)
            for (size_t k = 0; k < c.components; ++k)
                EXPECT_EQ(out[i * c.components + k], float((k + 1) * i) + 0.5f) << c.components << " " << i << " " << k;
        // A channel alone in its stream: the stride is the element, and the copy one block.
        const size_t packedStride = c.components * sizeof(float);
        std::vector<unsigned char> packed(packedStride * kCount);
        for (size_t i = 0; i < kCount; ++i)
            std::memcpy(&packed[i * packedStride], &vertices[i * kStride], packedStride);
        MonoArray* block = c.create(packed.data(), kCount, c.klass, packedStride);
        ASSERT_EQ(GetScriptingArraySize(block), kCount);
        EXPECT_EQ(std::memcmp(GetScriptingArrayData<unsigned char>(block), packed.data(), packed.size()), 0) << c.components;
        MonoArray* empty = c.create(nullptr, kCount, c.klass, kStride);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(GetScriptingArraySize(empty), 0u);
    }
}

TEST_F(ScriptingArraysTest, InstanceIDsBecomeWrappersAndMissingOnesNull)
{
    Vorna::GameObject* go = world.MakeGameObject("Listed");
    dynamic_array<int> ids;
    ids.push_back(go->GetInstanceID());
    ids.push_back(0);
    ids.push_back(0x7ffffff0);  // names no object and no file holds it
    MonoArray* array = PPtrArrayToScriptingObjectArray(ids, CLASS_GameObject);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array))),
              GetScriptingManager().ClassIDToScriptingClass(CLASS_GameObject));
    ASSERT_EQ(GetScriptingArraySize(array), 3u);
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
    EXPECT_EQ(elements[0], ObjectToScriptingObjectImpl2(go));
    EXPECT_EQ(elements[1], nullptr);
    EXPECT_EQ(elements[2], nullptr);
}

TEST_F(ScriptingArraysTest, RecordsCrossAsNewInstancesAndBackFieldByField)
{
    MonoClass* recordClass = TestClass("ArrayRecord");
    ASSERT_NE(recordClass, nullptr);
    const ArrayRecordLayout layout(recordClass);
    // The fields follow the header at the runtime's offsets, not the 32-bit words 2 and 3.
    EXPECT_EQ(layout.first, uint32_t(kScriptingObjectHeaderSize));
    EXPECT_EQ(layout.second, uint32_t(kScriptingObjectHeaderSize + sizeof(int32_t)));
    const RecordPair records[] = { { 1, 2 }, { 3, 4 } };
    MonoArray* array = VectorToScriptingClassArray(records, 2, recordClass, [&](const RecordPair& r, MonoObject* instance) {
        FieldAt(instance, layout.first) = r.first;
        FieldAt(instance, layout.second) = r.second;
    });
    ASSERT_EQ(GetScriptingArraySize(array), 2u);
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
    ASSERT_NE(elements[0], nullptr);
    ASSERT_NE(elements[1], elements[0]);
    EXPECT_EQ(FieldAt(elements[1], layout.first), 3);
    EXPECT_EQ(FieldAt(elements[1], layout.second), 4);

    // Back through an internal call: (i, 10 i) for i = 1..3 gives 110 + 220 + 330.
    EXPECT_EQ(Records(3, -1), "sum 660");
    ASSERT_EQ(s_Records.size(), 3u);
    // A null element raises before the vector is touched.
    EXPECT_EQ(Records(4, 2), "NullReferenceException:(null)");
    EXPECT_EQ(s_Records.size(), 3u);
    EXPECT_EQ(Records(0, -1), "sum 0");
    EXPECT_EQ(Records(3, -1), "sum 660");
    EXPECT_EQ(Records(-1, -1), "sum 0");
    EXPECT_TRUE(s_Records.empty());
}

TEST_F(ScriptingArraysTest, ValueTypesMatchTheirNativeTwins)
{
    // Field offsets of a value type count the boxed header; subtract it.
    const uint32_t header = uint32_t(kScriptingObjectHeaderSize);
    struct Field
    {
        const char* name;
        size_t offset;
    };
    struct Case
    {
        const char* name;
        size_t size;
        std::vector<Field> fields;
    };
    const Case cases[] = {
        { "Resolution", sizeof(ScreenManager::Resolution),
          { { "m_Width", offsetof(ScreenManager::Resolution, width) },
            { "m_Height", offsetof(ScreenManager::Resolution, height) },
            { "m_RefreshRate", offsetof(ScreenManager::Resolution, refreshRate) } } },
        { "RenderBuffer", sizeof(ScriptingRenderBuffer),
          { { "m_RenderTextureInstanceID", offsetof(ScriptingRenderBuffer, m_RenderTextureInstanceID) },
            { "m_BufferPtr", offsetof(ScriptingRenderBuffer, m_BufferPtr) } } },
        { "BoneWeight", sizeof(BoneInfluence),
          { { "m_Weight0", offsetof(BoneInfluence, weight) }, { "m_Weight3", offsetof(BoneInfluence, weight) + 12 },
            { "m_BoneIndex0", offsetof(BoneInfluence, boneIndex) }, { "m_BoneIndex3", offsetof(BoneInfluence, boneIndex) + 12 } } },
        { "CombineInstance", sizeof(ScriptingCombineInstance),
          { { "m_MeshInstanceID", offsetof(ScriptingCombineInstance, meshInstanceID) },
            { "m_SubMeshIndex", offsetof(ScriptingCombineInstance, subMeshIndex) },
            { "m_Transform", offsetof(ScriptingCombineInstance, transform) } } },
    };
    // Resolution is three 32-bit numbers; RenderBuffer an int and a pointer (padded to 16).
    EXPECT_EQ(sizeof(ScreenManager::Resolution), 12u);
    EXPECT_EQ(sizeof(ScriptingRenderBuffer), 2 * sizeof(void*));
    // The skin's records and the combine entries cross as blocks of 32 and 72 bytes.
    EXPECT_EQ(sizeof(BoneInfluence), 32u);
    EXPECT_EQ(sizeof(ScriptingCombineInstance), 72u);
    for (const Case& c : cases)
    {
        MonoClass* klass = world.manager->FindClass(c.name, "VornaEngine");
        ASSERT_NE(klass, nullptr) << c.name;
        // The runtime's value size is its boxed instance size less the header.
        EXPECT_EQ(size_t(mono_class_instance_size(klass)) - header, c.size) << c.name;
        for (const Field& f : c.fields)
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, f.name);
            ASSERT_NE(field, nullptr) << c.name << "." << f.name;
            EXPECT_EQ(size_t(mono_field_get_offset(field) - header), f.offset) << c.name << "." << f.name;
        }
    }
}
}
