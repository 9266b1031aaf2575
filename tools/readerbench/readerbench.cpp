// Time and peak memory of each reader of outside input on the worst input it must survive:
// the largest it accepts and a small file that declares far more than that. Each case runs
// in a child process of its own, so that its peak resident size is its own.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "interface/ZipArchive.h"
#include "interface/ZipWriter.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/render/DdsImage.h"

namespace fs = std::filesystem;

namespace {

// The first call makes the folder and fixes its path; later calls return the same string. That
// first call comes from main before any fork, so a child inherits the parent's path even though
// its own getpid() differs.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string path = fs::temp_directory_path().string() + "/glim-readerbench-" +
                           std::to_string(getpid()) + "/";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// Stores value lowest byte first, whatever the machine's byte order: 124 becomes 7C 00 00 00. It
// overwrites in place, so bytes must already reach at + 4.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A DDS header of 32-bit pixels; the pixel data follows when pixels is set.
std::string Dds(std::uint32_t width, std::uint32_t height, std::uint32_t levels, bool pixels) {
    // The 128 bytes are the 4-byte signature and the 124-byte header whose size is stored at
    // offset 4. Fields not set below stay zero.
    std::string bytes(128, '\0');
    PutU32(bytes, 0, 0x20534444);
    PutU32(bytes, 4, 124);
    PutU32(bytes, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8 | 0x20000);
    PutU32(bytes, 12, height);
    PutU32(bytes, 16, width);
    PutU32(bytes, 28, levels);
    PutU32(bytes, 76, 32);
    PutU32(bytes, 80, 0x40 | 0x1);
    PutU32(bytes, 88, 32);
    PutU32(bytes, 92, 0x00FF0000);
    PutU32(bytes, 96, 0x0000FF00);
    PutU32(bytes, 100, 0x000000FF);
    PutU32(bytes, 104, 0xFF000000);
    PutU32(bytes, 108, 0x1000);
    // The declared level count is walked only when pixel data is wanted. A header declaring
    // 0xFFFFFFFF levels therefore costs nothing to build and stays at 128 bytes.
    if (pixels) {
        // Sums 4 bytes per pixel over the levels, halving each side down to a minimum of 1. For
        // 4096 x 4096 the 13th level is 1 x 1, and the chain comes to 89,478,484 bytes, about 85
        // MiB. The size_t cast keeps the product out of 32-bit arithmetic.
        std::size_t chain = 0;
        for (std::uint32_t w = width, h = height, l = 0;
             l<levels; ++l, w = w> 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
            chain += std::size_t(w) * h * 4;
        bytes.resize(bytes.size() + chain, '\x7F');
    }
    return bytes;
}

void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A grey PNG of the given size, saved by the image library (it compresses well).
std::string Png(const std::string& name, int width, int height) {
    const std::string path = Folder() + name;
    // Without an alpha channel a pixel takes 3 bytes, so the 16384 x 16384 picture fills 768 MiB
    // here. It is released below, before main forks any child.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x808080FF);
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, "compression", "9", nullptr);
    g_object_unref(pixbuf);
    return path;
}

// A pack whose entries are files of zeros of the given sizes, deflated and encrypted.
std::string ZeroPack(const std::string& name, const std::vector<std::uint64_t>& sizes) {
    const std::string source = Folder() + name + "-src/";
    fs::create_directories(source);
    auto writer = ZipWriter::Create(NarrowToWide(Folder() + name), BuildSettings::kArchivePassword);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The first file is called "info" and the others by their index, so four sizes give info,
        // 1, 2 and 3.
        const std::string file = source + (i == 0 ? std::string("info") : std::to_string(i));
        // resize_file needs an existing file, so an empty one is made first.
        std::ofstream(file).close();
        fs::resize_file(file, sizes[i]);  // sparse: zeros without the disk space
        // Cutting off the source folder leaves the bare file name as the entry's name in the pack.
        writer->AddFile(NarrowToWide(file.substr(source.size())), NarrowToWide(file));
    }
    // The sources are deleted only after the pack is closed, so they exist for as long as the
    // writer works.
    writer->Close();
    fs::remove_all(source);
    return Folder() + name;
}

