#pragma once
// FloatCurve: a clip's curve of one float property (attribute) of a component of class classID
// at path; script is the script class when the component is a script, else null. The binding
// hash is the legacy binder's cache (0 until computed, never stored).
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"

class MonoScript;

struct FloatCurve
{
    EngineString path;
    EngineString attribute;
    int classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.TransferWithTypeString(classID, "classID", "int");
        transfer.TransferWithTypeString(script, "script", "PPtr<MonoScript>");
    }
};

// The fewest stored bytes of the record: a curve of no keys, two empty strings, the class ID and a reference.
template<> struct StoredRecordLayout<FloatCurve> { static constexpr int kMinimumSize = 32; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
