#pragma once
// LensFlare (class 123): a flare source of its own colour, brightness and occluding layers, at the
// game object's position or, when directional, infinitely far opposite its forward axis. It keeps
// one entry in the flare manager while enabled on an active game object. FlareLayer (class 124)
// switches flares on for the camera on its game object. The classes' registration also installs the
// lights' flare services and the cameras' flare drawing. Main thread only.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Utilities/BaseTypes.h"

class Flare;

class LensFlare : public Behaviour
{
    REGISTER_DERIVED_CLASS(LensFlare, Behaviour)
public:
    enum { kDefaultIgnoreLayers = 6 };

    LensFlare(MemLabelId label, ObjectCreationMode mode);
    ~LensFlare() override;

    // The Behaviour fields, "m_Flare" (0x800), "m_Color" (0x800), "m_Brightness", "m_IgnoreLayers",
    // "m_Directional".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the kTransformChanged handler.
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetBrightness(float brightness);
    void SetColor(const ColorRGBAf& color);
    void SetFlare(Flare* flare);
    PPtr<Flare> GetFlarePtr() const { return m_Flare; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers.m_Bits = layers; }
    float GetBrightness() const { return m_Brightness; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    bool GetDirectional() const { return m_Directional; }
    // -1 while the component has no entry.
    int GetHandle() const { return m_Handle; }
    // Sends the component's state to its entry.
    void UpdateFlareEntry();

private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color;
    float m_Brightness;
    BitField m_IgnoreLayers;
    bool m_Directional;
    int m_Handle;
};

class FlareLayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(FlareLayer, Behaviour)
public:
    FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    // Enters (or leaves) the camera of its game object in the flare manager.
    void AddToManager() override;
    void RemoveFromManager() override;
};

// Flare, LensFlare and FlareLayer; the lights' flare services and the cameras' flare drawing.
void RegisterFlareClasses();
