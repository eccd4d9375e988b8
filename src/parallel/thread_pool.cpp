// The process-wide pool behind parallel_for: made on first use with one
// participant per logical processor of the affinity mask (the caller is one of
// them), stopped before fork() and made again on the next use on either side.
#include "thread_pool.hpp"

#if defined(__linux__)
#include <sched.h>
#endif
#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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
    std::atomic<bool> failed{false};
    std::mutex error_mutex;
    std::exception_ptr error;

    // Takes chunks until none is left or a chunk has failed.
    void work() {
        while (!failed.load(std::memory_order_relaxed)) {
            const std::size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= n) return;
            try {
                fn(context, begin, std::min(n, begin + chunk));
            } catch (...) {
                std::lock_guard lock(error_mutex);
                if (!error) error = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        }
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
#endif
    // Without an affinity mask (or when it cannot be read): every logical processor.
    return std::max(1u, std::thread::hardware_concurrency());
}

class Pool {
public:
    // A worker that cannot be started leaves the pool smaller, never broken.
    explicit Pool(std::size_t participants) {
#if !defined(_WIN32)
        // Workers take no signals: the interpreter handles them on its own threads.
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
        job.work();
        std::unique_lock lock(mutex_);
        job_ = nullptr;  // late workers no longer join
        left_.wait(lock, [this] { return joined_ == 0; });
    }

private:
    void serve() {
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
            job->work();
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
// it too, so no step is running and no worker is alive when the process forks.
std::mutex pool_mutex;
Pool* pool = nullptr;

#if !defined(_WIN32)
void stop_pool_before_fork() {
    pool_mutex.lock();
    delete pool;
    pool = nullptr;
}

void release_after_fork() { pool_mutex.unlock(); }
#endif

Pool& current_pool() {
#if !defined(_WIN32)
    static std::once_flag fork_handlers;
    std::call_once(fork_handlers,
                   [] { pthread_atfork(&stop_pool_before_fork, &release_after_fork, &release_after_fork); });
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
    std::lock_guard lock(pool_mutex);
    Pool& workers = current_pool();
    StepScope scope;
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
    workers.run(job);
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace vesko::parallel
