// Giving freed heap pages back to the system after a load.
//
// Loading a level frees large temporaries (decoded and resampled pictures,
// keyframes before they are shared, the level file's arrays) in the middle of
// glibc's main heap, which by itself gives back only the free space at its
// top. Those pages would stay resident for the whole of play, so the loader
// asks for them to be returned once, when the load is over (a few
// milliseconds on a heap of tens of megabytes). Other C libraries: nothing.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

inline void ReturnFreedHeapPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
