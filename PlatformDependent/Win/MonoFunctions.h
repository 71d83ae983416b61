/*
 * Describes the runtime's C interface so that it can be called through pointers found at run time.
 * MONO_FUNCTION_LIST is expanded by defining MONO_FUNCTION first; each row then becomes whatever
 * that definition makes of its return type, name and parameters. Rows are positional: one put in
 * the middle shifts the slots after it, and kMonoFunctionCount has to follow the number of rows. A
 * name must match the library's export, and the compiler cannot check a signature against the
 * library. A line comment inside the list would swallow the rows after it, because the backslashes
 * join them into one line.
 */
#pragma once
// The managed runtime's embedding functions as the engine sees them: opaque runtime
// types, callback types, and the list of the 188 entry points of the Mono function table
// in slot order. Nothing here links the runtime; the table (MonoLoader.h) holds one
// pointer per entry, filled by name when the runtime library is loaded.
#include <cstdint>

// A 32-bit integer, not the C++ bool, since the runtime's C code passes and returns four bytes.
// Any value other than 0 is true, so test it against 0 and not against 1.
typedef int32_t mono_bool;
// Raw bytes, as in the symbol data given to mono_debug_open_image_from_memory, whose size is
// passed separately.
typedef uint8_t mono_byte;
// One UTF-16 unit. For C++ this is a different type from char16_t and WCHAR, so pointers need a
// cast. mono_string_from_utf16 takes no length: its text must end in a zero unit.
typedef uint16_t mono_unichar2;

// An application domain. Objects, strings and arrays are created in one domain and die with it, so
// pointers to them must not be used after mono_domain_unload. Like the types below it is declared
// without a body: it can be pointed to, but not created, copied or measured here.
struct MonoDomain;
// A loaded assembly. From memory it takes two steps: mono_image_open_from_data_with_name makes an
// image, and mono_assembly_load_from makes the assembly from it. mono_assembly_get_image leads
// back to the image.
struct MonoAssembly;
// The metadata and code of one module, where lookups by name start. When it is opened with
// need_copy 0 it goes on reading the caller's buffer, which must then outlive it.
struct MonoImage;
// A class as the metadata describes it, independent of any domain. Its members are walked with an
// iterator: a void* that starts as null is passed by address with each call, until the call
// returns null.
struct MonoClass;
// A method without an object. mono_runtime_invoke runs exactly the method it is given, without
// virtual dispatch; mono_object_get_virtual_method finds the override first. For a static method
// the object is null.
struct MonoMethod;
// A reference to an object on the managed heap. The collector does not search ordinary native heap
// memory for references, so one kept there needs a handle from mono_gchandle_new. A boxed value's
// data is reached with mono_object_unbox.
struct MonoObject;
// A managed string, UTF-16 inside. mono_string_to_utf8 and mono_string_to_utf16 return new buffers
// that the caller must free. mono_string_new_len counts bytes, so its text needs no terminator.
struct MonoString;
// mono_array_new takes the class of the elements, while mono_array_new_full takes the class of the
// array itself, which mono_array_class_get makes from an element class and a rank.
struct MonoArray;
// mono_raise_exception does not return to its caller, so native cleanup has to be done before the
// call. In the other direction, mono_runtime_invoke hands a managed exception back through its exc
// parameter.
struct MonoException;
// A field's description, not its value. Reading copies the value into the caller's memory, which
// must be large enough for the field's type. The offset counts from the start of the object,
// header included.
struct MonoClassField;
// A type as a field, parameter or return value uses it. It can say "by reference", which a class
// cannot: compare mono_class_get_type with mono_class_get_byref_type.
struct MonoType;
// The parameters and return type of a method. The object of an instance method is not in the
// parameter count; mono_signature_is_instance tells whether there is one.
struct MonoMethodSignature;
// A class within one domain. Static fields have separate values in each domain, which is why
// mono_field_static_get_value takes this and not a class.
struct MonoVTable;
// Holds no value: to read a property, take its getter from mono_property_get_get_method and invoke
// it. The getter is null for a write-only property.
struct MonoProperty;
// The managed object that stands for a MonoType, which scripts see as System.Type. Unlike the
// MonoType it lives on the managed heap and belongs to the domain it was asked for.
struct MonoReflectionType;
// The managed object for a method. It is made for a domain and a reference class, so it must not
// be mistaken for the MonoMethod that mono_runtime_invoke needs.
struct MonoReflectionMethod;
// The managed object for an assembly in one domain; the functions that load or close assemblies
// take the MonoAssembly instead.
struct MonoReflectionAssembly;
// A thread known to the runtime. A native thread must call mono_thread_attach before it touches
// managed objects, and the result is what mono_thread_detach takes later.
struct MonoThread;
// The attributes found on a class, field or method; null when there are none. The holder gives it
// back with mono_custom_attrs_free.
struct MonoCustomAttrInfo;
// The profiler's own data, whose layout the runtime does not know. The pointer given at
// installation comes back as the first argument of the callbacks.
struct MonoProfiler;
// Storage for a parsed assembly name (mono_assembly_name_parse): the runtime's record
// is smaller than this; callers keep it on the stack, zeroed.
struct MonoAssemblyName
{
    // The runtime writes its record straight into these bytes, so the array must stay larger than
    // that record. The alignment of 8 suits the pointers the record holds.
    alignas(8) unsigned char storage[256];
};

