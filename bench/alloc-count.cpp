// Counts a program's allocation calls, for the benchmark: preloaded with
// LD_PRELOAD, it passes every malloc, calloc, realloc and aligned allocation
// on to the C library and counts it. On SIGUSR2 it appends the count so far
// to the file that ALLOC_COUNT_LOG names, one number a line, so that the
// calls made between two signals are the difference of two lines.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<unsigned long> calls { 0 };
int logFile = -1;

void Count()
{
    calls.fetch_add(1, std::memory_order_relaxed);
}

// Only what a signal handler may do: format by hand, one write.
void Report(int)
{
    const int saved = errno;
    char text[32];
    char* end = text + sizeof text;
    char* at = end;
    *--at = '\n';
    unsigned long value = calls.load(std::memory_order_relaxed);
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    if (logFile >= 0 && write(logFile, at, static_cast<size_t>(end - at)) < 0)
        logFile = -1;
    errno = saved;
}

__attribute__((constructor)) void Start()
{
    const char* path = std::getenv("ALLOC_COUNT_LOG");
    if (!path || !*path)
        return;
    logFile = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct sigaction action {};
    action.sa_handler = Report;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, nullptr);
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept
{
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) noexcept
{
    Count();
    return __libc_realloc(old, size);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    Count();
    void* memory = __libc_memalign(alignment, size);
    if (!memory)
        return ENOMEM;
    *out = memory;
    return 0;
}

} // extern "C"
