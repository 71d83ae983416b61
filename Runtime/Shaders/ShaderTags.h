#pragma once
// The shader tag registry: tag names and tag values interned to integer ids, compared without
// regard to ASCII letter case (the first spelling registered is the stored text). Ids are
// handed out from 0 upward in order of first use. Main thread (and the loading thread under the
// shader parser's lock); not locked itself.
namespace Prismel
{
// The id of the text, registering it when new (label kMemShader). Null reads as "".
int TagNameToID(const char* text);
// The id of the text, or -1 when it was never registered (registers nothing).
int FindTagID(const char* text);
// The registered text of an id, else "<unknown tag>".
const char* TagIDToText(int id);
// Whether two texts are equal without regard to ASCII letter case (how tags compare).
bool TagTextEquals(const char* a, const char* b);
// Forgets every tag (shutdown); ids start again from 0.
void CleanupTagNames();
}
