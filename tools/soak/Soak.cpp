// soak: plays the real game from a seed, the way a user might, and checks it after every
// action (see the README).
//
//   soak --seed N [--minutes M] [--replay] [--report FILE] [--quiet]
//
// The game runs from its own copy of the build's game folder under a private Xvfb with a
// compositor, a tray and a notification daemon. Exit status: 0 when no invariant broke and
// the tray's "Exit" ended the game with 0 and left its data folder readable; 1 at a breach
// (the report is written to FILE, soak-report-N.txt by default; beside it the whole debug
// log, the game's standard error, the screen and the window tree); 2 when the soak could not
// start (a bad argument, a missing program).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/GameDesktop.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/PrivateUserFolders.h"
#include "tests/support/TestFiles.h"
#include "tools/soak/SoakActions.h"
#include "tools/soak/SoakChecks.h"
#include "tools/soak/SoakEvidence.h"
#include "tools/soak/SoakRandom.h"
#include "tools/soak/SoakRecord.h"

namespace fs = std::filesystem;

namespace {

// Every wait is this many times longer in a sanitizer build, whose frames cost several
// times the processor time.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowness = 3.0;
#else
constexpr double kSlowness = 1.0;
#endif

struct Options {
    std::uint64_t seed = 0;
    bool seedGiven = false;
    double minutes = 10;
    bool replay = false;
    bool quiet = false;
    std::string report;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: soak --seed N [--minutes M] [--replay] [--report FILE] [--quiet]\n"
                 "  --minutes M     play for M minutes (10)\n"
                 "  --replay        play the seed's actions again up to the breach the report\n"
                 "                  names\n"
                 "  --report FILE   where a breach is reported (soak-report-N.txt)\n"
                 "  --quiet         print no line per action\n");
    return 2;
}

bool Parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        char* end = nullptr;
        if (arg == "--seed" && hasValue) {
            options->seed = std::strtoull(argv[++i], &end, 10);
            if (*end != 0) return false;
            options->seedGiven = true;
        } else if (arg == "--minutes" && hasValue) {
            options->minutes = std::strtod(argv[++i], &end);
            if (*end != 0 || !(options->minutes > 0)) return false;
        } else if (arg == "--report" && hasValue) {
            options->report = argv[++i];
        } else if (arg == "--replay") {
            options->replay = true;
        } else if (arg == "--quiet") {
            options->quiet = true;
        } else {
            return false;
        }
    }
    if (options->report.empty())
        options->report = "soak-report-" + std::to_string(options->seed) + ".txt";
    // The soak works from the folder of its files (see main).
    options->report = fs::absolute(options->report).string();
    return options->seedGiven;
}

// The crash reports the game wrote, whole.
std::string CrashReportTexts(const std::string& folder) {
    std::string text;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-crash-") != std::string::npos && name.ends_with(".txt"))
            text += "\n" + entry.path().string() + ":\n" + ReadFileText(entry.path().string());
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    UsePrivateUserFolders();
    Options options;
    if (!Parse(argc, argv, &options)) return Usage();
    int replayActions = 0;
    if (options.replay) {
        replayActions = ReportedActionCount(ReadFileText(options.report));
        if (replayActions == 0) {
            std::fprintf(stderr, "soak: %s names no actions to replay\n", options.report.c_str());
            return 2;
        }
        std::printf("soak: replaying seed %llu up to action %d\n",
                    static_cast<unsigned long long>(options.seed), replayActions);
    }

    // The largest screen the game tests use; RandR makes it smaller and back.
    GameDesktop desktop("1920x1080");
    if (!desktop.Open()) {
        std::fprintf(stderr, "soak: %s\n", desktop.failure().c_str());
        return 2;
    }
    NotificationDaemon notifications(desktop.xvfb_->display());
    if (!notifications.ok()) {
        std::fprintf(stderr, "soak: the notification daemon did not start\n");
        return 2;
    }
    GameFolder folder("soak-" + std::to_string(options.seed));
    std::printf("soak: the game plays on %s from %s\n", desktop.xvfb_->display().c_str(),
                folder.path().c_str());
    const std::string staging = folder.path() + "soak-files/";
    fs::create_directories(staging);
    // The game's file dialogs open in its working folder, the soak's: the files to choose
    // lie there and are chosen by name (a typed full path makes the dialog list every folder
    // on the way).
    fs::current_path(staging);
    // What the game and the programs started from here write to standard error goes to a file
    // that the checks read; the soak's own messages go to the console again at the end.
    const std::string gameOutput = folder.path() + "output.txt";
    const int console = fcntl(2, F_DUPFD_CLOEXEC, 3);
    const int output =
        open(gameOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (console < 0 || output < 0 || dup2(output, 2) < 0) {
        std::fprintf(stderr, "soak: %s: %s\n", gameOutput.c_str(), std::strerror(errno));
        return 2;
    }
    close(output);

    SoakRandom random(options.seed);
    SoakRecord record(options.seed, !options.quiet);
    SoakChecks checks(desktop, folder, kSlowness, gameOutput, record);
    SoakPlayer player(desktop, folder, random, record, checks, staging, notifications, kSlowness);

    const double seconds = options.minutes * 60;
    std::string breach = player.Begin();
    if (breach.empty()) breach = checks.AfterAction();
    while (breach.empty() &&
           (options.replay ? record.actions() < replayActions : record.Seconds() < seconds)) {
        breach = player.Step();
        if (breach.empty()) breach = checks.AfterAction();
    }
    if (breach.empty()) {
        record.Begin("tray-exit", "");
        if (!desktop.ExitFromTray(int(60000 * kSlowness)))
            breach = "tray Exit: " + desktop.failure();
    }
    if (breach.empty()) {
        const std::string unreadable = CheckDataFolder(folder.path());
        if (!unreadable.empty()) breach = "the data folder does not read back:\n" + unreadable;
    }
    if (breach.empty() && !CrashReportTexts(folder.path()).empty())
        breach = "a crash report was written";

    dup2(console, 2);
    std::printf("\nsoak: seed %llu, %.1f minutes, %d actions (%d skipped):\n%s",
                static_cast<unsigned long long>(options.seed), record.Seconds() / 60,
                record.actions(), record.skipped(), record.Counts().c_str());
    if (breach.empty()) {
        std::printf("soak: no breach\n");
        return 0;
    }
    if (!desktop.game_->Running()) {
        const int status = desktop.game_->Wait(0);
        if (status >= 0) breach += " (exit status " + std::to_string(status) + ")";
    }
    const std::string report =
        record.BreachReport(breach, folder.DebugLog()) + CrashReportTexts(folder.path());
    std::ofstream(options.report, std::ios::binary | std::ios::trunc) << report;
    const std::string logCopy = options.report + ".debugLog.txt";
    std::ofstream(logCopy, std::ios::binary | std::ios::trunc) << folder.DebugLog();
    const std::string outputCopy = options.report + ".output.txt";
    std::ofstream(outputCopy, std::ios::binary | std::ios::trunc) << ReadFileText(gameOutput);
    std::string evidence;
    for (const std::string& file : SaveScreenEvidence(desktop, options.report))
        evidence += ", " + file;
    std::fprintf(stderr,
                 "\nsoak: BREACH (report in %s, the whole debug log in %s, the game's output in "
                 "%s%s)\n%s",
                 options.report.c_str(), logCopy.c_str(), outputCopy.c_str(), evidence.c_str(),
                 report.c_str());
    return 1;
}
