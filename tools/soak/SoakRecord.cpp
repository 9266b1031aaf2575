/*
 * Keeps the account of a soak in memory and turns it into text. Begin opens an entry for each
 * action, and Note, Skip and LeftOpen add to the newest entry, so they belong after the Begin of
 * their action. Totals by kind cover the whole run, while the entries themselves are kept only for
 * the latest actions. BreachReport writes both the seed and the action count, and
 * ReportedActionCount reads that count back from the text.
 */
#include "tools/soak/SoakRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

constexpr size_t kKeptActions = 50;
constexpr size_t kLogTailLines = 60;
// Written by BreachReport and searched for by ReportedActionCount, so both follow a change here.
constexpr char kActionsKey[] = "actions to replay: ";

// Walks back from the end over the newlines. In "a\nb\nc\n" with 2 lines, the final newline is
// found first, then the one after b, then the one after a, and "b\nc\n" is returned. A text with
// fewer lines comes back whole.
std::string Tail(const std::string& text, size_t lines) {
    size_t at = text.size();
    for (size_t found = 0; at > 0 && found <= lines; ++found) {
        const size_t newline = text.rfind('\n', at - 1);
        if (newline == std::string::npos) return text;
        if (found == lines) return text.substr(newline + 1);
        at = newline;
    }
    return text.substr(at);
}

}  // namespace

SoakRecord::SoakRecord(std::uint64_t seed, bool verbose)
    : seed_(seed), verbose_(verbose), start_(std::chrono::steady_clock::now()) {}

double SoakRecord::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SoakRecord::Begin(const std::string& kind, const std::string& detail) {
    ++actions_;
    ++counts_[kind];
    last_.push_back({actions_, Seconds(), kind, detail});
    if (last_.size() > kKeptActions) last_.pop_front();
    if (verbose_)
        std::printf("%9.3f s  #%d %s %s\n", last_.back().seconds, actions_, kind.c_str(),
                    detail.c_str());
    std::fflush(stdout);
}

void SoakRecord::Note(const std::string& text) {
    // Before the first Begin there is no entry to add to, and the text is dropped.
    if (last_.empty()) return;
    last_.back().detail += (last_.back().detail.empty() ? "" : "; ") + text;
    if (verbose_) std::printf("           %s\n", text.c_str());
}

void SoakRecord::Skip(const std::string& why) {
    if (last_.empty()) return;
    Note("skipped: " + why);
    // A second reason for the same action is noted, but the action counts as skipped once.
    if (last_.back().skipped) return;
    last_.back().skipped = true;
    ++skipped_;
    ++skippedCounts_[last_.back().kind];
}

void SoakRecord::LeftOpen(const std::string& what) {
    Note("left open: " + what + ", closed");
    ++leftOpen_;
}

std::string SoakRecord::Counts() const {
    std::vector<std::pair<std::string, int>> sorted(counts_.begin(), counts_.end());
    // Stable, so kinds with equal counts keep the map's alphabetical order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::ostringstream text;
    for (const auto& [kind, count] : sorted) {
        text << "  " << kind << " " << count;
        if (const auto skipped = skippedCounts_.find(kind); skipped != skippedCounts_.end())
            text << " (" << skipped->second << " skipped)";
        text << "\n";
    }
    if (leftOpen_ > 0)
        text << "  windows left open by an action, then closed: " << leftOpen_ << "\n";
    return text.str();
}

std::string SoakRecord::BreachReport(const std::string& breach, const std::string& debugLog) const {
    std::ostringstream text;
    // The count is that of all actions, not of those listed: after 120 actions the list runs from
    // #71 to #120.
    text << "seed: " << seed_ << "\n"
         << kActionsKey << actions_ << "\n"
         << "breach after " << Seconds() << " s: " << breach << "\n\n"
         << "last actions (seconds since the start):\n";
    for (const Entry& entry : last_) {
        char when[32];
        std::snprintf(when, sizeof when, "%9.3f", entry.seconds);
        text << when << "  #" << entry.number << " " << entry.kind << " " << entry.detail << "\n";
    }
    text << "\nthe game's debug log, last lines:\n" << Tail(debugLog, kLogTailLines);
    if (!debugLog.empty() && debugLog.back() != '\n') text << "\n";
    return text.str();
}

int ReportedActionCount(const std::string& reportText) {
    const size_t at = reportText.find(kActionsKey);
    if (at == std::string::npos) return 0;
    // sizeof counts the key's closing null, hence the 1 taken off; "actions to replay: 37" gives
    // 37.
    return std::atoi(reportText.c_str() + at + sizeof kActionsKey - 1);
}
