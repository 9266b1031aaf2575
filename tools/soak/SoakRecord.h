#pragma once
// What the soak did: every action with its time since the start, counted by kind, and the
// report written at a breach (the seed, the last actions, the game's debug log tail) that
// `soak --seed N --replay` reads back.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

class SoakRecord {
  public:
    explicit SoakRecord(std::uint64_t seed, bool verbose);

    // Notes the action about to be done (kind: its name in the counts; detail: its
    // parameters).
    void Begin(const std::string& kind, const std::string& detail);
    // Adds to the detail of the action under way (what it found, what it waited for).
    void Note(const std::string& text);
    // Notes why the action under way could not be done: it counts as skipped, not played.
    void Skip(const std::string& why);
    // Notes that the action under way left a window open (a menu, a message box) that the
    // soak then closed; the counts say how many.
    void LeftOpen(const std::string& what);
    int actions() const { return actions_; }
    int skipped() const { return skipped_; }
    double Seconds() const;
    // "kind count" lines, most taken first, with how many of them were skipped.
    std::string Counts() const;
    // The report of a breach: seed, the action count to replay, the breach, the last 50
    // actions and the last lines of the debug log.
    std::string BreachReport(const std::string& breach, const std::string& debugLog) const;

  private:
    struct Entry {
        int number = 0;
        double seconds = 0;
        std::string kind, detail;
        bool skipped = false;
    };
    std::uint64_t seed_;
    bool verbose_;
    std::chrono::steady_clock::time_point start_;
    std::deque<Entry> last_;
    std::map<std::string, int> counts_, skippedCounts_;
    int actions_ = 0, skipped_ = 0, leftOpen_ = 0;
};

// The action count a report written by BreachReport asks to replay; 0 when the file holds
// none.
int ReportedActionCount(const std::string& reportText);
