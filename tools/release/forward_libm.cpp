// Linked into the release wheels built with Zig only. Zig's compiler runtime,
// which its static libc++ pulls in on some targets (aarch64), defines sin, cos
// and sincos itself, and a definition inside the module wins over the system
// libm's. The kernels must round exactly as the interpreter's math module does,
// so these definitions forward to the system libm, already loaded as a
// dependency of the module. Like everything but PyInit_vesko_core, they are
// not exported (hidden visibility, the export map).
#include <dlfcn.h>

namespace {

template <class Function>
Function system_libm(const char* name) {
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    void* function = libm ? dlsym(libm, name) : nullptr;
    if (!function) __builtin_trap();  // cannot happen: the module itself needs libm.so.6
    return reinterpret_cast<Function>(function);
}

}  // namespace

extern "C" {

double sin(double x) {
    static const auto function = system_libm<double (*)(double)>("sin");
    return function(x);
}

double cos(double x) {
    static const auto function = system_libm<double (*)(double)>("cos");
    return function(x);
}

void sincos(double x, double* sine, double* cosine) {
    static const auto function = system_libm<void (*)(double, double*, double*)>("sincos");
    function(x, sine, cosine);
}
}
