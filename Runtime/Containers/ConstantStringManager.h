#pragma once
// Process-wide table of texts that occur very often ("" and "TextMesh"); a
// ConstantString equal to one of them points into the table and costs no allocation.
#include "Runtime/Utilities/dynamic_array.h"

class ConstantStringManager
{
public:
    ConstantStringManager();
    // Frees every text under StaticString and the table's storage.
    ~ConstantStringManager();

    // The table's pointer for a text equal to text, or null.
    const char* FindString(const char* text) const;
    // Appends a copy of text (label StaticString).
    void AddConstantString(const char* text);
    const char* GetEmptyString() const { return m_Strings[0]; }
    size_t GetStringCount() const { return m_Strings.size(); }

private:
    dynamic_array<const char*> m_Strings;
    void* m_RootOwner;
};

// Null before the manager is created and after it is destroyed.
ConstantStringManager* GetConstantStringManager();
// Creates the manager (label String, allocation root "SharedStrings") if it does not exist.
void InitializeConstantStringManager();
void CleanupConstantStringManager();
