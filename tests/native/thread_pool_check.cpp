// Exercises the thread pool on its own, without Python: index order, the first
// failure rethrown on the caller, abandoned work, nested steps, fork() (where
// there is one) and a step stopped by the caller's interrupt check.
// Built and run by tests/test_thread_pool.py, and for Windows under Wine by
// .ci/wine.sh; prints "ok" when every check holds.
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/interrupt.hpp"
#include "parallel/thread_pool.hpp"

using vesko::parallel::parallel_for;

#define CHECK(condition)                                                       \
    do {                                                                       \
        if (!(condition)) {                                                    \
            std::printf("check failed at line %d: %s\n", __LINE__, #condition); \
            std::exit(1);                                                      \
        }                                                                      \
    } while (0)

static void check_slots(std::size_t n) {
    std::vector<std::size_t> out(n, 0);
    parallel_for(n, [&](std::size_t i) { out[i] = i * i + 1; });
    for (std::size_t i = 0; i < n; ++i) CHECK(out[i] == i * i + 1);
}

int main() {
    for (std::size_t n : {0u, 1u, 2u, 3u, 17u, 1000u, 100003u}) check_slots(n);

    // Every index runs exactly once.
    std::vector<std::atomic<int>> hits(50000);
    parallel_for(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
    for (auto& h : hits) CHECK(h.load() == 1);

    // The failure reaches the caller with its message; later work is abandoned.
    std::atomic<std::size_t> ran{0};
    std::string message;
    try {
        parallel_for(1000000, [&](std::size_t i) {
            ran.fetch_add(1);
            if (i == 10) throw std::runtime_error("task 10 failed");
        });
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    CHECK(message == "task 10 failed");
    CHECK(ran.load() < 1000000);

    // The pool is usable after a failure, and a step inside a task runs serially.
    std::vector<std::size_t> sums(64, 0);
    parallel_for(sums.size(), [&](std::size_t i) {
        std::vector<std::size_t> inner(100, 0);
        parallel_for(inner.size(), [&](std::size_t k) { inner[k] = k + i; });
        for (std::size_t v : inner) sums[i] += v;
    });
    for (std::size_t i = 0; i < sums.size(); ++i) CHECK(sums[i] == 4950 + 100 * i);

    // The caller's check asks to stop after 1000 tasks: the step ends with
    // Interrupted, every thread stops soon after (each polls after every task),
    // and the pool serves the next step. The check is only ever
    // run on the calling thread.
    for (int round = 0; round < 2; ++round) {
        struct StopAfter {
            std::atomic<std::size_t> done{0};
            std::thread::id caller = std::this_thread::get_id();
            std::atomic<bool> foreign_call{false};
        } state;
        const vesko::InterruptCheck check{[](void* context) {
                                              auto& s = *static_cast<StopAfter*>(context);
                                              if (std::this_thread::get_id() != s.caller) s.foreign_call = true;
                                              return s.done.load() >= 1000;
                                          },
                                          &state};
        bool interrupted = false;
        {
            vesko::interrupt::Installed installed(check);
            try {
                parallel_for(
                    1000000,
                    [&](std::size_t) {
                        std::this_thread::sleep_for(std::chrono::microseconds(20));
                        state.done.fetch_add(1);
                    },
                    1);
            } catch (const vesko::Interrupted&) {
                interrupted = true;
            }
        }
        CHECK(interrupted);
        CHECK(!state.foreign_call.load());
        // Stopped long before the end. Workers finish the items they hold and a
        // descheduled caller polls late on a loaded machine, so the bound leaves
        // room for a second of work past the stop, not for the whole step.
        CHECK(state.done.load() < 1000 + 100000);
        check_slots(100003);
    }
    // Without a check installed, polls do nothing.
    std::atomic<std::size_t> polled{0};
    parallel_for(10000, [&](std::size_t) { polled.fetch_add(1); }, 1);
    CHECK(polled.load() == 10000);

#if !defined(_WIN32)
    // A child forked after the pool ran gets a fresh pool; so does the parent.
    for (int round = 0; round < 3; ++round) {
        pid_t child = fork();
        CHECK(child >= 0);
        if (child == 0) {
            check_slots(100003);
            std::_Exit(0);
        }
        int status = 0;
        CHECK(waitpid(child, &status, 0) == child);
        CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        check_slots(100003);
    }
#endif

    CHECK(vesko::parallel::participant_count() >= 1);
    std::printf("ok %zu\n", vesko::parallel::participant_count());
    return 0;
}
