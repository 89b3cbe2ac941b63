#include "ui/GiveBack.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace varnel::ui {
namespace {

int pageOut(dl_phdr_info* info, std::size_t, void* data) {
    const std::uintptr_t page = *static_cast<const std::uintptr_t*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // Code and constants only, as read from the file: a segment written at load (the relocated data,
        // read-only afterwards) would have to go to swap.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
        const std::uintptr_t start = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
        const std::uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        // Advice only: a system that cannot take it keeps the pages, and nothing changes.
        madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT);
    }
    return 0;
}

} // namespace

void giveBackViewsMemory() {
    malloc_trim(0);
    std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    dl_iterate_phdr(pageOut, &page);
}

} // namespace varnel::ui
