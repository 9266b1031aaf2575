// The character stands on something after it came to rest, as its debug log tells: each rest
// ("Getting up with ...", or no get-up fitting how it lies) ends in "Got up on the floor" or
// "on an obstacle"; one that got up onto nothing falls on and rests again.
#include <sstream>

#include "tools/soak/SoakChecks.h"

using Clock = std::chrono::steady_clock;

namespace {

// A get-up takes 3 s from the rest; the rest must end standing within this long.
constexpr int kStandsAfterRestMs = 6000;
// A body that got up onto nothing falls on; it lies still again within this long.
constexpr int kRestsAgainMs = 10000;

}  // namespace

void SoakChecks::ReadFootingLines() {
    std::istringstream lines(NewLines(folder_.path() + "debugLog.txt", &footingRead_));
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with(',')) line.pop_back();  // the log ends its text lines with one
        if (line.starts_with("Getting up with") || line.starts_with("No get-up fits")) {
            restingSince_ = Clock::now();
            fallingSince_.reset();
            restLine_ = line;
        } else if (line.starts_with("Got up on")) {
            restingSince_.reset();
            fallingSince_.reset();
            if (line.starts_with("Got up on nothing")) fallingSince_ = Clock::now();
        }
    }
}

void SoakChecks::PlacedAnew() {
    ReadFootingLines();
    restingSince_.reset();
    fallingSince_.reset();
}

std::string SoakChecks::StandsAfterRest(Window window) {
    const auto restLimit = std::chrono::milliseconds(int(kStandsAfterRestMs * slowness_));
    const auto fallLimit = std::chrono::milliseconds(int(kRestsAgainMs * slowness_));
    auto overdue = [&] {
        const Clock::time_point now = Clock::now();
        return (restingSince_ && now - *restingSince_ > restLimit) ||
               (fallingSince_ && now - *fallingSince_ > fallLimit);
    };
    // Rests that follow one another (thrown again, fallen on) each get their own time.
    WaitUntil(
        [&] {
            ReadFootingLines();
            return (!restingSince_ && !fallingSince_) || overdue();
        },
        int(30000 * slowness_));
    // A hidden character is not moved on; it is looked at again once shown.
    if (!overdue() || !desktop_.IsMapped(window)) return "";
    if (restingSince_)
        return "the character came to rest (\"" + restLine_ +
               "\") and did not stand on the floor or an obstacle within " +
               std::to_string(restLimit.count()) + " ms";
    return "the character got up onto nothing and did not come to rest again within " +
           std::to_string(fallLimit.count()) + " ms";
}
