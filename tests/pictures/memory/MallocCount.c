/*
 * Replaces malloc, free and their kin with wrappers that hand the work to the C library's __libc_
 * entry points and keep two atomic counters: bytes held now and the highest that count has
 * reached. Each allocation adds the block's malloc_usable_size and raises the peak. Each free
 * subtracts the same measure before the block is released, so a block adds and removes the same
 * amount. aligned_alloc, posix_memalign and valloc all go through memalign, so each block is
 * counted exactly once. All atomics are relaxed, because the counters order no other memory.
 */
#include "tests/pictures/memory/MallocCount.h"

#include <errno.h>
#include <malloc.h>
#include <stdatomic.h>
#include <stdint.h>
#include <string.h>

// The C library's own entry points, which its malloc and the rest call as well.
extern void* __libc_malloc(size_t size);
extern void __libc_free(void* pointer);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

// Bytes in live blocks, by usable size; it can briefly dip while another thread's allocation is
// still being added.
static atomic_llong now;
// Only ever raised by counted, or set back to now by mallocCountResetPeak.
static atomic_llong peak;

static void counted(void* pointer) {
    if (pointer == NULL) {
        return;
    }
    // Usable size can exceed the requested size; uncounted and realloc read the same measure, so
    // the totals cancel.
    const long long size = (long long)malloc_usable_size(pointer);
    const long long total = atomic_fetch_add_explicit(&now, size, memory_order_relaxed) + size;
    long long highest = atomic_load_explicit(&peak, memory_order_relaxed);
    // On a failed exchange highest is reloaded, and the loop stops once total no longer exceeds
    // it. Example: peak 100, two threads reach 150 and 120; whichever order they run in, the peak
    // ends at 150.
    while (total > highest &&
           !atomic_compare_exchange_weak_explicit(&peak, &highest, total, memory_order_relaxed,
                                                  memory_order_relaxed)) {
    }
}

static void uncounted(void* pointer) {
    if (pointer != NULL) {
        atomic_fetch_sub_explicit(&now, (long long)malloc_usable_size(pointer),
                                  memory_order_relaxed);
    }
}

long long mallocCountNow(void) {
    return atomic_load_explicit(&now, memory_order_relaxed);
}

long long mallocCountPeak(void) {
    return atomic_load_explicit(&peak, memory_order_relaxed);
}

void mallocCountResetPeak(void) {
    atomic_store_explicit(&peak, mallocCountNow(), memory_order_relaxed);
}

void* malloc(size_t size) {
    void* pointer = __libc_malloc(size);
    counted(pointer);
    return pointer;
}

void free(void* pointer) {
    // Counted before the block is handed back, because its usable size cannot be read once it is
    // freed.
    uncounted(pointer);
    __libc_free(pointer);
}

void* calloc(size_t count, size_t size) {
    void* pointer = __libc_calloc(count, size);
    counted(pointer);
    return pointer;
}

void* realloc(void* pointer, size_t size) {
    // Measured first, because the old block may be moved or released by the call.
    const long long before = pointer != NULL ? (long long)malloc_usable_size(pointer) : 0;
    void* moved = __libc_realloc(pointer, size);
    // A failed realloc with a nonzero size leaves the old block in place, so nothing changes. A
    // NULL from a zero size is treated as the old block being released, which removes before and
    // adds nothing.
    if (moved != NULL || size == 0) {
        atomic_fetch_sub_explicit(&now, before, memory_order_relaxed);
        counted(moved);
    }
    return moved;
}

void* memalign(size_t alignment, size_t size) {
    void* pointer = __libc_memalign(alignment, size);
    counted(pointer);
    return pointer;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    // The alignment must be a multiple of the pointer size and a power of two. For example, with
    // 8-byte pointers, 24 passes the first test but 24 & 23 is 16, so it gives EINVAL.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* pointer = memalign(alignment, size);
    // A NULL for a zero size counts as success and stores NULL in result.
    if (pointer == NULL && size != 0) {
        return ENOMEM;
    }
    *result = pointer;
    return 0;
}

void* valloc(size_t size) {
    // Every valloc block uses the fixed 4096-byte alignment.
    return memalign(4096, size);
}