// A plain archive of count empty stored entries whose end record counts 0xFFFF.
std::string ManyEntryPack(const std::string& name, std::size_t count) {
    // Local headers and directory records grow side by side in two strings, because the directory
    // must follow the last entry in the file.
    std::string bytes, directory;
    const auto u16 = [](std::string& to, unsigned v) { to += {char(v & 0xFF), char(v >> 8)}; };
    const auto u32 = [&u16](std::string& to, std::uint32_t v) {
        u16(to, v & 0xFFFF);
        u16(to, v >> 16);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string entry = "f" + std::to_string(i);
        // Taken before the local header is appended, since the directory record must point at that
        // header's start. A header is 30 bytes plus the name, so f0 lies at 0 and f1 at 32.
        const auto offset = static_cast<std::uint32_t>(bytes.size());
        u32(bytes, 0x04034B50);
        for (unsigned v : {10u, 0u, 0u, 0u, 0u}) u16(bytes, v);
        for (int k = 0; k < 3; ++k) u32(bytes, 0);
        u16(bytes, static_cast<unsigned>(entry.size()));
        u16(bytes, 0);
        bytes += entry;
        u32(directory, 0x02014B50);
        for (unsigned v : {10u, 10u, 0u, 0u, 0u, 0u}) u16(directory, v);
        for (int k = 0; k < 3; ++k) u32(directory, 0);
        u16(directory, static_cast<unsigned>(entry.size()));
        for (int k = 0; k < 4; ++k) u16(directory, 0);
        u32(directory, 0);
        u32(directory, offset);
        directory += entry;
    }
    const auto start = static_cast<std::uint32_t>(bytes.size());
    bytes += directory;
    u32(bytes, 0x06054B50);
    // The count fields have 16 bits and cannot hold 70000, so both say 65535. A reader that
    // stopped at this count would miss the last 4465 entries.
    for (unsigned v : {0u, 0u, 0xFFFFu, 0xFFFFu}) u16(bytes, v);
    u32(bytes, static_cast<std::uint32_t>(directory.size()));
    u32(bytes, start);
    u16(bytes, 0);
    Write(Folder() + name, bytes);
    return Folder() + name;
}

// reader and input are only labels for the printed row. run is called in the forked child, so
// whatever it changes in memory is lost to the parent.
struct Case {
    std::string reader, input;
    std::function<bool()> run;  // true when the input was accepted
};

// Runs the case in a child; prints its time, peak resident size and result.
void Measure(const Case& c) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // The clock starts inside the child, which keeps the cost of the fork out of the time.
        const auto start = std::chrono::steady_clock::now();
        const bool accepted = c.run();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const std::string result = std::to_string(ms) + " " + (accepted ? "accepted" : "refused");
        if (write(pipeEnds[1], result.data(), result.size()) < 0) _exit(1);
        // _exit skips the exit handlers and does not flush stdio buffers copied from the parent,
        // which would otherwise print pending output twice.
        _exit(0);
    }
    // The parent must drop its copy of the write end. Otherwise read would wait forever on a child
    // that died without writing.
    close(pipeEnds[1]);
    char buffer[128] = {};
    // Reading one byte less than the zeroed buffer holds keeps the text terminated.
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, whereas getrusage's total for children would
    // carry the largest peak over to later cases.
    wait4(child, &status, 0, &usage);
    double ms = 0;
    char verdict[32] = "crashed";
    // A child that dies before writing gives n = 0, so the row keeps 0 ms and "crashed".
    if (n > 0) std::sscanf(buffer, "%lf %31s", &ms, verdict);
    std::printf("%-22s %-44s %10.1f ms %8.1f MiB peak  %s\n", c.reader.c_str(), c.input.c_str(), ms,
                usage.ru_maxrss / 1024.0, verdict);
    std::fflush(stdout);
}

}  // namespace

