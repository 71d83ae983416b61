// Height fields of the kit: descriptors and their checks, sample blocks, shapes on static actors
// only, rays meeting the faces of either diagonal with the face index of their cell, holes, and
// bodies resting on a sloped field in the Bullet back end.
#include "Tests/PhysX/KitTestSupport.h"
#include <cmath>
#include "Platform/PhysX/NxHeightField.h"

namespace
{
// A field of rows x columns samples whose heights come from a function of (row, column).
struct FieldSamples
{
    NxU32 rows, columns;
    std::vector<NxU32> samples;
    template<class Height>
    FieldSamples(NxU32 r, NxU32 c, Height height, bool tess = true, NxU32 material = 0) : rows(r), columns(c)
    {
        for (NxU32 i = 0; i < r; ++i)
            for (NxU32 j = 0; j < c; ++j)
                samples.push_back(NxHeightFieldSample::Pack(int16_t(height(i, j)), material, tess, material));
    }
    NxHeightFieldDesc Desc() const
    {
        NxHeightFieldDesc d;
        d.nbRows = rows;
        d.nbColumns = columns;
        d.samples = samples.data();
        return d;
    }
};

class KitHeightFieldTest : public KitTest
{
protected:
    NxShape* StaticField(NxScene* scene, NxHeightField* field, NxVec3 position, NxReal heightScale = 0.01f,
                         NxReal rowScale = 1.0f, NxReal columnScale = 1.0f, NxMaterialIndex hole = 0xFFFF)
    {
        NxHeightFieldShapeDesc shape;
        shape.heightField = field;
        shape.heightScale = heightScale;
        shape.rowScale = rowScale;
        shape.columnScale = columnScale;
        shape.holeMaterial = hole;
        NxActor* actor = MakeActor(scene, position, shape, false, 0.0f);
        return actor != nullptr ? actor->getShapes()[0] : nullptr;
    }
    bool Down(NxShape& shape, float x, float z, NxRaycastHit& hit)
    {
        return shape.raycast(NxRay{NxVec3(x, 100, z), NxVec3(0, -1, 0)}, 1000.0f, 0xFFFFFFFFu, hit, false);
    }
};

class RecordedHeightFieldTest : public KitHeightFieldTest
{
protected:
    void SetUp() override { MakeSDK(NxGetRecordingKitFactory()); }
};

class BulletHeightFieldTest : public KitHeightFieldTest
{
protected:
    void SetUp() override { MakeSDK(NxGetBulletKitFactory()); }
};
}  // namespace

TEST(KitHeightFieldSample, PacksHeightMaterialsAndTheTessellationBit)
{
    const NxU32 s = NxHeightFieldSample::Pack(-2, 0x85, true, 5);
    EXPECT_EQ(0x0585FFFEu, s) << "material 0x85 keeps its low 7 bits";
    EXPECT_EQ(-2, NxHeightFieldSample::Height(s));
    EXPECT_EQ(5u, NxHeightFieldSample::Material0(s));
    EXPECT_EQ(5u, NxHeightFieldSample::Material1(s));
    EXPECT_TRUE(NxHeightFieldSample::TessFlag(s));
    EXPECT_FALSE(NxHeightFieldSample::TessFlag(NxHeightFieldSample::Pack(32766, 1, false, 2)));
}

TEST_F(RecordedHeightFieldTest, DescriptorsAndSampleBlocksAreChecked)
{
    FieldSamples flat(3, 4, [](NxU32, NxU32) { return 100; });
    NxHeightFieldDesc bad = flat.Desc();
    bad.nbRows = 1;
    EXPECT_EQ(nullptr, sdk->createHeightField(bad));
    bad = flat.Desc();
    bad.samples = nullptr;
    EXPECT_EQ(nullptr, sdk->createHeightField(bad));
    EXPECT_EQ(0u, sdk->getNbHeightFields());

    NxHeightField* field = sdk->createHeightField(flat.Desc());
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(3u, field->getNbRows());
    EXPECT_EQ(4u, field->getNbColumns());
    // A 2 x 2 block at row 1, column 2, read with a row stride of three samples.
    const NxU32 block[6] = { 1, 2, 0xDEAD, 3, 4, 0xDEAD };
    EXPECT_TRUE(field->modifySamples(1, 2, 2, 2, 12, block));
    EXPECT_EQ(1u, field->getSample(1, 2));
    EXPECT_EQ(2u, field->getSample(1, 3));
    EXPECT_EQ(3u, field->getSample(2, 2));
    EXPECT_EQ(4u, field->getSample(2, 3));
    EXPECT_EQ(flat.samples[0], field->getSample(0, 0));
    // Blocks past the field, also by starts that would wrap a sum, write nothing.
    struct { NxU32 row, column, rows, columns; } outside[] = {
        { 2, 0, 2, 1 }, { 0, 3, 1, 2 }, { 0xFFFFFFFFu, 0, 2, 1 }, { 0, 1, 1, 0xFFFFFFFFu } };
    for (const auto& o : outside)
        EXPECT_FALSE(field->modifySamples(o.row, o.column, o.rows, o.columns, 16, block));
    EXPECT_EQ(1u, field->getSample(1, 2));
    EXPECT_EQ(1u, sdk->getNbHeightFields());
    sdk->releaseHeightField(*field);
    EXPECT_EQ(0u, sdk->getNbHeightFields());
}

