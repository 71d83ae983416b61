// GUI elements, GUI layers, fonts and text meshes reached from C#: hit tests at the edges of a
// screen rectangle, the layer's choice of element, the GUI text's own material copy, values
// truncated to 16 bits, glyph records both ways, glyph requests of a dynamic font, and text mesh
// setters that rebuild only on change.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElementRegistry.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The tests build native elements, fonts and text meshes on a 640 x 480 screen, pass their script
// wrappers to C# methods by name, and compare the string that comes back and often the native
// state too. One fixture sets up the screen, render manager and recording device and serves two
// script classes, GUIElementCalls and FontBindingCalls. Objects made on the way are listed in
// world.objects, which the destructor empties first. New elements wait in the registry, so a test
// that searches a layer applies the pending changes beforehand.
class GUITestScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
};

class GUIElementBindingsTest : public BindingCallTest
{
protected:
    explicit GUIElementBindingsTest(const char* calls = "GUIElementCalls") : BindingCallTest(calls), m_Scope(&m_Device)
    {
        m_Caps = gGraphicsCaps;
        // Read before the next line replaces it, so that the destructor can put the earlier screen
        // back.
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_Manager = static_cast<RenderManager*>(Object::Produce(RenderManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
        // Settles whatever is still queued in the shared registry, so a test starts with no
        // changes but its own.
        GetGUIElementRegistry()->ApplyPendingChanges();
    }
    ~GUIElementBindingsTest() override
    {
        // The order matters: the objects go while the manager, screen and device still exist, then
        // the registry takes in their removal. The context pointer is cleared before the manager
        // is destroyed, so it doesn't point at a dead object.
        world.DestroyAll();
        GetGUIElementRegistry()->ApplyPendingChanges();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        SetScreenManager(m_PreviousScreen);
        gGraphicsCaps = m_Caps;
    }

    // T has to be among the named classes: a missing component is reported here, but the null is
    // still returned and callers use the result unchecked. Listing the game object hands its
    // destruction to the fixture.
    template<class T>
    T* Make(const char* name, std::initializer_list<const char*> classes)
    {
        Vorna::GameObject& go = CreateGameObjectWithHideFlags(name, true, 0, classes);
        world.objects.push_back(go.GetInstanceID());
        T* component = go.QueryComponent<T>();
        EXPECT_NE(component, nullptr) << name;
        return component;
    }
    // A texture element whose screen rectangle is its pixel inset.
    GUITexture* MakeTexture(const char* name, const Rectf& inset, float z, int layer = 0)
    {
        GUITexture* texture = Make<GUITexture>(name, { "Transform", "GUITexture" });
        Transform* transform = texture->GetGameObject().QueryComponent<Transform>();
        // Zero scale and position in x and y leave nothing but the inset to give the rectangle: an
        // inset of (10, 10, 100, 50) spans x 10 to 110 and y 10 to 60. The z position stays free
        // to order elements.
        transform->SetLocalScale(Vector3f(0, 0, 1));
        transform->SetLocalPosition(Vector3f(0, 0, z));
        texture->SetPixelInset(inset);
        texture->GetGameObject().SetLayer(layer);
        texture->SetEnabled(true);
        return texture;
    }
    // The values are written straight into the array's storage, so its element class has to be the
    // 32-bit float that the pointer type assumes.
    MonoArray* Floats(std::initializer_list<float> values)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().floatSingle, values.size());
        size_t i = 0;
        for (float v : values)
            GetScriptingArrayData<float>(array)[i++] = v;
        return array;
    }
    MonoArray* Ints(std::initializer_list<int> values)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().int32, values.size());
        size_t i = 0;
        for (int v : values)
            GetScriptingArrayData<int>(array)[i++] = v;
        return array;
    }
    std::string LayerHit(GUILayer* layer, float x, float y)
    {
        // Objects go in as the wrapper pointer itself, while the two floats go in by address.
        void* arguments[] = { Wrap(layer), &x, &y };
        return Call("LayerHit", arguments);
    }
    Font* MakeDynamicFont()
    {
        // A wide limit leaves the glyph texture room to grow; the destructor restores the saved
        // capabilities.
        gGraphicsCaps.maxTextureSize = 4096;
        Font* font = CreateObjectFromCode<Font>();
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        world.objects.push_back(font->GetInstanceID());
        world.objects.push_back(texture->GetInstanceID());
        font->SetConvertCase(-2);
        font->SetFontSize(16);
        // A file that can't be opened gives empty font data and no message at this point, so a
        // failure would show up later, in the glyph checks.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        font->GetFontData().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font->SetFontNames({ "DejaVu Sans" });
        font->SetTexture(texture);
        // Comes after the setters so that waking finds the data, names and texture in place.
        font->AwakeFromLoad(kDefaultAwakeFromLoad);
        return font;
    }
    // A font straight from code, without font data, names or texture. The tests use it for what a
    // font that isn't dynamic refuses.
    Font* MakeStaticFont()
    {
        Font* font = CreateObjectFromCode<Font>();
        world.objects.push_back(font->GetInstanceID());
        return font;
    }
    std::string Glyph(Font* font, int ch, int size)
    {
        void* arguments[] = { Wrap(font), &ch, &size };
        return Call("Glyph", arguments);
    }

    RecordingGfxDevice m_Device;
    // Declared after the device because members are built in this order and destroyed in reverse:
    // the scope holds the device's address and has to end first.
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_Caps;
    GUITestScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    RenderManager* m_Manager = nullptr;
};

