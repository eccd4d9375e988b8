// Room for a kernel's result array, handed out by whoever runs the kernel. The
// kernel asks for it once its checks have passed and it knows the length, then
// writes its result there. The array module hands out the storage of the very
// object its caller receives, so a result is written once and never copied;
// vesko_core's bindings hand out a VectorStorage and convert it afterwards.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vesko {

template <class T>
class ResultStorage {
public:
    // `allocate(count)` returns room for `count` values of T (uninitialised) or
    // throws; `allocate.bytes_each()`, where it has one, is what each value will
    // cost the caller once the call returns (see bytes_each below), sizeof(T)
    // otherwise (a plain function or lambda). It must outlive the kernel call.
    template <class Allocate>
        requires std::convertible_to<std::invoke_result_t<Allocate&, std::size_t>, T*>
    ResultStorage(Allocate& allocate)  // NOLINT: implicit, a kernel argument
        : context_(&allocate),
          allocate_([](void* context, std::size_t count) -> T* { return (*static_cast<Allocate*>(context))(count); }) {
        if constexpr (requires { allocate.bytes_each(); }) bytes_each_ = allocate.bytes_each();
    }

    T* operator()(std::size_t count) const { return allocate_(context_, count); }

    // The memory each value of the result costs in the end: sizeof(T) where the
    // caller keeps the storage as it is (an array), more where it then makes
    // objects of its own from every value (a list). A kernel whose result size
    // the caller chooses passes it to require_memory before it asks for room
    // or starts long work, so the check counts the caller's objects without
    // the kernel knowing what they are.
    std::uint64_t bytes_each() const { return bytes_each_; }

private:
    void* context_;
    T* (*allocate_)(void* context, std::size_t count);
    std::uint64_t bytes_each_ = sizeof(T);
};

// Leaves the values a vector grows by uninitialised (default-initialised), as
// ResultStorage promises: the kernel writes every value, so zeroing them first
// would be a wasted pass over the whole result (and would touch every page of
// a large one before its first gate, say).
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// A result kept in a vector that the caller converts once the kernel is done:
// the storage of every list-returning binding. `converted_bytes_each` is what
// the caller's own form of each value costs on top of the vector (the objects
// it makes of it), which the kernel's memory check adds through bytes_each().
template <class T>
class VectorStorage {
public:
    using Values = std::vector<T, UninitialisedAllocator<T>>;

    explicit VectorStorage(std::uint64_t converted_bytes_each = 0) : converted_bytes_each_(converted_bytes_each) {}

    T* operator()(std::size_t count) {
        values.resize(count);
        return values.data();
    }
    std::uint64_t bytes_each() const { return sizeof(T) + converted_bytes_each_; }

    Values values;

private:
    std::uint64_t converted_bytes_each_;
};

}  // namespace vesko
