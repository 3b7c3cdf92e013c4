// Counts the calls a thread makes into the allocator and into pthread_mutex_lock while that thread
// is armed. Loaded with LD_PRELOAD ahead of the C library, so every module of the process (the
// host, the framework, a plug-in bundle dlopen()ed later, the C++ runtime's operator new) reaches
// these definitions first; each one counts and forwards to the next definition, found with
// dlsym(RTLD_NEXT).
//
// The program under test finds the controls below with dlsym(RTLD_DEFAULT) and arms its audio
// thread only around the calls it wants to watch. Each armed call is charged to the first module
// on its stack that is not the C or C++ runtime (or this library): to the watched module, when
// its path holds the fragment velmar_rt_watch() was given, and otherwise to the rest of the
// process (the host). Counts are thread-local; an unarmed call costs one test.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define VELMAR_EXPORT __attribute__ ((visibility ("default")))
// Initial-exec TLS is a fixed offset from the thread pointer: reading it never calls into the
// dynamic loader (which could allocate). A preloaded library is loaded at start-up, where that
// model is always available.
#define VELMAR_TLS __thread __attribute__ ((tls_model ("initial-exec")))

static VELMAR_TLS int armed;
// [0]: the watched module's calls, [1]: the rest of the process's.
static VELMAR_TLS unsigned long long allocations[2], releases[2], locks[2];
// Set while this thread finds a call's module: the stack walk and the loader's lookups may
// allocate and lock, and those are this library's own.
static VELMAR_TLS int attributing;
static char watched[512];
// VELMAR_RT_TRACE=1: the stack of each armed allocation or free in the watched module goes to
// standard error, to find where it comes from.
static int tracing;
// Set while this thread looks up the real functions: dlsym may allocate (its error buffer), and
// those calls must not come back into the lookup.
static VELMAR_TLS int resolving;

typedef void* (*MallocFn) (size_t);
typedef void (*FreeFn) (void*);
typedef void* (*CallocFn) (size_t, size_t);
typedef void* (*ReallocFn) (void*, size_t);
typedef int (*PosixMemalignFn) (void**, size_t, size_t);
typedef void* (*AlignedAllocFn) (size_t, size_t);
typedef void* (*MemalignFn) (size_t, size_t);
typedef int (*MutexLockFn) (pthread_mutex_t*);

static MallocFn realMalloc;
static FreeFn realFree;
static CallocFn realCalloc;
static ReallocFn realRealloc;
static PosixMemalignFn realPosixMemalign;
static AlignedAllocFn realAlignedAlloc;
static MemalignFn realMemalign;
static MutexLockFn realMutexLock;
static int resolved; // read and written with __atomic builtins

// Blocks handed out while the real allocator is not known yet. They are never reused or
// released (free ignores them) and the buffer starts zeroed, so calloc may use it as it is. Each
// block is preceded by its size, so that realloc can copy one out.
#define BOOTSTRAP_BYTES (64 * 1024)
#define BOOTSTRAP_ALIGN 16
static _Alignas(BOOTSTRAP_ALIGN) unsigned char bootstrap[BOOTSTRAP_BYTES];
static size_t bootstrapUsed; // read and written with __atomic builtins

static void say (const char* text)
{
    // No stdio: it allocates.
    const ssize_t ignored = write (2, text, strlen (text));
    (void) ignored;
}

static void fail (const char* message)
{
    say (message);
    _exit (127);
}

static int isBootstrap (const void* p)
{
    const unsigned char* b = (const unsigned char*) p;
    return b >= bootstrap && b < bootstrap + BOOTSTRAP_BYTES;
}

