#include "platform/loaded_library.h"

#include <dlfcn.h>

namespace orvane {

void* open_library(const char* soname, std::string& why) {
    // Local: its names stay out of the way of every other library's.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        why = error ? error : std::string(soname) + " could not be loaded";
    }
    return library;
}

void* library_symbol(void* library, const char* name, std::string& why) {
    dlerror();
    void* address = dlsym(library, name);
    if (!address) {
        const char* error = dlerror();
        why = error ? error : std::string(name) + " is missing";
    }
    return address;
}

} // namespace orvane
