#pragma once
// Asks the processor to bring the line at `p` into its cache ahead of use. The 32-bit build
// targets processors in general, for which the compiler drops __builtin_prefetch without a
// word; the instruction itself is on every processor that runs the supported Windows versions.
// No Windows header: the portable undelete scanner uses it too.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE__)
  __asm__ volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}