static void* bootstrapAllocate (size_t size, size_t alignment)
{
    if (alignment < BOOTSTRAP_ALIGN)
        alignment = BOOTSTRAP_ALIGN;
    // The header (the size) sits right before the block; reserve enough to align what follows it.
    const size_t need = size + alignment + BOOTSTRAP_ALIGN;
    const size_t start = __atomic_fetch_add (&bootstrapUsed, need, __ATOMIC_RELAXED);
    if (start + need > BOOTSTRAP_BYTES)
        fail ("velmar_rt_counter: start-up allocation buffer exhausted\n");
    size_t at = (size_t) (bootstrap + start + sizeof (size_t));
    at = (at + alignment - 1) & ~(alignment - 1);
    memcpy ((unsigned char*) at - sizeof (size_t), &size, sizeof (size_t));
    return (void*) at;
}

static size_t bootstrapSize (const void* p)
{
    size_t size;
    memcpy (&size, (const unsigned char*) p - sizeof (size_t), sizeof (size_t));
    return size;
}

static void* nextDefinition (const char* name)
{
    void* f = dlsym (RTLD_NEXT, name);
    if (f == NULL)
    {
        say ("velmar_rt_counter: no definition of ");
        say (name);
        fail (" after this library\n");
    }
    return f;
}

static void resolve (void)
{
    resolving = 1;
    realMalloc = (MallocFn) nextDefinition ("malloc");
    realFree = (FreeFn) nextDefinition ("free");
    realCalloc = (CallocFn) nextDefinition ("calloc");
    realRealloc = (ReallocFn) nextDefinition ("realloc");
    realPosixMemalign = (PosixMemalignFn) nextDefinition ("posix_memalign");
    realAlignedAlloc = (AlignedAllocFn) nextDefinition ("aligned_alloc");
    realMemalign = (MemalignFn) nextDefinition ("memalign");
    realMutexLock = (MutexLockFn) nextDefinition ("pthread_mutex_lock");
    resolving = 0;
    __atomic_store_n (&resolved, 1, __ATOMIC_RELEASE);
}

// Start-up is single-threaded, but modules' constructors may allocate before this library's own
// constructor runs; whichever comes first resolves. A second thread racing here only repeats
// the same stores.
static inline int ready (void)
{
    if (__builtin_expect (__atomic_load_n (&resolved, __ATOMIC_ACQUIRE), 1))
        return 1;
    if (resolving)
        return 0;
    resolve();
    return 1;
}

__attribute__ ((constructor)) static void resolveAtLoad (void) { (void) ready(); }

static int isRuntime (const char* path)
{
    static const char* const runtime[] = { "/libc.so", "/libstdc++.so", "/libgcc_s.so",
                                           "/libm.so", "/ld-linux",     "libvelmar_rt_counter" };
    for (size_t i = 0; i < sizeof (runtime) / sizeof (runtime[0]); ++i)
        if (strstr (path, runtime[i]) != NULL)
            return 1;
    return 0;
}

// 0 when the call comes from the watched module, 1 otherwise.
static int caller (int trace)
{
    void* frames[48];
    const int depth = backtrace (frames, 48);
    for (int i = 1; i < depth; ++i)
    {
        Dl_info info;
        if (dladdr (frames[i], &info) == 0 || info.dli_fname == NULL || isRuntime (info.dli_fname))
            continue;
        if (watched[0] == 0 || strstr (info.dli_fname, watched) == NULL)
            return 1;
        if (trace)
        {
            say ("velmar_rt_counter: in the watched module:\n");
            backtrace_symbols_fd (frames, depth, 2);
        }
        return 0;
    }
    return 1;
}

static inline void count (unsigned long long* counts, int trace)
{
    if (! armed || attributing)
        return;
    attributing = 1;
    ++counts[caller (trace && tracing)];
    attributing = 0;
}

static inline void countAllocation (void) { count (allocations, 1); }

static inline void countRelease (void) { count (releases, 1); }

VELMAR_EXPORT void* malloc (size_t size)
{
    if (! ready())
        return bootstrapAllocate (size, BOOTSTRAP_ALIGN);
    countAllocation();
    return realMalloc (size);
}

