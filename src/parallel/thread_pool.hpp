// The process-wide data-parallel thread pool: a parallel map over an index
// range. Standard library and POSIX only; nothing here knows about Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "../runtime/interrupt.hpp"

namespace vesko::parallel {

// Runs fn(context, begin, end) over disjoint chunks covering [0, n) on the pool's
// workers and the calling thread; returns once every chunk has run or been
// abandoned. The first exception thrown by a chunk is rethrown here, on the
// calling thread, after the remaining chunks have been abandoned.
using RangeFunction = void (*)(void* context, std::size_t begin, std::size_t end);
void run_chunked(std::size_t n, RangeFunction fn, void* context);

// Threads that take part in one parallel step (the workers plus the caller):
// the logical processors in the process's affinity mask when the pool was made.
std::size_t participant_count();

// task(i) for every i in [0, n). Each task writes only its own result slot i,
// so results are in index order and never depend on the number of workers.
// The first failure is rethrown on the calling thread and the rest abandoned.
// Every `items_per_poll` tasks (0: never) each thread polls its interrupt
// check (interrupt.hpp): the caller's own check on the calling thread, the
// step's stop flag on a worker, so an interrupted step stops within a few
// polls and the call unwinds. Called from inside a task, it runs serially on
// that worker.
template <class F>
void parallel_for(std::size_t n, F&& task, std::uint64_t items_per_poll = 0) {
    using Task = std::remove_reference_t<F>;
    struct Context {
        Task* task;
        std::uint64_t items_per_poll;
    } context{&task, items_per_poll};
    RangeFunction run = [](void* opaque, std::size_t begin, std::size_t end) {
        const Context& step = *static_cast<const Context*>(opaque);
        Task& body = *step.task;
        InterruptPoints points(step.items_per_poll == 0 ? UINT64_MAX : step.items_per_poll);
        for (std::size_t i = begin; i < end; ++i) {
            body(i);
            points.add(1);
        }
    };
    run_chunked(n, run, &context);
}

}  // namespace vesko::parallel
