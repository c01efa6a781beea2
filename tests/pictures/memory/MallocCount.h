// Counting what this process allocates, for the tests that check what a decoder costs.
// MallocCount.c puts its own malloc, free and their kin in place of the C library's (which
// still does the work): the executable's definitions win for every library it loads, so
// libjpeg's and libspng's allocations are counted as well as those of C++ containers.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Bytes allocated now (as malloc_usable_size counts them).
long long mallocCountNow(void);
// The most allocated at any moment since the last mallocCountResetPeak.
long long mallocCountPeak(void);
void mallocCountResetPeak(void);

#ifdef __cplusplus
}
#endif