class FontBindingCallsTest : public GUIElementBindingsTest
{
protected:
    FontBindingCallsTest() : GUIElementBindingsTest("FontBindingCalls") {}
};
}  // namespace

TEST_F(GUIElementBindingsTest, ElementsAreHitInsideTheirLeftAndBottomEdgesOnly)
{
    GUITexture* texture = MakeTexture("Texture", Rectf(10, 10, 100, 50), 0);
    // Five points as x, y pairs, one digit each in the answer. (10, 10) and (109.5, 59.5) hit; x =
    // 110 and y = 60 lie on the excluded right and top edges, and x = 9.9 falls short of the left
    // one.
    void* arguments[] = { Wrap(texture), Floats({ 10, 10, 110, 30, 50, 60, 109.5f, 59.5f, 9.9f, 30 }) };
    EXPECT_EQ(Call("HitTest", arguments), "10010 10,10,100,50") << "against the whole screen without a camera";

    Camera* camera = Make<Camera>("Camera", { "Transform", "Camera" });
    // The camera covers x 320 to 640 and y 240 to 480 of the screen, yet the point (10, 10) is
    // still expected to hit the element.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    float x = 10, y = 10;
    void* withCamera[] = { Wrap(texture), Wrap(camera), &x, &y };
    EXPECT_EQ(Call("HitTestWithCamera", withCamera), "True 10");
}

