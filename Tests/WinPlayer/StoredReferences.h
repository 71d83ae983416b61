#pragma once
// The reference fields stored in a serialized file that carries type trees (format version 9,
// as the data-folder tool writes it): every "PPtr<...>" node of every object's stored layout,
// walked over the object's bytes, with where its (file ID, path ID) pair lies in the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StoredObject
{
    int32_t pathID = 0;
    int32_t typeID = 0;   // the class ID, or a negative ID of a per-object layout
    int16_t classID = 0;
};

struct StoredReference
{
    int32_t pathID = 0;     // the object that holds the field
    int32_t typeID = 0;
    int16_t classID = 0;
    std::string field;      // "TypeName.m_Field.Array[]..." below the object's root
    std::string className;  // the class the field names ("GameObject" of "PPtr<GameObject>", "$" dropped)
    size_t offset = 0;      // of the 32-bit file ID in the file; the 32-bit path ID follows
    int32_t fileID = 0;
    int32_t targetPathID = 0;
};

// False (with a message) when the file is not a little-endian version 9 file with type trees or an
// object's bytes do not follow its stored layout.
bool ReadStoredReferences(const std::string& bytes, std::vector<StoredObject>& objects,
                          std::vector<StoredReference>& references, std::string& error);
