#include "util/shared_library.hpp"

#include <dlfcn.h>

namespace vl {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& name) {
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return std::unexpected("cannot load " + name + ": " + (why ? why : "unknown error"));
    }
    return SharedLibrary(handle, name);
}

void* SharedLibrary::find(const char* symbol) const { return ::dlsym(handle_, symbol); }

}  // namespace vl
