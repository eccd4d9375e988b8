// Room for a kernel's result array, handed out by whoever runs the kernel. The
// kernel asks for it once its checks have passed and it knows the length, then
// writes its result there. The array module hands out the storage of the very
// object its caller receives, so a result is written once and never copied.
#pragma once

#include <cstddef>

namespace vesko {

template <class T>
class ResultStorage {
public:
    // `allocate(count)` returns room for `count` values of T (uninitialised) or
    // throws; it must outlive the kernel call.
    template <class Allocate>
    ResultStorage(Allocate& allocate)  // NOLINT: implicit, a kernel argument
        : context_(&allocate),
          allocate_([](void* context, std::size_t count) -> T* { return (*static_cast<Allocate*>(context))(count); }) {}

    T* operator()(std::size_t count) const { return allocate_(context_, count); }

private:
    void* context_;
    T* (*allocate_)(void* context, std::size_t count);
};

}  // namespace vesko
