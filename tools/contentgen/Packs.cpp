/*
 * Stages the entries as loose files through a second OutputFolder, has the ZIP writer add them in
 * order, then removes the staging folder whether or not that worked. The folder's name holds the
 * process id, so generators running at once keep apart.
 */
#include "tools/contentgen/Packs.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/BuildSettings.h"
#include "engine/StringHelpers.h"
#include "interface/ZipWriter.h"

namespace contentgen {

namespace {

constexpr std::uint32_t kPackDate = 1767268800;  // 2026-01-01 12:00 UTC

}  // namespace

std::vector<std::uint8_t> TextBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool WritePack(OutputFolder& out, const std::string& relativePath,
               const std::vector<PackEntry>& entries) {
    namespace fs = std::filesystem;
    // The writer packs files: the entries are staged in a private folder first.
    const fs::path staging =
        fs::temp_directory_path() / ("glimmerons-pack-" + std::to_string(getpid()));
    OutputFolder stage(staging);
    for (const PackEntry& entry : entries) stage.WriteBytes(entry.name, entry.bytes);
    bool ok = stage.ok() && out.MakeFolder(fs::path(relativePath).parent_path().string());
    if (ok) {
        std::unique_ptr<ZipWriter> writer = ZipWriter::Create(
            NarrowToWide(out.PathOf(relativePath).string()), BuildSettings::kArchivePassword);
        ok = writer != nullptr;
        if (writer) writer->UseFixedTime(kPackDate);
        for (const PackEntry& entry : entries) {
            if (!ok) break;
            ok = writer->AddFile(NarrowToWide(entry.name),
                                 NarrowToWide((staging / entry.name).string())) == ZipResult::Ok;
        }
        // After an earlier failure Close is skipped. Failures of the writer reach the caller only
        // through the return value and stderr; out.ok() doesn't change.
        ok = ok && writer->Close() == ZipResult::Ok;
    }
    // Cleanup errors are dropped: a leftover staging folder doesn't turn a finished pack into a
    // failure.
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    if (!ok) std::fprintf(stderr, "contentgen: can't write the pack %s\n", relativePath.c_str());
    return ok;
}

}  // namespace contentgen
