// Giving the system back what the views took once they are gone: the freed heap, and the resident pages of
// the code that ran for them.
#pragma once

namespace varnel::ui {

// Returns the heap's free pages to the system, and asks it to reclaim the resident pages of every loaded
// library's code and constants that this program alone holds: after the views, mostly those of Qt Quick,
// QML and the text shaping that drew them. The system drops such pages from its cache too, so what the
// program goes on running is read in again from disk as it runs, once; pages other programs share are left
// alone by the system.
void giveBackViewsMemory();

} // namespace varnel::ui