TEST_F(RecordedHeightFieldTest, FieldsSitOnStaticActorsOnly)
{
    NxScene* scene = MakeScene();
    FieldSamples flat(2, 2, [](NxU32, NxU32) { return 0; });
    NxHeightField* field = sdk->createHeightField(flat.Desc());
    NxHeightFieldShapeDesc shape;
    shape.heightField = field;
    EXPECT_EQ(nullptr, MakeActor(scene, NxVec3(), shape, true, 1.0f));
    NxActor* body = MakeSphere(scene, NxVec3(), 1.0f, true);
    EXPECT_EQ(nullptr, body->createShape(shape));
    shape.rowScale = 0.0f;
    EXPECT_EQ(nullptr, MakeActor(scene, NxVec3(), shape, false, 0.0f)) << "a zero row scale";
    shape.rowScale = 1.0f;
    NxActor* ground = MakeActor(scene, NxVec3(), shape, false, 0.0f);
    ASSERT_NE(nullptr, ground);
    NxHeightFieldShape* placed = ground->getShapes()[0]->isHeightField();
    ASSERT_NE(nullptr, placed);
    EXPECT_EQ(field, &placed->getHeightField());
}

TEST_F(RecordedHeightFieldTest, RaysMeetTheFacesOfTheirCellAlongEitherDiagonal)
{
    NxScene* scene = MakeScene();
    // Heights rise by 100 (1 unit at scale 0.01) per row and 200 per column: the plane y = x + 2z.
    auto plane = [](NxU32 i, NxU32 j) { return int(100 * i + 200 * j); };
    struct Case
    {
        bool tess;
        float x, z;
        NxU32 face;
    } cases[] = {
        // Cell (1, 2) of a 4 x 5 field holds faces 2 (1 * 4 + 2) = 12 and 13.
        { true, 1.7f, 2.2f, 13 },   // tessellated: below the (1,2)-(2,3) diagonal in z
        { true, 1.2f, 2.7f, 12 },
        { false, 1.2f, 2.2f, 12 },  // the other diagonal: (2,2)-(1,3)
        { false, 1.8f, 2.7f, 13 },
    };
    for (const Case& c : cases)
    {
        FieldSamples samples(4, 5, plane, c.tess);
        NxShape* shape = StaticField(scene, sdk->createHeightField(samples.Desc()), NxVec3(10, 0, 20));
        ASSERT_NE(nullptr, shape);
        NxRaycastHit hit;
        ASSERT_TRUE(Down(*shape, 10 + c.x, 20 + c.z, hit)) << c.x << ", " << c.z;
        EXPECT_EQ(c.face, hit.faceID) << c.x << ", " << c.z;
        EXPECT_NEAR(c.x + 2 * c.z, hit.worldImpact.y, 1e-4f);
        EXPECT_NEAR(100 - (c.x + 2 * c.z), hit.distance, 1e-4f);
        // The plane's upward normal (-1, 1, -2) / sqrt(6).
        EXPECT_NEAR(1.0f / std::sqrt(6.0f), hit.worldNormal.y, 1e-5f);
        EXPECT_NEAR(-2.0f / std::sqrt(6.0f), hit.worldNormal.z, 1e-5f);
        scene->releaseActor(shape->getActor());
    }
    FieldSamples samples(4, 5, plane);
    NxShape* shape = StaticField(scene, sdk->createHeightField(samples.Desc()), NxVec3(10, 0, 20));
    NxRaycastHit hit;
    EXPECT_FALSE(Down(*shape, 9.9f, 21, hit)) << "beside the field";
    EXPECT_FALSE(Down(*shape, 13.1f, 21, hit));
    // A slanted ray from outside the field's rectangle still finds the cell it enters above.
    ASSERT_TRUE(shape->raycast(NxRay{NxVec3(5, 10, 21.5f), NxVec3(1, -1, 0) * (1.0f / std::sqrt(2.0f))}, 100.0f,
                               0xFFFFFFFFu, hit, false));
    EXPECT_NEAR(hit.worldImpact.x - 10 + 2 * 1.5f, hit.worldImpact.y, 1e-4f);
}

