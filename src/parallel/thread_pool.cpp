// The process-wide pool behind parallel_for: made on first use with one
// participant per logical processor of the affinity mask (the caller is one of
// them), stopped before fork() and made again on the next use on either side.
#include "thread_pool.hpp"

#include "../runtime/interrupt.hpp"

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../runtime/thread_storage.hpp"

namespace vesko::parallel {
namespace {

// One parallel step. Lives on the caller's stack; the caller does not return
// before every worker that joined the step has left it.
struct Job {
    RangeFunction fn;
    void* context;
    std::size_t n;
    std::size_t chunk;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};  // the stop flag: set by the first failure
    std::mutex error_mutex;
    std::exception_ptr error;
    // Set in a child forked by a signal handler during the step: the workers
    // did not come along, so the step can neither finish nor wait for them.
    std::atomic<bool> workers_lost{false};
    // The caller's own check (its interpreter's signals); workers have none.
    InterruptCheck caller_check;

    // A poll inside the step stops once the step has failed, and on the caller
    // also when its own check asks to. Workers only ever read the flag.
    static bool worker_stop_requested(void* context) {
        return static_cast<const Job*>(context)->failed.load(std::memory_order_relaxed);
    }
    static bool caller_stop_requested(void* context) {
        const Job& job = *static_cast<const Job*>(context);
        return job.failed.load(std::memory_order_relaxed) || job.caller_check.requested();
    }

    void record_failure(std::exception_ptr failure) {
        std::lock_guard lock(error_mutex);
        if (!error) error = std::move(failure);
        failed.store(true, std::memory_order_relaxed);
    }

    // Takes chunks until none is left or a chunk has failed. On the caller it
    // also polls between chunks.
    void work(bool on_caller) {
        interrupt::Installed check({on_caller ? &Job::caller_stop_requested : &Job::worker_stop_requested, this});
        while (!failed.load(std::memory_order_relaxed)) {
            try {
                if (on_caller) interrupt::poll();
                const std::size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
                if (begin >= n) return;
                fn(context, begin, std::min(n, begin + chunk));
            } catch (...) {
                record_failure(std::current_exception());
            }
        }
    }

    // The caller's poll while it waits for the workers: its check asking to
    // stop fails the step, and the workers stop at their next poll.
    void poll_while_waiting() {
        if (!failed.load(std::memory_order_relaxed) && caller_check.requested())
            record_failure(std::make_exception_ptr(Interrupted{}));
    }
};

// Set on the workers and on a caller during its step: a parallel_for from
// inside a task runs serially instead of waiting on the pool it is part of.
thread_local bool inside_step = false;

std::size_t logical_processors() {
#if defined(__linux__)
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        if (sched_getaffinity(0, bytes, set) == 0) {
            const int count = CPU_COUNT_S(bytes, set);
            CPU_FREE(set);
            if (count > 0) return static_cast<std::size_t>(count);
            break;
        }
        CPU_FREE(set);
        if (errno != EINVAL) break;  // EINVAL: the mask is larger than `size` CPUs
    }
#elif defined(_WIN32)
    // The process's affinity mask covers one processor group; a process whose
    // threads may run in several groups (the default from Windows 11 on) gets
    // no mask and counts the processors of every group.
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0)
        return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process_mask)));
    if (const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); count > 0) return count;
#endif
    // Without an affinity mask (macOS has none, or it cannot be read): every
    // logical processor.
    return std::max(1u, std::thread::hardware_concurrency());
}

class Pool {
public:
    // A worker that cannot be started leaves the pool smaller, never broken.
    explicit Pool(std::size_t participants) {
#if !defined(_WIN32)
        // Workers take no signals: the interpreter handles them on its own
        // threads. (Windows has no signal masks: it runs a console's Ctrl-C
        // handler on a thread of its own.)
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
#endif
        try {
            workers_.reserve(participants - 1);
            for (std::size_t k = 1; k < participants; ++k) workers_.emplace_back([this] { serve(); });
        } catch (...) {
        }
#if !defined(_WIN32)
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
        participants_ = workers_.size() + 1;
    }

    ~Pool() { stop(); }

