/* Loads thread_storage_probe with dlopen() from a C program (so that the C++
   runtime, too, is loaded late and its per-thread state is allocated lazily,
   as under the interpreter) and runs the probe on the main thread or a new one.
   Usage: thread_storage_check LIBRARY prepare|bare main|thread; prints the
   probe's result (1: the exception was caught). */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

typedef int (*probe_function)(int prepare);

static probe_function probe;
static int prepare;
static int result = -1;

static void* run_probe(void* unused) {
    (void)unused;
    result = probe(prepare);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        printf("%s\n", dlerror());
        return 2;
    }
    probe = (probe_function)dlsym(library, "probe_exhausted_throw");
    if (!probe) return 2;
    prepare = strcmp(argv[2], "prepare") == 0;
    if (strcmp(argv[3], "thread") == 0) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, run_probe, NULL) != 0) return 2;
        pthread_join(thread, NULL);
    } else {
        run_probe(NULL);
    }
    printf("%d\n", result);
    return 0;
}