// Status of the image and assembly open functions; 0 is success.
enum MonoImageOpenStatus { MONO_IMAGE_OK = 0, MONO_IMAGE_ERROR_ERRNO, MONO_IMAGE_MISSING_ASSEMBLYREF, MONO_IMAGE_IMAGE_INVALID };
// Symbol-file format of mono_debug_init (1: the runtime's own format).
enum MonoDebugFormat { MONO_DEBUG_FORMAT_NONE = 0, MONO_DEBUG_FORMAT_MONO = 1 };

// For mono_assembly_foreach, data is the MonoAssembly of the current step and userData the
// caller's pointer, passed through unchanged.
typedef void (*MonoFunc)(void* data, void* userData);
// Asked by the core CLR security layer about an image; a nonzero answer makes it count as platform
// code.
typedef mono_bool (*MonoCoreClrPlatformCB)(const char* imageName);
// Called for one stack frame after another, from the innermost outward. A nonzero return ends the
// walk early.
typedef mono_bool (*MonoStackWalk)(MonoMethod* method, int32_t nativeOffset, int32_t ilOffset, mono_bool managed,
                                   void* data);
// Answers the full path of a native plug-in library for a name asked by managed code, or null.
typedef const char* (*MonoFindPluginCallback)(const char* name);
// Receives the reachable objects of a liveness walk in batches.
typedef void (*MonoLivenessCallback)(MonoObject** objects, int count, void* userData);
// The shutdown callback of mono_profiler_install, which belongs to the older profiler interface.
typedef void (*MonoProfileFunc)(MonoProfiler* profiler);
// The runtime's current profiler interface: a handle per profiler, one callback per event.
struct MonoProfilerDesc;
// Comes from mono_profiler_create and names the profiler whose callback is being set. The
// mono_profiler_install functions take no handle.
typedef MonoProfilerDesc* MonoProfilerHandle;
// Garbage-collection events of the current interface (0: a collection starts, 5: it ended).
enum MonoProfilerGCEvent { MONO_GC_EVENT_START = 0, MONO_GC_EVENT_END = 5 };
// For mono_profiler_set_gc_event_callback. It has one parameter more than MonoProfileGCFunc, so a
// function written for one interface must not be cast to the other.
typedef void (*MonoProfilerGCEventCallback)(MonoProfiler* profiler, int event, uint32_t generation, mono_bool isSerial);
// Gets no class, unlike MonoProfileAllocFunc; mono_object_get_class supplies it. Allocation events
// also have to be switched on with mono_profiler_enable_allocations.
typedef void (*MonoProfilerGCAllocationCallback)(MonoProfiler* profiler, MonoObject* object);
// Serves three events: entering a method, leaving it, and leaving it because of an exception. The
// arguments do not tell them apart, so each needs a function of its own.
typedef void (*MonoProfileMethodFunc)(MonoProfiler* profiler, MonoMethod* method);
// The collection callback of the older interface, installed together with a heap-resize callback
// by mono_profiler_install_gc.
typedef void (*MonoProfileGCFunc)(MonoProfiler* profiler, int event, int generation);
// The size is 64 bits wide, like the results of mono_gc_get_used_size and mono_gc_get_heap_size.
typedef void (*MonoProfileGCResizeFunc)(MonoProfiler* profiler, int64_t newSize);
// Allocation callback of the older interface, which receives the class along with the new object.
typedef void (*MonoProfileAllocFunc)(MonoProfiler* profiler, MonoObject* object, MonoClass* klass);
// Called when an exception is thrown. The exception arrives as a plain MonoObject, not as a
// MonoException.
typedef void (*MonoProfileExceptionFunc)(MonoProfiler* profiler, MonoObject* exception);
// Reports a handler clause of a method that runs for an exception, by its type and its number
// within that method.
typedef void (*MonoProfileExceptionClauseFunc)(MonoProfiler* profiler, MonoMethod* method, int clauseType,
                                               int clauseNumber);

