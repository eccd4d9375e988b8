// Stopping a long kernel early: when the user presses Ctrl-C, or a signal
// handler raises, the running call ends with that error instead of running to
// completion. Kernels count their work and poll at coarse intervals; what a
// poll checks is installed by whoever runs the kernel (the binding layer runs
// the interpreter's signal handlers on the calling thread, the thread pool
// makes its workers watch the step's stop flag). With nothing installed a poll
// does nothing. Plain C++: kernels stay free of the interpreter.
#pragma once

#include <cstdint>

namespace vesko {

// Thrown by a poll whose check asked the call to stop. Whoever asked has
// recorded why: the binding layer's check leaves the handler's Python
// exception set, and a pool step keeps the failure that stopped it.
struct Interrupted {};

// What a poll runs: returns true when the running call must stop.
struct InterruptCheck {
    bool (*stop_requested)(void* context) = nullptr;
    void* context = nullptr;

    bool requested() const { return stop_requested && stop_requested(context); }
};

namespace interrupt {

// The check installed on the calling thread (empty when none is).
InterruptCheck current();

// Installs `check` on the calling thread for the life of the scope; the one
// installed before is restored at its end.
class Installed {
public:
    explicit Installed(InterruptCheck check);
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    InterruptCheck previous_;
};

// Runs the check installed on this thread; throws Interrupted when it asks to stop.
void poll();

// Work between two polls: about a million simple operations (a multiply-add,
// a table access, an amplitude update), which takes well under 10 ms on any
// current processor, so a poll costs nothing measurable next to the work.
constexpr std::uint64_t operations_per_poll = std::uint64_t{1} << 20;

}  // namespace interrupt

// Counts finished work and polls once a poll's worth has accumulated: kernels
// call add() after each unit of work, never per element.
class InterruptPoints {
public:
    explicit InterruptPoints(std::uint64_t units_per_poll = interrupt::operations_per_poll)
        : units_per_poll_(units_per_poll) {}

    void add(std::uint64_t units) {
        pending_ += units;
        if (pending_ >= units_per_poll_) {
            pending_ = 0;
            interrupt::poll();
        }
    }

private:
    std::uint64_t units_per_poll_;
    std::uint64_t pending_ = 0;
};

}  // namespace vesko