TEST_F(RecordedHeightFieldTest, HoleFacesAreNeverMet)
{
    NxScene* scene = MakeScene();
    // Material 3 everywhere except the first cell's second face (material 1 of sample (0, 0)).
    FieldSamples samples(3, 3, [](NxU32, NxU32) { return 0; }, true, 3);
    samples.samples[0] = NxHeightFieldSample::Pack(0, 3, true, 1);
    NxShape* shape = StaticField(scene, sdk->createHeightField(samples.Desc()), NxVec3(), 0.01f, 1, 1, 1);
    NxRaycastHit hit;
    ASSERT_TRUE(Down(*shape, 0.2f, 0.7f, hit)) << "face 0 of the cell";
    EXPECT_EQ(0u, hit.faceID);
    EXPECT_FALSE(Down(*shape, 0.7f, 0.2f, hit)) << "face 1 is a hole";
    EXPECT_TRUE(Down(*shape, 1.7f, 0.2f, hit));
    EXPECT_EQ(5u, hit.faceID) << "faces after the hole keep their indices";
    EXPECT_FALSE(shape->checkOverlapSphere(NxSphere{NxVec3(0.9f, 0, 0.1f), 0.05f})) << "inside the hole";
    EXPECT_TRUE(shape->checkOverlapSphere(NxSphere{NxVec3(0.1f, 0, 0.9f), 0.05f}));
    // The high bits make the material 3 | 1 << 7, which is not the hole material 3.
    NxHeightFieldShapeDesc desc;
    desc.heightField = &static_cast<NxHeightFieldShape*>(shape)->getHeightField();
    desc.materialIndexHighBits = 1;
    desc.holeMaterial = 3;
    NxActor* high = MakeActor(scene, NxVec3(0, 5, 0), desc, false, 0.0f);
    ASSERT_NE(nullptr, high);
    EXPECT_TRUE(Down(*high->getShapes()[0], 1.7f, 1.7f, hit));
}

TEST_F(BulletHeightFieldTest, BodiesRestOnASlopedField)
{
    NxScene* scene = MakeScene();
    // 9 x 9 samples 1 apart, rising 0.1 per row: y = 0.1 x, slope angle atan(0.1).
    FieldSamples samples(9, 9, [](NxU32 i, NxU32) { return int(10 * i); });
    ASSERT_NE(nullptr, StaticField(scene, sdk->createHeightField(samples.Desc()), NxVec3(-4, 1, -4)));
    // With holes the field collides through its triangles instead.
    FieldSamples holed(9, 9, [](NxU32 i, NxU32) { return int(10 * i); }, true, 2);
    holed.samples[0] = NxHeightFieldSample::Pack(0, 5, true, 5);
    ASSERT_NE(nullptr, StaticField(scene, sdk->createHeightField(holed.Desc()), NxVec3(20, 1, -4), 0.01f, 1, 1, 5));
    NxActor* boxes[2] = { MakeBox(scene, NxVec3(0, 3, 0), NxVec3(0.5f, 0.5f, 0.5f), true),
                          MakeBox(scene, NxVec3(24, 3, 0), NxVec3(0.5f, 0.5f, 0.5f), true) };
    for (int i = 0; i < 240; ++i)
        Step(scene);
    for (NxActor* box : boxes)
    {
        // Friction holds a box on so gentle a slope: its centre rests half a side above the
        // plane, measured along the plane's normal.
        const NxVec3 p = box->getGlobalPosition();
        const float localX = p.x - (p.x > 10 ? 20.0f : -4.0f);
        const float planeY = 1.0f + 0.1f * localX;
        EXPECT_NEAR(0.5f * std::sqrt(1.0f + 0.01f), p.y - planeY, 0.03f) << p.x;
    }
}