int main() {
    // This call also creates the folder, in the parent and ahead of every fork.
    OpenDebugLogAt(Folder() + "debugLog.txt");
    std::printf("Building inputs in %s\n", Folder().c_str());
    const std::string hugeLevels = Folder() + "levels.dds";
    Write(hugeLevels, Dds(1, 1, 0xFFFFFFFF, false));
    const std::string hugeSides = Folder() + "sides.dds";
    // At 4 bytes a pixel these sides ask for nearly 2^66 bytes, which overflows even a 64-bit
    // size.
    Write(hugeSides, Dds(0xFFFFFFFF, 0xFFFFFFFF, 1, false));
    const std::string largestDds = Folder() + "largest.dds";
    Write(largestDds, Dds(4096, 4096, 13, true));
    const std::string largestPng = Png("largest.png", 4096, 4096);
    const std::string hugePng = Png("huge.png", 16384, 16384);
    const std::string bigInfo = ZeroPack("info.zcp", {1ull << 30});
    const std::string largestEntries =
        ZeroPack("largest.zcp", {64ull << 20, 64ull << 20, 64ull << 20, 64ull << 20});
    const std::string tooMuch =
        ZeroPack("toomuch.zcp", {64ull << 20, 64ull << 20, 64ull << 20, 64ull << 20, 64ull << 20});
    const std::string many = ManyEntryPack("many.zcp", 70000);
    const auto size = [](const std::string& path) {
        return std::to_string(fs::file_size(path) / 1024) + " KiB";
    };
    // Each of these helpers returns a closure holding its own copy of the path, to be run later in
    // the child.
    const auto dds = [](const std::string& path) {
        return [path] {
            platform::DdsImage image;
            std::string error;
            return platform::ReadDdsFile(path, &image, &error);
        };
    };
    const auto picture = [](const std::string& path) {
        return [path] {
            platform::ImgDecoder* decoder = nullptr;
            platform::ImgNewDecoder(&decoder);
            platform::ImgPicture* image = nullptr;
            const bool read = platform::ImgNewDIBFromFile(decoder, path.c_str(), &image);
            platform::ImgDeleteDIBSection(image);
            platform::ImgDeleteDecoder(decoder);
            return read;
        };
    };
    const auto extract = [](const std::string& path) {
        return [path] {
            // getpid() runs in the child here, so each extraction gets an output folder of its own
            // inside the shared one.
            const std::string out = Folder() + "out-" + std::to_string(getpid()) + "/";
            const bool done = ExtractZipEntries(NarrowToWide(path), BuildSettings::kArchivePassword,
                                                NarrowToWide(out), {});
            // Success also requires that something was written. The existence test comes first
            // because is_empty throws on a missing path.
            const bool any = fs::exists(out) && !fs::is_empty(out);
            // Deleting the output happens within run, so the measured time includes it.
            fs::remove_all(out);
            return done && any;
        };
    };
    const std::vector<Case> cases = {
        {"DDS texture", "header: 2^32-1 levels (128 B)", dds(hugeLevels)},
        {"DDS texture", "header: 4G x 4G (128 B)", dds(hugeSides)},
        {"DDS texture", "4096 x 4096, 13 levels (" + size(largestDds) + ")", dds(largestDds)},
        {"picture decoder", "PNG 16384 x 16384 (" + size(hugePng) + ")", picture(hugePng)},
        {"picture decoder", "PNG 4096 x 4096 (" + size(largestPng) + ")", picture(largestPng)},
        {"pack extraction", "1 GiB info (" + size(bigInfo) + ")", extract(bigInfo)},
        {"pack extraction", "4 x 64 MiB entries (" + size(largestEntries) + ")",
         extract(largestEntries)},
        {"pack extraction", "5 x 64 MiB entries (" + size(tooMuch) + ")", extract(tooMuch)},
        {"re-pack", "4 x 64 MiB entries (" + size(largestEntries) + ")",
         [&largestEntries] {
             // Time and peak cover the extraction, the listing and the packing together, while the
             // verdict comes from the packing alone.
             const std::string work = Folder() + "repack/";
             ExtractZipEntries(NarrowToWide(largestEntries), BuildSettings::kArchivePassword,
                               NarrowToWide(work), {});
             const bool written = CreateZipFromFiles(NarrowToWide(Folder() + "repacked.zcp"),
                                                     ListZipEntries(largestEntries, ""), work,
                                                     BuildSettings::kArchivePassword);
             fs::remove_all(work);
             return written;
         }},
        {"pack listing", "70000 entries (" + size(many) + ")",
         [&many] { return ListZipEntries(many, "").size() == 70000; }},
        {"pack extraction", "70000 entries (" + size(many) + ")", extract(many)},
    };
    std::printf("%-22s %-44s %13s %18s  %s\n", "reader", "worst input", "time", "memory", "result");
    // A child starts with the parent's memory, so this row shows the peak a case has before its
    // reader does anything.
    Measure({"(nothing)", "baseline of a child", [] { return true; }});
    for (const Case& c : cases) Measure(c);
    CloseDebugLog();
    // The debug log lies in this folder, so it is closed before the folder goes.
    fs::remove_all(Folder());
    return 0;
}
