/*
 * Trims glibc's heap; the 0 keeps no spare at its top.
 */
#include "platform/system/HeapTrim.h"

#include <malloc.h>

namespace platform {

void ReleaseFreeHeap() { malloc_trim(0); }

}  // namespace platform
