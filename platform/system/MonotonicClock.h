#pragma once
// The high-resolution counter: seconds on CLOCK_MONOTONIC, unaffected by clock changes.
namespace platform {
double MonotonicSeconds();
}
