#pragma once
// PreloadData (class 150): the asset at local file ID 1 of a level's shared-assets
// file; it lists the assets that the level needs loaded before its scene objects.
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class PreloadData : public NamedObject
{
    REGISTER_DERIVED_CLASS(PreloadData, NamedObject)
public:
    typedef std::vector<PPtr<Object>, stl_allocator<PPtr<Object>, kMemBaseObjectId> > AssetList;

    PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // The serialized form: "m_Name", then "m_Assets" (vector of PPtr<Object>, meta flags 0).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    AssetList m_Assets;
};

// Replaces the placeholder of class 150 (before RegisterAllClasses); the register
// callback also installs the class's transfer slots.
void RegisterPreloadDataClass();