// MONO_FUNCTION(return type, name, parameter list) for each slot, in slot order.
#define MONO_FUNCTION_LIST \
    MONO_FUNCTION(void, mono_thread_suspend_all_other_threads, (void)) \
    MONO_FUNCTION(void, mono_thread_pool_cleanup, (void)) \
    MONO_FUNCTION(void, mono_threads_set_shutting_down, (void)) \
    MONO_FUNCTION(void, mono_runtime_set_shutting_down, (void)) \
    MONO_FUNCTION(mono_bool, mono_runtime_is_shutting_down, (void)) \
    MONO_FUNCTION(mono_bool, mono_domain_finalize, (MonoDomain *domain, uint32_t timeout)) \
    MONO_FUNCTION(void, mono_runtime_cleanup, (MonoDomain *domain)) \
    MONO_FUNCTION(MonoMethod*, mono_object_get_virtual_method, (MonoObject *obj, MonoMethod *method)) \
    MONO_FUNCTION(void, mono_verifier_set_mode, (int mode)) \
    MONO_FUNCTION(void, mono_security_set_mode, (int mode)) \
    MONO_FUNCTION(void, mono_add_internal_call, (const char *name, const void* method)) \
    MONO_FUNCTION(void, mono_jit_cleanup, (MonoDomain *domain)) \
    MONO_FUNCTION(MonoDomain *, mono_jit_init, (const char *file)) \
    MONO_FUNCTION(MonoDomain *, mono_jit_init_version, (const char *root_domain_name, const char *runtime_version)) \
    MONO_FUNCTION(int, mono_jit_exec, (MonoDomain *domain, MonoAssembly *assembly, int argc, char** argv)) \
    MONO_FUNCTION(MonoClass *, mono_class_from_name, (MonoImage *image, const char* name_space, const char *name)) \
    MONO_FUNCTION(MonoAssembly *, mono_domain_assembly_open, (MonoDomain *domain, const char *name)) \
    MONO_FUNCTION(MonoDomain *, mono_domain_create_appdomain, (char *friendly_name, char *configuration_file)) \
    MONO_FUNCTION(void, mono_domain_unload, (MonoDomain *domain)) \
    MONO_FUNCTION(MonoObject *, mono_object_new, (MonoDomain *domain, MonoClass *klass)) \
    MONO_FUNCTION(void, mono_runtime_object_init, (MonoObject *this_obj)) \
    MONO_FUNCTION(MonoObject*, mono_runtime_invoke, (MonoMethod *method, void *obj, void **params, MonoObject **exc)) \
    MONO_FUNCTION(void, mono_field_set_value, (MonoObject *obj, MonoClassField *field, void *value)) \
    MONO_FUNCTION(void, mono_field_get_value, (MonoObject *obj, MonoClassField *field, void *value)) \
    MONO_FUNCTION(uint32_t, mono_field_get_offset, (MonoClassField *field)) \
    MONO_FUNCTION(MonoClassField*, mono_class_get_fields, (MonoClass* klass, void **iter)) \
    MONO_FUNCTION(MonoMethod*, mono_class_get_methods, (MonoClass* klass, void **iter)) \
    MONO_FUNCTION(MonoDomain *, mono_domain_get, (void)) \
    MONO_FUNCTION(MonoDomain*, mono_get_root_domain, (void)) \
    MONO_FUNCTION(int32_t, mono_domain_get_id, (MonoDomain *domain)) \
    MONO_FUNCTION(void, mono_assembly_foreach, (MonoFunc func, void* user_data)) \
    MONO_FUNCTION(void, mono_image_close, (MonoImage *image)) \
    MONO_FUNCTION(void, mono_vorna_socket_security_enabled_set, (mono_bool enabled)) \
    MONO_FUNCTION(const char*, mono_image_get_name, (MonoImage *image)) \
    MONO_FUNCTION(MonoClass*, mono_get_object_class, (void)) \
    MONO_FUNCTION(void, mono_set_signal_chaining, (mono_bool chain_signals)) \
    MONO_FUNCTION(int, mono_vorna_seh_handler, (void* exceptionPointers)) \
    MONO_FUNCTION(void, mono_vorna_set_unhandled_exception_handler, (void* handler)) \
    MONO_FUNCTION(void, mono_set_commandline_arguments, (int argc, const char** argv, const char* baseDir)) \
    MONO_FUNCTION(mono_unichar2 *, mono_string_to_utf16, (MonoString *string_obj)) \
    MONO_FUNCTION(const char*, mono_field_get_name, (MonoClassField *field)) \
    MONO_FUNCTION(MonoType*, mono_field_get_type, (MonoClassField *field)) \
    MONO_FUNCTION(int, mono_type_get_type, (MonoType *type)) \
    MONO_FUNCTION(const char*, mono_method_get_name, (MonoMethod *method)) \
    MONO_FUNCTION(MonoImage *, mono_assembly_get_image, (MonoAssembly *assembly)) \
    MONO_FUNCTION(MonoClass*, mono_method_get_class, (MonoMethod *method)) \
    MONO_FUNCTION(MonoClass*, mono_object_get_class, (MonoObject *obj)) \
    MONO_FUNCTION(mono_bool, mono_class_is_valuetype, (MonoClass *klass)) \
    MONO_FUNCTION(uint32_t, mono_signature_get_param_count, (MonoMethodSignature *sig)) \
    MONO_FUNCTION(char *, mono_string_to_utf8, (MonoString *string_obj)) \
    MONO_FUNCTION(MonoString*, mono_string_new_wrapper, (const char *text)) \
    MONO_FUNCTION(MonoString*, mono_string_new_len, (MonoDomain *domain, const char *text, unsigned int length)) \
    MONO_FUNCTION(MonoString *, mono_string_from_utf16, (mono_unichar2 *data)) \
    MONO_FUNCTION(MonoClass*, mono_class_get_parent, (MonoClass *klass)) \
    MONO_FUNCTION(const char*, mono_class_get_namespace, (MonoClass *klass)) \
    MONO_FUNCTION(mono_bool, mono_class_is_subclass_of, (MonoClass *klass, MonoClass *klassc, mono_bool check_interfaces)) \
    MONO_FUNCTION(const char*, mono_class_get_name, (MonoClass *klass)) \
    MONO_FUNCTION(char*, mono_type_get_name, (MonoType *type)) \
    MONO_FUNCTION(MonoClass*, mono_type_get_class, (MonoType *type)) \
    MONO_FUNCTION(MonoException *, mono_exception_from_name_msg, (MonoImage *image, const char *name_space, const char *name, const char *msg)) \
    MONO_FUNCTION(void, mono_raise_exception, (MonoException *ex)) \
    MONO_FUNCTION(MonoClass*, mono_get_exception_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_array_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_string_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_boolean_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_byte_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_char_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_int16_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_int32_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_int64_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_single_class, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_double_class, (void)) \
    MONO_FUNCTION(MonoArray*, mono_array_new, (MonoDomain *domain, MonoClass *eclass, uintptr_t n)) \
    MONO_FUNCTION(MonoArray*, mono_array_new_full, (MonoDomain *domain, MonoClass *array_class, uintptr_t *lengths, intptr_t *lower_bounds)) \
    MONO_FUNCTION(MonoClass *, mono_array_class_get, (MonoClass *element_class, uint32_t rank)) \
    MONO_FUNCTION(int32_t, mono_class_array_element_size, (MonoClass *klass)) \
    MONO_FUNCTION(MonoReflectionType*, mono_type_get_object, (MonoDomain *domain, MonoType *type)) \
    MONO_FUNCTION(mono_bool, mono_class_is_generic, (MonoClass* klass)) \
    MONO_FUNCTION(mono_bool, mono_class_is_inflated, (MonoClass* klass)) \
    MONO_FUNCTION(MonoThread *, mono_thread_attach, (MonoDomain *domain)) \
    MONO_FUNCTION(void, mono_thread_detach, (MonoThread *thread)) \
    MONO_FUNCTION(void, mono_thread_exit, (void)) \
    MONO_FUNCTION(MonoThread *, mono_thread_current, (void)) \
    MONO_FUNCTION(void, mono_thread_set_main, (MonoThread *thread)) \
    MONO_FUNCTION(void, mono_set_find_plugin_callback, (MonoFindPluginCallback callback)) \
    MONO_FUNCTION(void, mono_security_enable_core_clr, (void)) \
    MONO_FUNCTION(void, mono_security_set_core_clr_platform_callback, (MonoCoreClrPlatformCB callback)) \
    MONO_FUNCTION(void, mono_runtime_unhandled_exception_policy_set, (int policy)) \
    MONO_FUNCTION(MonoClass*, mono_class_get_nesting_type, (MonoClass *klass)) \
    MONO_FUNCTION(MonoVTable *, mono_class_vtable, (MonoDomain *domain, MonoClass *klass)) \
    MONO_FUNCTION(MonoReflectionMethod*, mono_method_get_object, (MonoDomain *domain, MonoMethod *method, MonoClass *refclass)) \
    MONO_FUNCTION(MonoMethodSignature*, mono_method_signature, (MonoMethod *method)) \
    MONO_FUNCTION(MonoType*, mono_signature_get_params, (MonoMethodSignature *sig, void **iter)) \
    MONO_FUNCTION(MonoType*, mono_signature_get_return_type, (MonoMethodSignature *sig)) \
    MONO_FUNCTION(MonoType*, mono_class_get_type, (MonoClass *klass)) \
    MONO_FUNCTION(void, mono_set_ignore_version_and_key_when_finding_assemblies_already_loaded, (mono_bool value)) \
    MONO_FUNCTION(void, mono_debug_init, (MonoDebugFormat format)) \
    MONO_FUNCTION(void, mono_debug_open_image_from_memory, (MonoImage *image, const mono_byte *raw_contents, int size)) \
    MONO_FUNCTION(uint32_t, mono_field_get_flags, (MonoClassField *field)) \
    MONO_FUNCTION(MonoImage *, mono_image_open_from_data_full, (char *data, uint32_t data_len, mono_bool need_copy, MonoImageOpenStatus *status, mono_bool refonly)) \
    MONO_FUNCTION(MonoImage *, mono_image_open_from_data_with_name, (char *data, uint32_t data_len, mono_bool need_copy, MonoImageOpenStatus *status, mono_bool refonly, const char *name)) \
    MONO_FUNCTION(MonoAssembly*, mono_assembly_load_from, (MonoImage *image, const char *fname, MonoImageOpenStatus *status)) \
    MONO_FUNCTION(mono_bool, mono_assembly_fill_assembly_name, (MonoImage *image, MonoAssemblyName *aname)) \
    MONO_FUNCTION(char*, mono_stringify_assembly_name, (MonoAssemblyName *aname)) \
    MONO_FUNCTION(mono_bool, mono_assembly_name_parse, (const char* name, MonoAssemblyName* aname)) \
    MONO_FUNCTION(MonoAssembly*, mono_assembly_loaded, (MonoAssemblyName *aname)) \
    MONO_FUNCTION(int, mono_image_get_table_rows, (MonoImage *image, int table_id)) \
    MONO_FUNCTION(MonoClass *, mono_class_get, (MonoImage *image, uint32_t type_token)) \
    MONO_FUNCTION(mono_bool, mono_metadata_signature_equal, (MonoMethodSignature *sig1, MonoMethodSignature *sig2)) \
    MONO_FUNCTION(MonoObject *, mono_value_box, (MonoDomain *domain, MonoClass *klass, void* val)) \
    MONO_FUNCTION(MonoImage*, mono_class_get_image, (MonoClass *klass)) \
    MONO_FUNCTION(mono_bool, mono_signature_is_instance, (MonoMethodSignature *sig)) \
    MONO_FUNCTION(MonoMethod*, mono_method_get_last_managed, (void)) \
    MONO_FUNCTION(MonoClass*, mono_get_enum_class, (void)) \
    MONO_FUNCTION(MonoType*, mono_class_get_byref_type, (MonoClass *klass)) \
    MONO_FUNCTION(void, mono_field_static_get_value, (MonoVTable *vt, MonoClassField *field, void *value)) \
    MONO_FUNCTION(void, mono_vorna_set_embeddinghostname, (const char* name)) \
    MONO_FUNCTION(void, mono_set_assemblies_path, (const char* path)) \
    MONO_FUNCTION(uint32_t, mono_gchandle_new, (MonoObject *obj, mono_bool pinned)) \
    MONO_FUNCTION(MonoObject*, mono_gchandle_get_target, (uint32_t gchandle)) \
    MONO_FUNCTION(uint32_t, mono_gchandle_new_weakref, (MonoObject *obj, mono_bool track_resurrection)) \
    MONO_FUNCTION(mono_bool, mono_gchandle_is_in_domain, (uint32_t gchandle, MonoDomain* domain)) \
    MONO_FUNCTION(MonoReflectionAssembly*, mono_assembly_get_object, (MonoDomain *domain, MonoAssembly *assembly)) \
    MONO_FUNCTION(void, mono_gchandle_free, (uint32_t gchandle)) \
    MONO_FUNCTION(void, mono_stack_walk, (MonoStackWalk func, void* user_data)) \
    MONO_FUNCTION(char*, mono_pmip, (void* ip)) \
    MONO_FUNCTION(MonoObject*, mono_runtime_delegate_invoke, (MonoObject *delegate, void **params, MonoObject **exc)) \
    MONO_FUNCTION(MonoProperty*, mono_class_get_properties, (MonoClass* klass, void **iter)) \
    MONO_FUNCTION(MonoMethod*, mono_property_get_get_method, (MonoProperty *prop)) \
    MONO_FUNCTION(MonoObject *, mono_object_new_alloc_specific, (MonoVTable *vtable)) \
    MONO_FUNCTION(MonoObject *, mono_object_new_specific, (MonoVTable *vtable)) \
    MONO_FUNCTION(void, mono_gc_collect, (int generation)) \
    MONO_FUNCTION(int, mono_gc_max_generation, (void)) \
    MONO_FUNCTION(int64_t, mono_gc_get_used_size, (void)) \
    MONO_FUNCTION(int64_t, mono_gc_get_heap_size, (void)) \
    MONO_FUNCTION(MonoAssembly*, mono_image_get_assembly, (MonoImage *image)) \
    MONO_FUNCTION(MonoAssembly *, mono_assembly_open, (const char *filename, MonoImageOpenStatus *status)) \
    MONO_FUNCTION(mono_bool, mono_class_is_enum, (MonoClass *klass)) \
    MONO_FUNCTION(MonoType*, mono_class_enum_basetype, (MonoClass *klass)) \
    MONO_FUNCTION(int32_t, mono_class_instance_size, (MonoClass *klass)) \
    MONO_FUNCTION(unsigned int, mono_object_get_size, (MonoObject *o)) \
    MONO_FUNCTION(const char*, mono_image_get_filename, (MonoImage *image)) \
    MONO_FUNCTION(MonoAssembly*, mono_assembly_load_from_full, (MonoImage *image, const char *fname, MonoImageOpenStatus *status, mono_bool refonly)) \
    MONO_FUNCTION(MonoClass*, mono_class_get_interfaces, (MonoClass* klass, void **iter)) \
    MONO_FUNCTION(void, mono_assembly_close, (MonoAssembly *assembly)) \
    MONO_FUNCTION(MonoProperty *, mono_class_get_property_from_name, (MonoClass *klass, const char *name)) \
    MONO_FUNCTION(MonoMethod *, mono_class_get_method_from_name, (MonoClass *klass, const char *name, int param_count)) \
    MONO_FUNCTION(MonoClass *, mono_class_from_mono_type, (MonoType *type)) \
    MONO_FUNCTION(int, mono_class_get_rank, (MonoClass *klass)) \
    MONO_FUNCTION(MonoClass*, mono_class_get_element_class, (MonoClass *klass)) \
    MONO_FUNCTION(mono_bool, mono_vorna_class_is_interface, (MonoClass* klass)) \
    MONO_FUNCTION(mono_bool, mono_vorna_class_is_abstract, (MonoClass* klass)) \
    MONO_FUNCTION(mono_bool, mono_domain_set, (MonoDomain *domain, mono_bool force)) \
    MONO_FUNCTION(void, mono_thread_push_appdomain_ref, (MonoDomain* domain)) \
    MONO_FUNCTION(void, mono_thread_pop_appdomain_ref, (void)) \
    MONO_FUNCTION(int, mono_runtime_exec_main, (MonoMethod *method, MonoArray *args, MonoObject **exc)) \
    MONO_FUNCTION(MonoImage*, mono_get_corlib, (void)) \
    MONO_FUNCTION(MonoClassField *, mono_class_get_field_from_name, (MonoClass *klass, const char *name)) \
    MONO_FUNCTION(uint32_t, mono_class_get_flags, (MonoClass *klass)) \
    MONO_FUNCTION(uint32_t, mono_parse_default_optimizations, (const char* p)) \
    MONO_FUNCTION(void, mono_set_defaults, (int verboseLevel, uint32_t optimizations)) \
    MONO_FUNCTION(void, mono_config_parse, (const char *filename)) \
    MONO_FUNCTION(void, mono_set_dirs, (const char *assembly_dir, const char *config_dir)) \
    MONO_FUNCTION(void, mono_jit_parse_options, (int argc, char** argv)) \
    MONO_FUNCTION(void*, mono_object_unbox, (MonoObject *obj)) \
    MONO_FUNCTION(MonoObject*, mono_custom_attrs_get_attr, (MonoCustomAttrInfo *ainfo, MonoClass *attr_klass)) \
    MONO_FUNCTION(mono_bool, mono_custom_attrs_has_attr, (MonoCustomAttrInfo *ainfo, MonoClass *attr_klass)) \
    MONO_FUNCTION(MonoCustomAttrInfo*, mono_custom_attrs_from_field, (MonoClass *klass, MonoClassField *field)) \
    MONO_FUNCTION(MonoCustomAttrInfo*, mono_custom_attrs_from_method, (MonoMethod *method)) \
    MONO_FUNCTION(MonoCustomAttrInfo*, mono_custom_attrs_from_class, (MonoClass *klass)) \
    MONO_FUNCTION(void, mono_custom_attrs_free, (MonoCustomAttrInfo *ainfo)) \
    MONO_FUNCTION(void*, mono_vorna_liveness_calculation_begin, (MonoClass* filter, uint32_t capacity, MonoLivenessCallback callback, void* userData)) \
    MONO_FUNCTION(void, mono_vorna_liveness_calculation_end, (void* handle)) \
    MONO_FUNCTION(void, mono_vorna_liveness_calculation_from_root, (MonoObject* root, void* handle)) \
    MONO_FUNCTION(void, mono_vorna_liveness_calculation_from_statics, (void* handle)) \
    MONO_FUNCTION(void, mono_profiler_install, (MonoProfiler* profiler, MonoProfileFunc shutdownCallback)) \
    MONO_FUNCTION(void, mono_profiler_set_events, (int events)) \
    MONO_FUNCTION(void, mono_profiler_install_enter_leave, (MonoProfileMethodFunc enter, MonoProfileMethodFunc leave)) \
    MONO_FUNCTION(void, mono_profiler_install_gc, (MonoProfileGCFunc callback, MonoProfileGCResizeFunc heapResizeCallback)) \
    MONO_FUNCTION(void, mono_profiler_install_allocation, (MonoProfileAllocFunc callback)) \
    MONO_FUNCTION(void, mono_profiler_install_exception, (MonoProfileExceptionFunc throwCallback, MonoProfileMethodFunc methodLeave, MonoProfileExceptionClauseFunc clauseCallback)) \
    MONO_FUNCTION(void, g_free, (void* memory)) \
    MONO_FUNCTION(void, mono_trace_set_level_string, (const char *value)) \
    MONO_FUNCTION(void, mono_trace_set_mask_string, (const char *value)) \
    MONO_FUNCTION(MonoProfilerHandle, mono_profiler_create, (MonoProfiler* profiler)) \
    MONO_FUNCTION(void, mono_profiler_set_gc_event_callback, (MonoProfilerHandle handle, MonoProfilerGCEventCallback callback)) \
    MONO_FUNCTION(mono_bool, mono_profiler_enable_allocations, (void)) \
    MONO_FUNCTION(void, mono_profiler_set_gc_allocation_callback, (MonoProfilerHandle handle, MonoProfilerGCAllocationCallback callback)) \

// Number of slots of the Mono function table.
enum { kMonoFunctionCount = 188 };
