#include "interface/CatalogueWorker.h"

#include <glib.h>

#include <memory>

#include "engine/DebugLog.h"
#include "engine/EngineLock.h"

// Reached from the worker's thread and from the GLib source that hands its outcome back.
struct CatalogueWorker::Shared {
    std::atomic<bool> stop{false};
    CatalogueWorker* owner = nullptr;  // engine thread only; null once the worker has ended
    CataloguePackOutcome outcome;      // written by the thread before it hands it back
};

CatalogueWorker::CatalogueWorker(Finished finished)
    : finished_(std::move(finished)), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

CatalogueWorker::~CatalogueWorker() {
    shared_->stop = true;
    shared_->owner = nullptr;
    if (thread_.joinable()) thread_.join();
}

void CatalogueWorker::Add(CataloguePackWork work) {
    waiting_.push_back(std::move(work));
    if (!running_) StartNext();
}

void CatalogueWorker::StartNext() {
    if (thread_.joinable()) thread_.join();  // it has handed its outcome back: at its end
    if (waiting_.empty()) return;
    running_ = true;
    // Each piece of work has a state of its own: a source of the last one may still wait.
    shared_ = std::make_shared<Shared>();
    shared_->owner = this;
    shared_->outcome.work = std::move(waiting_.front());
    waiting_.pop_front();
    // The source's reference to the state is made here, on the thread that iterates the
    // context, and let go of there by the source's callback: GLib hands the source between the
    // threads under locks of its own, which the thread checker cannot see, so nothing the worker
    // wrote is read through it. The outcome itself is read only once the thread is joined.
    auto* handBack = new std::shared_ptr<Shared>(shared_);
    thread_ = std::thread([shared = shared_, handBack] {
        CataloguePackOutcome& outcome = shared->outcome;
        const CataloguePackWork& work = outcome.work;
        if (work.offLockStep) {
            work.offLockStep(shared->stop);
        } else if (!work.packPath.empty()) {
            outcome.installed =
                InstallPackFile(work.packPath, work.installFolders, true, &outcome.problem);
        }
        if (!work.offLockStep && (outcome.installed || work.packPath.empty()))
            outcome.catalogue =
                PlanCatalogue(work.clustersFolder, work.cacheFolder, work.inUse, &shared->stop);
        if (shared->stop) {
            delete handBack;
            return;
        }
        // The source holds its own reference: the worker may end before it runs.
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, DeliverOnEngineThread, handBack, nullptr);
        g_source_attach(source, nullptr);
        g_source_unref(source);
    });
}

int CatalogueWorker::DeliverOnEngineThread(void* data) {
    const std::unique_ptr<std::shared_ptr<Shared>> handBack(
        static_cast<std::shared_ptr<Shared>*>(data));
    const std::shared_ptr<Shared>& shared = *handBack;
    EngineLockGuard hold(EngineLock());
    if (shared->owner != nullptr && shared->owner->shared_ == shared) shared->owner->Deliver();
    return G_SOURCE_REMOVE;
}

void CatalogueWorker::Deliver() {
    if (thread_.joinable()) thread_.join();
    running_ = false;
    // The outcome is this thread's now; a later piece of work gets a state of its own.
    std::shared_ptr<Shared> done = shared_;
    done->owner = nullptr;
    finished_(done->outcome);
    if (!running_) StartNext();
}
