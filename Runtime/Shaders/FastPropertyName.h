#pragma once
// An interned shader property name held as one 32-bit id. Built-in parameters
// carry their table in the top two bits (01 vector, 10 matrix, 11 texture);
// other names get running numbers from 0. -1 is "not initialised".

class FastPropertyName
{
public:
    FastPropertyName() : index(-1) {}
    explicit FastPropertyName(const char* name) : index(-1) { Init(name); }

    // Interns the text; safe from any thread. The same text always yields the same id.
    void Init(const char* name);
    // The text of the id; "<noninit>" for -1 or an id never given out. Takes the registry's lock.
    const char* GetName() const;
    bool IsValid() const { return index != -1; }

    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }

    // Serialized as one string field "name": reading interns it, writing stores GetName.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Frees the registry and the built-in lookups; the user-id counter is kept.
    static void CleanupNames();

    int index;
};

// The shader library's memory-profiler root ("Prismel"), under which interned name texts
// are charged; null (no root) until the shader library creates it.
void SetShaderLibraryAllocationRoot(void* root);
void* GetShaderLibraryAllocationRoot();
