#pragma once
// Shared libraries opened the first time they are needed rather than at start: each library
// linked to the program costs every start its loading and relocation (the broker client and the
// ZIP writer bring TLS and crypto with them), though most runs never publish a frame or write a
// sigrok session.

#include <cstring>
#include <string>

namespace orvane {

// The library of `soname`, opened once for the whole process and kept; null with `why` set when
// it cannot be.
void* open_library(const char* soname, std::string& why);
// The address of `name` in `library`; null with `why` set when it is not there.
void* library_symbol(void* library, const char* name, std::string& why);

// Fills a table of functions: each `X(name)` of the list names a member of the table and the
// library's function of that name, whose type is taken from the library's own header.
#define ORVANE_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define ORVANE_LIBRARY_RESOLVE(name)                                                               \
    if (void* address = library_symbol(library, #name, why))                                       \
        std::memcpy(&table.name, &address, sizeof address);                                        \
    else                                                                                           \
        return false;

} // namespace orvane
