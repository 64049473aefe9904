// The program's allocation functions, so that a test can make nothrow
// allocations fail. The plain forms are replaced as well, so that every new
// and delete of the program pairs malloc with free.
#include <cstdlib>
#include <new>

bool g_refuseNothrowNew = false;

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return g_refuseNothrowNew ? nullptr : std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
