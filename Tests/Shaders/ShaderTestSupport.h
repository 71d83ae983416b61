#pragma once
// Shared pieces of the property-sheet and texture-environment tests: the texture fixture
// with the global sheet and the default texture ids saved and restored, and a texture
// stand-in with chosen id, dimension, bias, uv scale and texel size.
#include <vector>
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/Graphics/TextureTestSupport.h"

class ShaderPropertyTest : public TextureTest
{
protected:
    ShaderPropertyTest() : m_SavedGlobal(Prismel::GetGlobalProperties())
    {
        for (int d = 0; d <= kTexDimAny; ++d)
            m_SavedDefaults[d] = GetDefaultTextureIDForDimension(d);
        Prismel::SetGlobalProperties(&global);
    }
    ~ShaderPropertyTest() override
    {
        Prismel::SetGlobalProperties(m_SavedGlobal);
        for (int d = 0; d <= kTexDimAny; ++d)
            SetDefaultTextureIDForDimension(d, m_SavedDefaults[d]);
    }

    Prismel::PropertyValueSheet global;

private:
    Prismel::PropertyValueSheet* m_SavedGlobal;
    GfxTextureId m_SavedDefaults[kTexDimAny + 1];
};

// Keeps its users in a plain list, as a texture does.
class FakeTexEnvTexture : public Prismel::TexEnvTexture
{
public:
    FakeTexEnvTexture(GfxTextureId id, int dimension) : id(id), dimension(dimension) {}
    ~FakeTexEnvTexture()
    {
        for (Prismel::TexEnv* user : users)
            user->SetTextureUser(nullptr, -1);
    }
    void AddTexEnvUser(Prismel::TexEnv* user) override
    {
        user->SetTextureUser(this, int(users.size()));
        users.push_back(user);
    }
    void RemoveTexEnvUser(Prismel::TexEnv* user, int index) override
    {
        users.erase(users.begin() + index);
        for (size_t i = index; i < users.size(); ++i)
            users[i]->SetTextureUser(this, int(i));
        user->SetTextureUser(nullptr, -1);
    }
    GfxTextureId GetTexEnvTextureID() const override { return id; }
    int GetTexEnvDimension() const override { return dimension; }
    float GetTexEnvMipBias() const override { return bias; }
    void GetTexEnvUVScale(float& u, float& v) const override { u = uvScale[0]; v = uvScale[1]; }
    void GetTexEnvTexelSize(float out[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = texelSize[i];
    }

    GfxTextureId id;
    int dimension;
    float bias = 0.0f;
    float uvScale[2] = { 1.0f, 1.0f };
    float texelSize[4] = { 0.25f, 0.5f, 4.0f, 2.0f };
    std::vector<Prismel::TexEnv*> users;
};