    std::size_t participants() const { return participants_; }

    // Runs the job on the workers and the calling thread, then waits until
    // every worker that joined has left it.
    void run(Job& job) {
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            ++generation_;
        }
        wake_.notify_all();
        job.work(true);
        if (job.workers_lost) return;
        std::unique_lock lock(mutex_);
        job_ = nullptr;  // late workers no longer join
        // The caller keeps polling while the workers finish their chunks.
        while (!left_.wait_for(lock, std::chrono::milliseconds(2), [this] { return joined_ == 0; })) {
            lock.unlock();
            job.poll_while_waiting();
            if (job.workers_lost) return;
            lock.lock();
        }
    }

private:
    void serve() {
        // A task's std::bad_alloc must reach the caller, not end the process.
        prepare_thread_storage();
        inside_step = true;
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && job_); });
            if (stopping_) return;
            seen = generation_;
            Job* job = job_;
            ++joined_;
            lock.unlock();
            job->work(false);
            lock.lock();
            if (--joined_ == 0) left_.notify_one();
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
    }

    std::size_t participants_ = 1;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable left_;
    Job* job_ = nullptr;
    std::uint64_t generation_ = 0;
    std::size_t joined_ = 0;
    bool stopping_ = false;
};

// Guards the pool pointer and admits one parallel step at a time. fork() takes
// it too, so no step is running and no worker is alive when the process forks,
// except when a step's caller forks from a signal handler run by one of its
// polls: it holds the lock already, and its step goes on in the parent.
std::mutex pool_mutex;
Pool* pool = nullptr;
Job* running_job = nullptr;  // the step holding pool_mutex, if any

#if !defined(_WIN32)
void stop_pool_before_fork() {
    if (inside_step) return;
    pool_mutex.lock();
    delete pool;
    pool = nullptr;
}

void release_in_parent() {
    if (!inside_step) pool_mutex.unlock();
}

// A child forked mid-step has only the forking thread: the step is failed and
// its pool, whose workers stayed in the parent, is left behind unused.
void release_in_child() {
    if (!inside_step) {
        pool_mutex.unlock();
        return;
    }
    if (running_job) {
        running_job->workers_lost = true;
        running_job->failed = true;
        pool = nullptr;
    }
}
#endif

Pool& current_pool() {
#if !defined(_WIN32)
    static std::once_flag fork_handlers;
    std::call_once(fork_handlers,
                   [] { pthread_atfork(&stop_pool_before_fork, &release_in_parent, &release_in_child); });
#endif
    if (!pool) pool = new Pool(logical_processors());
    return *pool;
}

}  // namespace

std::size_t participant_count() {
    if (inside_step) return 1;  // a nested step runs serially
    std::lock_guard lock(pool_mutex);
    return current_pool().participants();
}

void run_chunked(std::size_t n, RangeFunction fn, void* context) {
    if (n == 0) return;
    if (inside_step) {
        fn(context, 0, n);
        return;
    }
    struct StepScope {
        StepScope() { inside_step = true; }
        ~StepScope() { inside_step = false; }
    };
    StepScope scope;
    // Steps are admitted one at a time. The pool can only be busy here when the
    // caller of the running step is in a signal handler that let this thread
    // run; waiting would hold the interpreter lock that caller needs, so this
    // step runs on the calling thread alone (results never depend on that).
    std::unique_lock lock(pool_mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        fn(context, 0, n);
        return;
    }
    Pool& workers = current_pool();
    if (workers.participants() == 1 || n == 1) {
        fn(context, 0, n);
        return;
    }
    // A few chunks per participant: small enough to balance uneven tasks,
    // large enough that taking a chunk costs nothing next to running it.
    Job job;
    job.fn = fn;
    job.context = context;
    job.n = n;
    job.chunk = std::max<std::size_t>(1, n / (workers.participants() * 8));
    job.caller_check = interrupt::current();
    running_job = &job;
    struct RunningScope {
        ~RunningScope() { running_job = nullptr; }
    } running;
    workers.run(job);
    if (job.workers_lost) throw std::runtime_error("a parallel step was cut short by fork() in a signal handler");
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace vesko::parallel
