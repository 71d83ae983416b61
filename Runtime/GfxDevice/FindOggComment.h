#pragma once
// Looks up "TAG=value" comments of an Ogg stream (the movie decoder reads "DURATION").

// The text after "=" of the occurrence-th (0-based) comment starting with tag + "="
// (compared case-sensitively), or null. Null comment entries are skipped.
const char* FindOggComment(const char* const* comments, int commentCount, const char* tag, int occurrence);
