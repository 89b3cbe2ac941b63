// Giving the system back what the views took once they are gone: the freed heap, and the resident pages of
// the code that was loaded for them.
#pragma once

namespace varnel::ui {

// Returns the heap's free pages to the system, and asks it to reclaim the pages of the libraries loaded
// with (and after) the shared object that holds `views` (any address in its code): the views' library,
// Qt Quick and QML. Those pages are read in again, from the page cache, when the views next load; pages other
// programs share are left alone by the system.
void giveBackViewsMemory(const void* views);

} // namespace varnel::ui
