/*
 * Joins the seconds and nanoseconds of CLOCK_MONOTONIC into one double.
 */
#include "platform/system/MonotonicClock.h"

#include <time.h>

namespace platform {

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace platform
