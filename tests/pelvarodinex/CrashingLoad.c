/* Preloaded into the command by its test: loading any path that contains
   "crash" kills the process, as a crash in the library on that image
   would; every other path loads as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <wchar.h>

__attribute__((visibility("default"))) int LoadImageToMemory(wchar_t* path, int lightType) {
    typedef int (*Load)(wchar_t*, int);
    Load next;
    if (path && wcsstr(path, L"crash")) raise(SIGKILL);
    next = (Load)dlsym(RTLD_NEXT, "LoadImageToMemory");
    return next ? next(path, lightType) : 3;
}
