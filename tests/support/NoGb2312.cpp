// Preloaded into a process, takes the GB2312 encoder away, as on a system
// whose C library has none: iconv_open fails for GB2312 and nothing else.

#include <cerrno>
#include <dlfcn.h>
#include <iconv.h>
#include <strings.h>

extern "C" iconv_t iconv_open(const char* to, const char* from) {
    if (strcasecmp(to, "GB2312") == 0 || strcasecmp(from, "GB2312") == 0) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    using Open = iconv_t (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
    return real(to, from);
}
