// A sequence argument of module-class instances read in place: each instance is
// held (a reference and a shared borrow) until the call ends, so a kernel can read
// large immutable records without copying their fields.
#pragma once

#include <algorithm>
#include <vector>

#include "convert.hpp"
#include "instance.hpp"

namespace vesko::py {

template <ModuleClass T>
class BorrowedSequence {
public:
    BorrowedSequence() = default;
    BorrowedSequence(BorrowedSequence&& other) noexcept
        : objects_(std::move(other.objects_)), values_(std::move(other.values_)) {}
    BorrowedSequence(const BorrowedSequence&) = delete;
    BorrowedSequence& operator=(const BorrowedSequence&) = delete;
    BorrowedSequence& operator=(BorrowedSequence&&) = delete;
    ~BorrowedSequence() {
        for (PyObject* object : objects_) {
            --reinterpret_cast<InstanceHeader*>(object)->borrow;
            Py_DECREF(object);
        }
    }

    void reserve(std::size_t capacity) {
        objects_.reserve(capacity);
        values_.reserve(capacity);
    }

    // Takes a shared borrow of `object` (an instance of T) and keeps it alive.
    void append(PyObject* object) {
        // Grow first, so that nothing can throw once the borrow is taken.
        if (objects_.size() == objects_.capacity()) reserve(std::max<std::size_t>(8, 2 * objects_.size()));
        acquire_shared(reinterpret_cast<InstanceHeader*>(object));
        Py_INCREF(object);
        objects_.push_back(object);
        values_.push_back(&instance_value<T>(object));
    }

    // The records, in sequence order; valid until this object is destroyed.
    const std::vector<const T*>& values() const { return values_; }

private:
    std::vector<PyObject*> objects_;
    std::vector<const T*> values_;
};

template <ModuleClass T>
struct Converter<BorrowedSequence<T>> {
    static BorrowedSequence<T> from_py(PyObject* object) {
        SequenceReader reader(object);
        BorrowedSequence<T> sequence;
        sequence.reserve(reader.capacity_hint());
        while (Ref item = reader.next()) {
            check_instance(item.get(), class_type<T>());
            sequence.append(item.get());
        }
        return sequence;
    }
};

}  // namespace vesko::py
