// Sanitizer settings and allocation functions built into every fuzz target,
// so that a finding replays the same way from scripts/fuzz or by hand.
//
// Allocations above 256 MB fail instead of succeeding: a header can name a
// picture of gigabytes, and the library must then fail cleanly, as it does
// on a 32-bit device whose address space cannot hold it. The sanitizer's
// own operator new cannot throw (it aborts), so new and delete are routed
// through malloc and free here: new then throws std::bad_alloc and
// new (std::nothrow) gives null, while every block is still watched by the
// address sanitizer.
#include <cstdlib>
#include <new>

extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=256:detect_leaks=1:"
           "detect_stack_use_after_return=1";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {

void* Get(size_t n) { return std::malloc(n ? n : 1); }

void* GetAligned(size_t n, std::align_val_t a) {
    size_t alignment = static_cast<size_t>(a);
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    void* p = nullptr;
    return posix_memalign(&p, alignment, n ? n : 1) == 0 ? p : nullptr;
}

void* OrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t n) { return OrThrow(Get(n)); }
void* operator new[](size_t n) { return OrThrow(Get(n)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Get(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Get(n); }
void* operator new(size_t n, std::align_val_t a) { return OrThrow(GetAligned(n, a)); }
void* operator new[](size_t n, std::align_val_t a) { return OrThrow(GetAligned(n, a)); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return GetAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return GetAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
