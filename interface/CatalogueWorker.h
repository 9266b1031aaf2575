#pragma once
// Packs handed to a running game: the slow part of taking one in (copying it into the
// character's "Clusters/", extracting the emo packs, checking their models in processes of
// their own) runs on a thread of the worker's own, without the engine lock, so the tray, the
// character and the interface go on meanwhile. What it found comes back to the engine thread
// through the default GLib context and is applied there under the engine lock.
//
// Threads: made, used and ended on the engine thread. One piece of work runs at a time; more
// wait in order. Ending the worker (at the run's end) stops the work in flight at its next
// step (at most one model check, or one block of an extraction or of a pack's rewrite) and
// drops its outcome.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "interface/CataloguePlan.h"
#include "interface/PackInstall.h"

struct CataloguePackOutcome;

// What one piece of work is given: the pack to install (empty: only the emos are read again)
// and the folders it works in.
struct CataloguePackWork {
    std::wstring packPath;
    PackInstallFolders installFolders;
    std::wstring clustersFolder;  // the playing character's, ending in "/"
    std::wstring cacheFolder;     // ending in "/"
    CatalogueInUse inUse;         // what the catalogue uses as the work is given
    // Told on the engine thread, under the lock, once the catalogue follows.
    std::function<void(const CataloguePackOutcome&)> taken;
    // Set: the work is this step alone (the slow part of a command, such as a collider set's
    // extraction), run on the worker's thread without the lock and touching no object of the
    // game; no pack is installed and the catalogue is not rebuilt, `taken` follows as usual.
    // stop is set when the worker ends: the step gives up at its next entry or block of data,
    // leaving no half-written file.
    std::function<void(const std::atomic<bool>& stop)> offLockStep;
};

struct CataloguePackOutcome {
    CataloguePackWork work;
    bool installed = false;  // false also when no pack was to be installed
    PackInstallProblem problem;
    CataloguePlan catalogue;  // empty when nothing was installed
};

class CatalogueWorker {
  public:
    using Finished = std::function<void(CataloguePackOutcome&)>;
    // finished is called on the engine thread, under the engine lock, for each piece of work.
    explicit CatalogueWorker(Finished finished);
    ~CatalogueWorker();
    CatalogueWorker(const CatalogueWorker&) = delete;
    CatalogueWorker& operator=(const CatalogueWorker&) = delete;

    void Add(CataloguePackWork work);
    // True while work runs or waits.
    bool Busy() const { return running_ || !waiting_.empty(); }

  private:
    struct Shared;
    void StartNext();
    static int DeliverOnEngineThread(void* shared);
    void Deliver();

    Finished finished_;
    std::shared_ptr<Shared> shared_;
    std::deque<CataloguePackWork> waiting_;
    std::thread thread_;
    bool running_ = false;
};
