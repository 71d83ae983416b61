#include "Runtime/Mono/ScriptingListField.h"

#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingTypeKinds.h"

MonoClassField* GetListItemsField(int typeKind, MonoType* type)
{
    if (typeKind != kScriptingTypeGenericInst || type == nullptr)
        return nullptr;
    // The inflated class (List<T> of the field's T) carries the generic definition's name and fields.
    MonoClass* klass = mono_class_from_mono_type(type);
    if (klass == nullptr || mono_class_get_image(klass) != mono_get_corlib() ||
        std::strcmp(mono_class_get_name(klass), "List`1") != 0)
        return nullptr;
    void* iterator = nullptr;
    if (mono_class_get_fields(klass, &iterator) == nullptr)
        return nullptr;
    return mono_class_get_fields(klass, &iterator);
}
