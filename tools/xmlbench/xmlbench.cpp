// Time and memory of the XML readers on their worst inputs: a file just under the size limit
// full of the elements the reader keeps, elements nested to the parser's limit, and the
// refused files (one byte over the limit, 40,000 levels of nesting). Each run reports the
// process's peak resident memory ("peak_rss_mb"); run one benchmark per process
// (--benchmark_filter) to see that reader's own peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/AnimationPlaylist.h"
#include "characters/PlaylistsXml.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"
#include "interface/CatalogueFiles.h"
#include "interface/ClusterFile.h"
#include "interface/GdiCatalogue.h"
#include "interface/InterfaceFile.h"

namespace {

std::string Folder() {
    static const std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path().string() + "/glim-xmlbench-" +
                           std::to_string(getpid()) + "/";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Repeats item between head and tail up to at most bytes in all.
std::string Filled(const std::string& head, const std::string& item, const std::string& tail,
                   std::size_t bytes) {
    std::string text = head;
    while (text.size() + item.size() + tail.size() <= bytes) text += item;
    return text + tail;
}

std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Folder() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void ReportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void ClusterFileAtTheSizeLimit(benchmark::State& state) {
    Write("Cluster.xml",
          Filled("<clusters>",
                 "<cluster x='1' y='2'><region type='box' width='9' height='9'/></cluster>",
                 "</clusters>", kMaxXmlFileBytes));
    std::vector<ClusterSpec> clusters;
    for (auto _ : state) ReadClusterFile(Folder(), "Cluster.xml", 640, 384, &clusters);
    ReportPeak(state);
}

void PlaylistsAtTheSizeLimit(benchmark::State& state) {
    const std::string path =
        Write("Playlists.xml",
              Filled("<playlists><playlist name='P'>", "<element name='a' repeatTimes='3'/>",
                     "</playlist></playlists>", kMaxXmlFileBytes));
    for (auto _ : state) {
        std::vector<std::unique_ptr<AnimationPlaylist>> playlists;
        ReadPlaylistsXml(&playlists, path, nullptr, nullptr);
    }
    ReportPeak(state);
}

void CategoriesAtTheSizeLimit(benchmark::State& state) {
    const std::string path =
        Write("Categories.xml", Filled("<categories>", "<category name='c' type='gear'/>",
                                       "</categories>", kMaxXmlFileBytes));
    for (auto _ : state) {
        CategoryIdCounter() = 0;
        GdiCatalogue catalogue(NarrowToWide(Folder() + "cache/"));
        LoadCategoriesXml(catalogue, nullptr, path);
    }
    ReportPeak(state);
}

// Elements nested as deep as the parser reads, each of them a button.
void InterfaceFileNestedToTheLimit(benchmark::State& state) {
    std::string text = "<window>";
    for (int i = 0; i < 97; ++i) text += "<element type='button'>";
    for (int i = 0; i < 97; ++i) text += "</element>";
    const std::string path = Write("Main.xml", text + "</window>");
    for (auto _ : state) benchmark::DoNotOptimize(ReadInterfaceFile(path));
    ReportPeak(state);
}

void RefusedOneByteOverTheLimit(benchmark::State& state) {
    const std::string path =
        Write("Over.xml", "<clusters>" + std::string(kMaxXmlFileBytes, ' ') + "</clusters>");
    for (auto _ : state) {
        XmlFile document;
        benchmark::DoNotOptimize(document.Load(path));
    }
    ReportPeak(state);
}

void RefusedDeepNesting(benchmark::State& state) {
    std::string text = "<window>";
    for (int i = 0; i < 40000; ++i) text += "<element type='button'>";
    const std::string path = Write("Deep.xml", text);
    for (auto _ : state) benchmark::DoNotOptimize(ReadInterfaceFile(path));
    ReportPeak(state);
}

BENCHMARK(ClusterFileAtTheSizeLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(PlaylistsAtTheSizeLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(CategoriesAtTheSizeLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(InterfaceFileNestedToTheLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefusedOneByteOverTheLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefusedDeepNesting)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(Folder());
    return 0;
}
