#pragma once
// The engine string: the standard string bound to the String memory label.
#include <string>
#include "Runtime/Allocator/STLAllocator.h"

typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemStringId, 4> > EngineString;