TEST_F(GUIElementBindingsTest, TheLayerFindsTheNearestElementItsCameraSees)
{
    GUILayer* layer = Make<GUILayer>("Camera", { "Transform", "Camera", "GUILayer" });
    Camera* camera = layer->GetGameObject().QueryComponent<Camera>();
    // Clears bit 5, so the camera doesn't see the element on layer 5.
    camera->SetCullingMask(~(1u << 5));
    MakeTexture("Near", Rectf(0, 0, 200, 200), 3);
    MakeTexture("Far", Rectf(0, 0, 300, 300), 1);
    // Has the highest z and lies on a layer the mask includes, yet is expected to be passed over:
    // layer 2 is left out of the search.
    MakeTexture("Ignored", Rectf(0, 0, 400, 400), 9, 2);
    MakeTexture("Culled", Rectf(0, 0, 400, 400), 8, 5);
    // The elements were made after the constructor settled the registry, so without this call the
    // layer wouldn't find them.
    GetGUIElementRegistry()->ApplyPendingChanges();
    struct Case { float x, y; const char* hit; };
    // (100, 100) lies in all four rectangles, and Near wins over Far with z 3 against 1. (250,
    // 250) is past Near's 200. (350, 350) lies in Ignored and Culled alone, so nothing is hit. The
    // last two points are off the screen.
    const Case cases[] = {
        { 100, 100, "Near" }, { 250, 250, "Far" }, { 350, 350, "none" }, { 700, 100, "none" }, { -1, 100, "none" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerHit(layer, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(GUIElementBindingsTest, TextureAndTextSettingsReadBackAsStored)
{
    GUITexture* texture = MakeTexture("Texture", Rectf(0, 0, 1, 1), 0);
    Texture2D* image = CreateObjectFromCode<Texture2D>();
    world.objects.push_back(image->GetInstanceID());
    void* textureArguments[] = { Wrap(texture), Wrap(image) };
    EXPECT_EQ(Call("Texture", textureArguments), "1,4 0.25 True");

    GUIText* text = Make<GUIText>("Text", { "Transform", "GUIText" });
    Font* font = CreateObjectFromCode<Font>();
    world.objects.push_back(font->GetInstanceID());
    void* textArguments[] = { Wrap(text), Wrap(font) };
    EXPECT_EQ(Call("Text", textArguments), "Hello 1 -1 -4 2.5 8 12 Italic False True []");
    // Checked on the native object too, so the cut is known to happen in what is stored: 65537 is
    // 65536 + 1, which leaves 1.
    EXPECT_EQ(text->GetAlignment(), 1) << "65537 keeps its low 16 bits";
}

// Setting a null border raises an empty NullReferenceException before self is looked at, so a
// destroyed texture with a null border reports the border; a border reaches a live texture whole.
TEST_F(GUIElementBindingsTest, ANullBorderIsRefusedBeforeSelf)
{
    // Invoked by hand because the test needs the exception's class and exact message. The count of
    // -1 accepts a method with any number of parameters.
    MonoMethod* method = mono_class_get_method_from_name(
        mono_class_from_name(world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly), "VornaTests",
                             "GUIElementCalls"),
        "SetBorder", -1);
    ASSERT_NE(method, nullptr);
    const auto setBorder = [&](MonoObject* texture, MonoObject* border) {
        void* arguments[] = { texture, border };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception == nullptr)
            return std::string("none");
        MonoMethod* getMessage = mono_class_get_method_from_name(mono_get_exception_class(), "get_Message", 0);
        MonoObject* failure = nullptr;
        MonoString* message = getMessage != nullptr
                                  ? reinterpret_cast<MonoString*>(mono_runtime_invoke(getMessage, exception, nullptr, &failure))
                                  : nullptr;
        // The quotes tell an empty message, '', from one that couldn't be read.
        return std::string(mono_class_get_name(mono_object_get_class(exception))) + " '" +
               (message != nullptr ? ScriptingStringToCpp(message).c_str() : "(no message)") + "'";
    };
    // Both arguments are bad here: the wrapper has ID 0 and the border is null. The empty message
    // shows that the border was examined first.
    EXPECT_EQ(setBorder(WrapperOfID("GUITexture", 0), nullptr), "NullReferenceException ''");

    GUITexture* texture = MakeTexture("Texture", Rectf(0, 0, 1, 1), 0);
    // mono_object_new allocates without running a constructor, so this border has no native record
    // behind it. It is refused like a null one, even for a live texture.
    MonoObject* border = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().rectOffset);
    EXPECT_EQ(setBorder(Wrap(texture), border), "NullReferenceException ''") << "a border without its record";
    // Starting values that differ from what the script sets, so the 1, -2 and 4 read below can't
    // be left over from before the call.
    texture->SetBorders(5, 6, 7, 8);
    void* arguments[] = { Wrap(texture) };
    EXPECT_EQ(Call("Border", arguments), "9 1,-2,3,4 False");
    EXPECT_EQ(texture->GetLeftBorder(), 1) << "a change to a border read back stays in the copy";
    EXPECT_EQ(texture->GetRightBorder(), -2);
    EXPECT_EQ(texture->GetBottomBorder(), 4);
}

TEST_F(GUIElementBindingsTest, ATextsMaterialIsItsOwnCopyMadeOnce)
{
    GUIText* text = Make<GUIText>("Text", { "Transform", "GUIText" });
    Material* shared = CreateObjectFromCode<Material>();
    world.objects.push_back(shared->GetInstanceID());
    shared->SetRenderQueue(3000);
    void* arguments[] = { Wrap(text), Wrap(shared) };
    EXPECT_EQ(Call("Material", arguments), "True False 3000 1234");
    ASSERT_NE(text->GetOwnMaterial(), nullptr);
    // The copy was made during the call and isn't in the list yet. Adding it lets the fixture
    // destroy it with the other objects.
    world.objects.push_back(text->GetOwnMaterial()->GetInstanceID());
    EXPECT_NE(text->GetOwnMaterial(), shared);
}

TEST_F(GUIElementBindingsTest, TextMeshesRebuildOnlyOnChange)
{
    TextMesh* mesh = Make<TextMesh>("Text", { "Transform", "MeshRenderer", "TextMesh" });
    Font* font = MakeDynamicFont();
    void* settings[] = { Wrap(mesh), Wrap(font) };
    const std::string answer = Call("TextMeshSettings", settings);
    // Thirty characters end inside the word "False"; what follows is left unchecked up to the
    // final "True".
    EXPECT_EQ(answer.substr(0, 30), "2 Right 2 0.5 3 6 20 Bold Fals") << answer;
    EXPECT_EQ(answer.substr(answer.size() - 4), "True");

    void* set[] = { Wrap(mesh), CreateScriptingString("Hi") };
    EXPECT_EQ(Call("TextMeshSet", set), "[Hi]");
    Mesh* built = mesh->GetMesh();
    ASSERT_NE(built, nullptr);
    const int vertices = built->GetVertexCount();
    EXPECT_GT(vertices, 0);
    // Emptying the mesh behind the component's back makes a rebuild visible. Setting "Hi" again
    // leaves it at 0 vertices, while "Hi!" fills the same mesh with more vertices than "Hi" had.
    built->Clear(false);
    EXPECT_EQ(Call("TextMeshSet", set), "[Hi]");
    EXPECT_EQ(built->GetVertexCount(), 0) << "the stored text rebuilds nothing";
    void* other[] = { Wrap(mesh), CreateScriptingString("Hi!") };
    EXPECT_EQ(Call("TextMeshSet", other), "[Hi!]");
    EXPECT_GT(built->GetVertexCount(), vertices);
    void* none[] = { Wrap(mesh), nullptr };
    EXPECT_EQ(Call("TextMeshSet", none), "[]");
}

TEST_F(FontBindingCallsTest, GlyphsAreFoundAfterTheRequestAndMissingOnesKeepTheRecord)
{
    Font* font = MakeDynamicFont();
    // Nothing has been requested yet. The 99 is what the script's record held before the lookup,
    // so a failed lookup must leave the record alone.
    EXPECT_EQ(Glyph(font, 'A', 0), "missing 99");
    void* request[] = { Wrap(font), CreateScriptingString("AB\t"), nullptr };
    int size = 0;
    request[2] = &size;
    EXPECT_EQ(Call("Request", request), "requested");
    const std::string glyph = Glyph(font, 'A', 0);
    EXPECT_EQ(glyph.substr(0, 2), "65") << glyph;
    EXPECT_NE(glyph.find(" 0 0 False"), std::string::npos) << glyph;
    // The tab was part of the request, but it gets no glyph, so the lookup fails just as it did
    // before the request.
    EXPECT_EQ(Glyph(font, '\t', 0), "missing 99");

    int a = 'A', tab = '\t';
    void* hasA[] = { Wrap(font), &a };
    void* hasTab[] = { Wrap(font), &tab };
    EXPECT_EQ(Call("Has", hasA), "True");
    EXPECT_EQ(Call("Has", hasTab), "False");

    Font* plain = MakeStaticFont();
    void* plainA[] = { Wrap(plain), &a };
    EXPECT_EQ(Call("Has", plainA), "False");
    LogCapture log;
    // Size 12 is an override, which this font doesn't support. The lookup logs that and still
    // fails without touching the record.
    EXPECT_EQ(Glyph(plain, 'A', 12), "missing 99");
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts.")) << log.Text();
}

TEST_F(FontBindingCallsTest, GlyphRecordsCrossBothWaysAndUnassignedIndicesTakeTheirPlace)
{
    Font* font = MakeStaticFont();
    // Each record carries its position in its values, as in x = 0 to 3. The index -1 stands at
    // position 1 and so comes back as 1, while 65, 300 and 66 keep theirs.
    void* arguments[] = { Wrap(font), Ints({ 65, -1, 300, 66 }) };
    EXPECT_EQ(Call("SetRecords", arguments),
              "65 0,0.25 -10 9 0 0 False | 1 1,0.25 -10 10 0 0 True | 300 2,0.25 -10 11 0 0 False | "
              "66 3,0.25 -10 12 0 0 False");
    EXPECT_TRUE(font->HasCharacterInTexture(300, 0, 0)) << "an index past the table is in the map";
    EXPECT_TRUE(font->HasCharacterInTexture(66, 0, 0));
    EXPECT_EQ(Glyph(font, 66, 0).substr(0, 10), "66 3,0.25 ");

    // Setting records replaces the whole set: one record remains, and 66 from the earlier call is
    // no longer found.
    void* negative[] = { Wrap(font), Ints({ -5 }) };
    Call("SetRecords", negative);
    EXPECT_EQ(font->GetCharacterRects().size(), 1u);
    EXPECT_FALSE(font->HasCharacterInTexture(66, 0, 0));

    void* none[] = { Wrap(font), nullptr };
    EXPECT_EQ(Call("SetRecords", none), "0");
}

TEST_F(FontBindingCallsTest, NamesAndMaterialsOfFonts)
{
    Font* font = MakeDynamicFont();
    // Element 1 is left unset. Mono arrays start out zeroed, so it is a null string, which reads
    // back as the empty name between the two commas.
    MonoArray* names = mono_array_new(mono_domain_get(), mono_get_string_class(), 3);
    GetScriptingArrayData<MonoString*>(names)[0] = CreateScriptingString("One");
    GetScriptingArrayData<MonoString*>(names)[2] = CreateScriptingString("Three");
    void* arguments[] = { Wrap(font), names };
    EXPECT_EQ(Call("Names", arguments), "One,,Three");

    Font* plain = MakeStaticFont();
    LogCapture log;
    // The same array is refused by a font that isn't dynamic: its names stay empty and the reason
    // is logged.
    void* plainArguments[] = { Wrap(plain), names };
    EXPECT_EQ(Call("Names", plainArguments), "");
    EXPECT_TRUE(log.Contains("Font.names can only be set for dynamic fonts.")) << log.Text();

    Material* material = CreateObjectFromCode<Material>();
    world.objects.push_back(material->GetInstanceID());
    // Unlike the names, the material can be set on a font that isn't dynamic.
    void* materialArguments[] = { Wrap(plain), Wrap(material) };
    EXPECT_EQ(Call("Material", materialArguments), "True True");
}
