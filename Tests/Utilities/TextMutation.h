#pragma once
// Mutations of fuzz seeds for the tests that drive fuzz targets: one to four edits, each a byte
// replaced by a random one, the text cut, one of the tokens inserted, or 1 to maxErase bytes erased.
#include <random>
#include <string>

template<size_t TokenCount>
std::string MutateText(std::string text, std::mt19937& random, const char* const (&tokens)[TokenCount],
                       unsigned maxErase = 8)
{
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e)
    {
        const size_t at = random() % text.size();
        switch (random() % 4)
        {
        case 0: text[at] = char(random()); break;
        case 1: text.resize(at); break;
        case 2: text.insert(at, tokens[random() % TokenCount]); break;
        default: text.erase(at, 1 + random() % maxErase); break;
        }
    }
    return text;
}
