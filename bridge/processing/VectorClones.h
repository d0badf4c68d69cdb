// QV_VECTOR_CLONES: builds a function once for each vector width; the best one is chosen at load time.
#pragma once

// The choice is made by an ifunc resolver while the library is relocated. ThreadSanitizer's runtime is
// not up yet at that point in a program linked against the library, so its builds keep one version.
#if defined(__SANITIZE_THREAD__)
#define QV_VECTOR_CLONES
#else
#define QV_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
