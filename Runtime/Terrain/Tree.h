#pragma once
// Tree (class 193): sits on a tree prefab's game object. Before the game object's mesh
// renderer is drawn it hands the renderer the wind at the renderer's bounds as the shader
// vector "_Wind" through the renderer's property block. No stored fields beyond the
// component's. Main thread.
#include "Runtime/BaseClasses/Component.h"

class Tree : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(Tree, Component)
public:
    Tree(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode) {}

    // Registers the "OnWillRenderObject" handler.
    static void InitializeClass();
    // The will-render-object bit, so that the renderer sends the message.
    uint32_t CalculateSupportedMessages() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // Clears the mesh renderer's property block and puts the wind in it as "_Wind"; nothing
    // without a component of exactly class MeshRenderer.
    void OnWillRenderObject();
};

// Replaces the placeholders of classes 182 (WindZone) and 193 (Tree).
void RegisterWindAndTreeClasses();
