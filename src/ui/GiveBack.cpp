#include "ui/GiveBack.h"

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace varnel::ui {
namespace {

struct Search {
    const char* views = nullptr; // the file name of the object holding the views
    bool reached = false;
    std::uintptr_t page = 0;
};

// The loader lists objects in the order they were loaded: the views' library comes after everything the
// program loaded at its start, and before what loading it (and then QML) brought in.
int pageOut(dl_phdr_info* info, std::size_t, void* data) {
    auto& search = *static_cast<Search*>(data);
    if (!search.reached) search.reached = info->dlpi_name && std::strcmp(info->dlpi_name, search.views) == 0;
    if (!search.reached) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // Code and constants only: what is read from the file and never written.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
        const std::uintptr_t start = (info->dlpi_addr + segment.p_vaddr) & ~(search.page - 1);
        const std::uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        // Advice only: a system that cannot take it keeps the pages, and nothing changes.
        madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT);
    }
    return 0;
}

} // namespace

void giveBackViewsMemory(const void* views) {
    malloc_trim(0);
    Dl_info object{};
    if (!dladdr(views, &object) || !object.dli_fname) return;
    Search search{.views = object.dli_fname, .page = std::uintptr_t(sysconf(_SC_PAGESIZE))};
    dl_iterate_phdr(pageOut, &search);
}

} // namespace varnel::ui
