#include "AllocationMeter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> highest{0};

void* counted(void* pointer) {
    if (pointer) {
        const auto now = held += std::int64_t(malloc_usable_size(pointer));
        auto seen = highest.load(std::memory_order_relaxed);
        while (now > seen && !highest.compare_exchange_weak(seen, now))
            ;
    }
    return pointer;
}

void uncount(void* pointer) {
    if (pointer)
        held -= std::int64_t(malloc_usable_size(pointer));
}

} // namespace

std::int64_t AllocationMeter::current() {
    return held.load();
}

void AllocationMeter::resetPeak() {
    highest.store(held.load());
}

std::int64_t AllocationMeter::peak() {
    return highest.load();
}

extern "C" {

void* malloc(std::size_t size) {
    return counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) {
    return counted(__libc_calloc(count, size));
}

void* realloc(void* pointer, std::size_t size) {
    uncount(pointer);
    void* moved = __libc_realloc(pointer, size);
    if (!moved && size != 0) {
        counted(pointer); // the old block is still held
        return nullptr;
    }
    return counted(moved);
}

void free(void* pointer) {
    uncount(pointer);
    __libc_free(pointer);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* pointer = counted(__libc_memalign(alignment, size));
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}

} // extern "C"
