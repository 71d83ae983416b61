#pragma once
// The runtime's element-type codes (mono_type_get_type) that the engine tests.
enum ScriptingTypeKind
{
    kScriptingTypeBoolean = 0x02,
    kScriptingTypeChar = 0x03,
    kScriptingTypeI1 = 0x04,
    kScriptingTypeU1 = 0x05,
    kScriptingTypeI2 = 0x06,
    kScriptingTypeU2 = 0x07,
    kScriptingTypeI4 = 0x08,
    kScriptingTypeU4 = 0x09,
    kScriptingTypeI8 = 0x0a,
    kScriptingTypeU8 = 0x0b,
    kScriptingTypeR4 = 0x0c,
    kScriptingTypeR8 = 0x0d,
    kScriptingTypeString = 0x0e,
    kScriptingTypeValueType = 0x11,
    kScriptingTypeClass = 0x12,
    kScriptingTypeGenericInst = 0x15,
    kScriptingTypeObject = 0x1c,
    kScriptingTypeSZArray = 0x1d,
};

// Class flag of an abstract class (mono_class_get_flags).
enum { kScriptingClassAbstractFlag = 0x80 };
