// The per-thread interrupt check behind interrupt::poll.
#include "interrupt.hpp"

namespace vesko::interrupt {
namespace {

thread_local InterruptCheck installed;

}  // namespace

InterruptCheck current() { return installed; }

Installed::Installed(InterruptCheck check) : previous_(installed) { installed = check; }

Installed::~Installed() { installed = previous_; }

void poll() {
    if (installed.requested()) throw Interrupted{};
}

}  // namespace vesko::interrupt