VELMAR_EXPORT void free (void* p)
{
    if (p == NULL || isBootstrap (p))
        return;
    countRelease();
    if (ready())
        realFree (p);
}

VELMAR_EXPORT void* calloc (size_t count, size_t size)
{
    if (! ready())
    {
        if (size != 0 && count > (size_t) -1 / size)
        {
            errno = ENOMEM;
            return NULL;
        }
        return bootstrapAllocate (count * size, BOOTSTRAP_ALIGN);
    }
    countAllocation();
    return realCalloc (count, size);
}

// A realloc that may have to find room counts as an allocation, and one that gives a block back
// (moving it, or shrinking it to nothing) as a release too.
VELMAR_EXPORT void* realloc (void* p, size_t size)
{
    if (p == NULL || size != 0)
        countAllocation();
    if (p != NULL && ! isBootstrap (p))
        countRelease();

    if (p != NULL && isBootstrap (p))
    {
        // Out of the start-up buffer, into the real allocator once it is known.
        void* moved = ready() ? realMalloc (size) : bootstrapAllocate (size, BOOTSTRAP_ALIGN);
        if (moved != NULL)
        {
            const size_t old = bootstrapSize (p);
            memcpy (moved, p, old < size ? old : size);
        }
        return moved;
    }
    if (! ready())
        return bootstrapAllocate (size, BOOTSTRAP_ALIGN);
    return realRealloc (p, size);
}

VELMAR_EXPORT int posix_memalign (void** out, size_t alignment, size_t size)
{
    if (! ready())
    {
        *out = bootstrapAllocate (size, alignment);
        return 0;
    }
    countAllocation();
    return realPosixMemalign (out, alignment, size);
}

VELMAR_EXPORT void* aligned_alloc (size_t alignment, size_t size)
{
    if (! ready())
        return bootstrapAllocate (size, alignment);
    countAllocation();
    return realAlignedAlloc (alignment, size);
}

VELMAR_EXPORT void* memalign (size_t alignment, size_t size)
{
    if (! ready())
        return bootstrapAllocate (size, alignment);
    countAllocation();
    return realMemalign (alignment, size);
}

VELMAR_EXPORT int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // Only the lookup itself could get here unresolved, on the one thread that runs at start-up.
    if (! ready())
        return 0;
    count (locks, 0);
    return realMutexLock (mutex);
}

// The controls, found by the program under test with dlsym(RTLD_DEFAULT).

// Counts this thread's calls from now on (on != 0), or stops counting them.
VELMAR_EXPORT void velmar_rt_arm (int on) { armed = on != 0; }

// Charges calls from modules whose path holds `fragment` to the watched module from now on. Call
// it before arming any thread: it also walks a stack once, so the first walk's own set-up (the
// unwinder is loaded then) happens here, unarmed.
VELMAR_EXPORT void velmar_rt_watch (const char* fragment)
{
    strncpy (watched, fragment != NULL ? fragment : "", sizeof (watched) - 1);
    watched[sizeof (watched) - 1] = 0;
    const char* trace = getenv ("VELMAR_RT_TRACE");
    tracing = trace != NULL && trace[0] == '1';
    void* frame[1];
    (void) backtrace (frame, 1);
}

// This thread's counts so far, of the watched module's calls (watched != 0) or of the rest of the
// process's; any pointer may be null.
VELMAR_EXPORT void velmar_rt_read (int ofWatched, unsigned long long* allocs, unsigned long long* frees,
                                   unsigned long long* lockCount)
{
    const int which = ofWatched ? 0 : 1;
    if (allocs != NULL)
        *allocs = allocations[which];
    if (frees != NULL)
        *frees = releases[which];
    if (lockCount != NULL)
        *lockCount = locks[which];
}

// Sets this thread's counts back to zero.
VELMAR_EXPORT void velmar_rt_reset (void)
{
    for (int i = 0; i < 2; ++i)
        allocations[i] = releases[i] = locks[i] = 0;
}
