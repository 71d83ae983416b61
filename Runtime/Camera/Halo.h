#pragma once
// Halo (class 122): a soft disc of its own colour and radius around the game object, drawn by the
// scene's halo manager while the component is enabled on an active game object. HaloLayer (class
// 125) has no fields and no behaviour; the halo drawing does not look for it. Main thread only.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/PackedColor32.h"

class Halo : public Behaviour
{
    REGISTER_DERIVED_CLASS(Halo, Behaviour)
public:
    Halo(MemLabelId label, ObjectCreationMode mode);
    ~Halo() override;

    // The Behaviour fields, "m_Color" (0x800), "m_Size" (0x800).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the kTransformChanged handler.
    static void InitializeClass();

    // Colour (128, 128, 128, 255), size 5.
    void Reset() override;
    // Refreshes the entry unless bit 0 of mode is set; makes the halo material when it is missing.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const PackedColor32& GetColor() const { return m_Color; }
    float GetSize() const { return m_Size; }
    void SetColor(const PackedColor32& color) { m_Color = color; }
    void SetSize(float size) { m_Size = size; }
    // 0 while the component has no entry.
    int GetHandle() const { return m_Handle; }
    // Sends the position, colour, size and layer to the entry (when there is one).
    void RefreshEntry();

private:
    PackedColor32 m_Color;
    float m_Size;
    int m_Handle;
};

class HaloLayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(HaloLayer, Behaviour)
public:
    HaloLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Halo, HaloLayer and HaloManager, and the lights' halo services.
void RegisterHaloClasses();
