/*
 * Keeps a game object's text as a mesh for its MeshRenderer. Loading and the setters lead to
 * ApplyToMesh, which takes a laid-out text from the TextMeshGenerator2 cache, scales and places
 * it, and copies it into a mesh this component owns. SetupMeshRenderer hands that mesh over
 * without laying the text out again. Mesh and fallback font are kept by instance ID, so either can
 * be destroyed elsewhere and is then made or looked up again. RegisterTextMeshClass connects the
 * class, its add-component handler and the rebuild callback.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(TextMesh)
INSTANTIATE_TEMPLATE_TRANSFER(TextMesh)

namespace
{
// The built-in font by instance ID, so that a font unloaded since is looked up again.
int s_TextMeshDefaultFontID = 0;

void OnTextMeshDidAddComponent(void* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(static_cast<Vorna::Component*>(receiver))->SetupMeshRenderer();
}

MeshRenderer* ExactMeshRenderer(const Vorna::GameObject* go)
{
    return go != nullptr ? go->QueryComponentExactType<MeshRenderer>() : nullptr;
}
}  // namespace

TextMesh::TextMesh(MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode), m_OffsetZ(0.0f), m_Alignment(0), m_Anchor(0), m_CharacterSize(1.0f),
      m_LineSpacing(1.0f), m_TabSize(4.0f), m_FontSize(0), m_FontStyle(0), m_RichText(true), m_MeshID(0)
{
}

TextMesh::~TextMesh()
{
    // The mesh is owned and goes with the component; the lookup by ID avoids a stale pointer if it
    // was destroyed earlier.
    DestroySingleObject(Object::IDToPointer(m_MeshID));
    m_MeshID = 0;
}

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    // Order and names are the stored layout, which differs from the order of the members: m_Anchor
    // comes before m_Alignment. Align follows the text and the bool, whose sizes could leave the
    // next field off its boundary. m_MeshID is left out because the mesh is built again from these
    // values.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
}

void TextMesh::Reset()
{
    // Puts back the constructor's values but leaves text, font and mesh as they are, and does not
    // rebuild.
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_FontSize = 0;
    m_FontStyle = 0;
    m_RichText = true;
}

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive())
    {
        // The mesh is handed over before it is filled: ApplyToMesh can return early, and the
        // renderer then still has this component's mesh.
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

void TextMesh::InitializeClass()
{
    // Covers a MeshRenderer that is added after this component.
    Vorna::GameObject::RegisterMessageHandler(ClassID(TextMesh), kDidAddComponent, &OnTextMeshDidAddComponent,
                                              kNoMessageParameter);
}

Mesh* TextMesh::GetMesh()
{
    if (Object* kept = Object::IDToPointer(m_MeshID))
        return static_cast<Mesh*>(kept);
    Mesh* mesh = CreateObjectFromCode<Mesh>(kInstantiateOrCreateFromCodeAwakeFromLoad, MemLabelId(kMemBaseObjectId));
    m_MeshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    if (mesh != nullptr)
        mesh->SetHideFlags(kHiddenNotSaved);
    return mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    if (Object* kept = Object::IDToPointer(s_TextMeshDefaultFontID))
        return static_cast<Font*>(kept);
    Object* object = GetBuiltinResourceManager().GetResource(CLASS_Font, "Arial.ttf");
    Font* font = object != nullptr && object->IsDerivedFrom(CLASS_Font) ? static_cast<Font*>(object) : nullptr;
    // 0 after a failed lookup makes the next call ask the resource manager again.
    s_TextMeshDefaultFontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

void TextMesh::SetupMeshRenderer()
{
    if (!IsActive())
        return;
    if (MeshRenderer* renderer = ExactMeshRenderer(GetGameObjectPtr()))
        renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    Font* font = GetFont();
    // A wrap width of 0 turns wrapping off, and pixelCorrect is false because the quads are scaled
    // afterwards. The generator stays the cache's; its mesh is only read and copied below.
    TextMeshGenerator2* generator = TextMeshGenerator2::Get(UTF16String(m_Text.c_str()), font, m_Anchor, m_Alignment, 0.0f,
                                                            m_TabSize, m_LineSpacing, m_RichText, false, m_FontSize,
                                                            m_FontStyle);
    if (generator == nullptr || generator->GetMesh() == nullptr)
        return;
    const float width = generator->GetRect().width, height = generator->GetRect().height;
    // The negative width and doubled height make GetTextOffset return the shift of the block from
    // the origin. For a width of 100 and a height of 20, anchor 4 gives x = -50 and y = (40 - 20)
    // / 2 = 10, which centres it both ways.
    Vector2f offset = generator->GetTextOffset(Rectf(0.0f, 0.0f, -width, height * 2.0f));
    // Layout has already moved centred lines left by half their width and right-aligned ones by
    // all of it. This undoes that for the block as a whole, so the anchor alone places it: with
    // alignment 1 the x above becomes -50 + 50 = 0.
    if (m_Alignment == 1)
        offset.x += width * 0.5f;
    else if (m_Alignment == 2)
        offset.x += width;
    const float pixelScale = font != nullptr ? font->GetPixelScale() : 1.0f;
    // Layout y grows downward, hence the negative y factor. The offsets are multiplied by the
    // scale up front, while m_OffsetZ goes in unscaled.
    const Vector3f scale(m_CharacterSize * pixelScale, -m_CharacterSize * pixelScale, m_CharacterSize * pixelScale);
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(scale.x * offset.x, -scale.y * offset.y, m_OffsetZ));
    matrix.Scale(scale);
    const Mesh& source = *generator->GetMesh();
    mesh->CopyTransformed(source, matrix);
    AABB bounds;
    TransformAABB(source.GetBounds(), matrix, bounds);
    mesh->SetBounds(bounds);
    if (MeshRenderer* renderer = ExactMeshRenderer(GetGameObjectPtr()))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

void TextMesh::SetText(const char* text)
{
    // Null counts as empty text, and the length == 0 test below keeps memcmp from being given a
    // null pointer.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == m_Text.size() && (length == 0 || std::memcmp(text, m_Text.data(), length) == 0))
        return;
    m_Text.assign(text != nullptr ? text : "", length);
    ApplyToMesh();
}

void TextMesh::SetFont(Font* font) { SetFontInstanceID(font != nullptr ? font->GetInstanceID() : 0); }

void TextMesh::SetFontInstanceID(int fontInstanceID)
{
    if (fontInstanceID == m_Font.GetInstanceID())
        return;
    m_Font.SetInstanceID(fontInstanceID);
    ApplyToMesh();
}

// The value is converted to the stored type before the comparison, so the test sees exactly what
// the field would hold.
#define TEXT_MESH_SETTER(Name, Type, field, Stored) \
    void TextMesh::Set##Name(Type value)            \
    {                                               \
        if (field == Stored(value))                 \
            return;                                 \
        field = Stored(value);                      \
        ApplyToMesh();                              \
    }
TEXT_MESH_SETTER(FontSize, int, m_FontSize, int)
TEXT_MESH_SETTER(FontStyle, int, m_FontStyle, int)
TEXT_MESH_SETTER(Alignment, int, m_Alignment, SInt16)
TEXT_MESH_SETTER(Anchor, int, m_Anchor, SInt16)
TEXT_MESH_SETTER(OffsetZ, float, m_OffsetZ, float)
TEXT_MESH_SETTER(CharacterSize, float, m_CharacterSize, float)
TEXT_MESH_SETTER(LineSpacing, float, m_LineSpacing, float)
TEXT_MESH_SETTER(TabSize, float, m_TabSize, float)
TEXT_MESH_SETTER(RichText, bool, m_RichText, bool)
#undef TEXT_MESH_SETTER

void RebuildAllTextMeshesNow()
{
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(CLASS_TextMesh, &meshes);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

void RegisterTextMeshClass()
{
    SetClassRegistrationWithTransferSlots<TextMesh>(&TextMesh::InitializeClass);
    SetRebuildAllTextMeshesCallback(&RebuildAllTextMeshesNow);
}
