// What the idling game costs the machine, beside a small sprite pet in the same X server.
//
// For each character: a private Xvfb (-displayfd) with xcompmgr and a tray, xpenguins
// running; first a baseline with only the pet, then the real game started from this folder,
// the character chosen on the select screen and left alone. Over the measuring time it prints
// the CPU share (of one core) of the game, of the X server and of the pet, the X server's
// share beyond the baseline and how much its resident memory grew (the pictures the game
// keeps there), the game's and the pet's resident memory and the frames each
// drew per second (bursts of damage on the game's window and on the root window outside it).
// Optionally the game's share once its character is minimised from the tray.
//
// With --memory it also lists the game's resident memory by mapping and the X server's pixmap
// bytes per client (through xrestop, when installed).
//
// With --mixed it plays a scripted session instead of idling: the idle, keys 1-9 one after
// another, walking with the arrow keys, a throw with what follows it (flight, rest, getting
// up), each phase measured for the given seconds, the whole --rounds times over; then the
// game's resident memory plus the X server's growth.
//
//   idlebench [--seconds N] [--settle N] [--characters 0,1,2] [--hidden] [--memory]
//             [--no-compositor] [--mixed [--rounds N]]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const char* const kCharacterNames[] = {"Pip", "Bramble", "Nova"};

struct Options {
    int seconds = 60;
    int settle = 8;
    std::vector<int> characters = {0, 1, 2};
    bool hidden = false;
    bool compositor = true;
    bool memory = false;
    // Scripted play instead of the idle alone: idle, actions, walking, a throw, each phase
    // `seconds` long, `rounds` times over.
    bool mixed = false;
    int rounds = 1;
};

std::string SelfFolder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "./";
    path[length] = 0;
    std::string text(path);
    return text.substr(0, text.rfind('/') + 1);
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A child process that dies with this one and is ended (SIGTERM) with its object.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          int outputFd = -1) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> merged;
        for (char** e = environ; *e; ++e) merged.emplace_back(*e);
        merged.insert(merged.end(), env.begin(), env.end());
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
            if (outputFd >= 0) dup2(outputFd, 3);
            for (const auto& e : merged) putenv(const_cast<char*>(e.c_str()));
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  private:
    pid_t pid_ = -1;
};

// Xvfb on a display number of its own choosing.
struct Server {
    std::unique_ptr<Child> process;
    std::string display;
};

Server StartServer() {
    Server server;
    int fds[2];
    if (pipe(fds) != 0) return server;
    server.process = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                 "1280x1024x24", "+extension", "Composite"},
        std::vector<std::string>{}, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    while (poll(&pfd, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) server.display = ":" + number;
    return server;
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double RssMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

// Resident memory by what is mapped (a library's name, the heap, other anonymous memory),
// largest first.
std::vector<std::pair<std::string, double>> ResidentByMapping(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, double> byName;
    std::string name;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' ')) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode;
            fields >> range >> perms >> offset >> device >> inode;
            name.clear();
            std::getline(fields >> std::ws, name);
            name = name.empty() ? "[anonymous]" : name.substr(name.rfind('/') + 1);
        } else if (line.rfind("Rss:", 0) == 0) {
            byName[name] += std::atof(line.c_str() + 4) / 1024.0;
        }
    }
    std::vector<std::pair<std::string, double>> sorted(byName.begin(), byName.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The game's resident memory by mapping and, when xrestop is there, what the X server holds
// for each of its clients (the kept pictures are the game's pixmaps).
void PrintMemory(pid_t game, const std::string& display) {
    double shown = 0.0;
    for (const auto& [mapping, mib] : ResidentByMapping(game)) {
        if (mib < 0.5) break;
        std::printf("    %7.1f MiB  %s\n", mib, mapping.c_str());
        shown += mib;
    }
    std::printf("    %7.1f MiB  in mappings under 0.5 MiB each\n", RssMiB(game) - shown);
    if (OnPath("xrestop")) {
        const std::string command = "xrestop -display " + display + " -b -m 1 2>/dev/null";
        if (FILE* out = popen(command.c_str(), "r")) {
            // Each client's block opens with "N - its name ( PID: n ):".
            std::string client;
            char line[512];
            while (std::fgets(line, sizeof line, out)) {
                std::string text(line);
                text.erase(text.find_last_not_of(" \n") + 1);
                if (text.find("PID") != std::string::npos && text.find(" - ") != std::string::npos)
                    client =
                        text.substr(text.find(" - ") + 3, text.find(" (") - text.find(" - ") - 3);
                const size_t bytes = text.find("pixmap bytes");
                if (bytes != std::string::npos && !client.empty()) {
                    const double mib =
                        std::atof(text.c_str() + text.find(':', bytes) + 1) / 1048576.0;
                    if (mib >= 0.1)
                        std::printf("    X server pixmaps %7.1f MiB  %s\n", mib, client.c_str());
                }
            }
            pclose(out);
        }
    }
    std::fflush(stdout);
}

class Display_ {
  public:
    explicit Display_(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (display_) XDamageQueryExtension(display_, &damageEvent_, &damageError_);
    }
    ~Display_() {
        if (display_) XCloseDisplay(display_);
    }
    Display* get() const { return display_; }
    int damageEvent() const { return damageEvent_; }

    Window FindMapped(const std::string& className, Window from = 0) {
        if (from == 0) from = DefaultRootWindow(display_);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display_, from, &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display_, children[i], &hint)) {
                XWindowAttributes attributes;
                if (hint.res_class && className == hint.res_class &&
                    XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
            if (!found) found = FindMapped(className, children[i]);
        }
        if (children) XFree(children);
        return found;
    }
    Rect GeometryOf(Window window) {
        Rect r;
        XWindowAttributes attributes;
        if (window == 0 || !XGetWindowAttributes(display_, window, &attributes)) return r;
        Window child;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &r.x, &r.y,
                              &child);
        r.width = attributes.width;
        r.height = attributes.height;
        return r;
    }
    int CountPixels(const Rect& area, const std::function<bool(unsigned long)>& test) {
        if (area.width <= 0 || area.height <= 0) return 0;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                                  unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
        if (!image) return 0;
        int count = 0;
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) count += test(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return count;
    }
    // Paced like a hand: the pointer arrives, then the button goes down and up.
    void Click(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(display_, 1, True, 0);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        XTestFakeButtonEvent(display_, 1, False, 0);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

  private:
    Display* display_;
    int damageEvent_ = 0, damageError_ = 0;
};

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// Frames per second drawn into the game's window and onto the root outside it, counted as
// bursts of damage at least 12 ms apart, while the processes' CPU time is taken.
struct Sample {
    double seconds = 0;
    std::vector<double> cpu;  // per pid, seconds
    double gameFrames = 0, rootFrames = 0;
};

// drive, when given, is called between polls with the seconds since the start: the input of a
// scripted phase, given while it is measured.
Sample Measure(Display_& x, Window game, const std::vector<pid_t>& pids, int seconds,
               const std::function<void(double)>& drive = {}) {
    Display* display = x.get();
    Window root = DefaultRootWindow(display);
    Damage rootDamage = XDamageCreate(display, root, XDamageReportNonEmpty);
    Damage gameDamage = game ? XDamageCreate(display, game, XDamageReportNonEmpty) : 0;
    XserverRegion region = XFixesCreateRegion(display, nullptr, 0);
    XSync(display, False);
    Sample sample;
    std::vector<double> start;
    for (pid_t pid : pids) start.push_back(CpuSeconds(pid));
    const auto begin = Clock::now(), end = begin + std::chrono::seconds(seconds);
    auto lastGame = begin - std::chrono::seconds(1), lastRoot = lastGame;
    const auto gap = std::chrono::milliseconds(12);
    Rect gameRect = x.GeometryOf(game);
    while (Clock::now() < end) {
        if (drive) drive(std::chrono::duration<double>(Clock::now() - begin).count());
        pollfd pfd{ConnectionNumber(display), POLLIN, 0};
        poll(&pfd, 1, drive ? 20 : 100);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != x.damageEvent() + XDamageNotify) continue;
            auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            auto now = Clock::now();
            if (notify->damage == gameDamage) {
                XDamageSubtract(display, gameDamage, 0, 0);
                if (now - lastGame >= gap) ++sample.gameFrames;
                lastGame = now;
                gameRect = x.GeometryOf(game);
                continue;
            }
            XDamageSubtract(display, rootDamage, 0, region);
            int count = 0;
            XRectangle* rects = XFixesFetchRegion(display, region, &count);
            bool outside = false;
            for (int i = 0; i < count; ++i) {
                const XRectangle& r = rects[i];
                outside |= !game || r.x + r.width <= gameRect.x ||
                           r.x >= gameRect.x + gameRect.width || r.y + r.height <= gameRect.y ||
                           r.y >= gameRect.y + gameRect.height;
            }
            if (rects) XFree(rects);
            if (outside && now - lastRoot >= gap) ++sample.rootFrames;
            if (outside) lastRoot = now;
        }
    }
    sample.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    for (size_t i = 0; i < pids.size(); ++i) sample.cpu.push_back(CpuSeconds(pids[i]) - start[i]);
    XFixesDestroyRegion(display, region);
    XDamageDestroy(display, rootDamage);
    if (gameDamage) XDamageDestroy(display, gameDamage);
    XSync(display, False);
    sample.gameFrames /= sample.seconds;
    sample.rootFrames /= sample.seconds;
    return sample;
}

double Percent(double cpuSeconds, double seconds) { return 100.0 * cpuSeconds / seconds; }

void Key(Display* display, KeySym symbol, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, 0);
    XSync(display, False);
}

// The centre of what the character's window shows of it (its pixels unlike the desktop's).
bool DrawnCentre(Display_& x, Window window, int* centreX, int* centreY) {
    const Rect box = x.GeometryOf(window);
    const int screenHeight = DisplayHeight(x.get(), DefaultScreen(x.get()));
    unsigned long desktop = 0;
    x.CountPixels({0, screenHeight - 1, 1, 1}, [&](unsigned long p) {
        desktop = p;
        return true;
    });
    long sumX = 0, sumY = 0, count = 0;
    int column = 0;
    x.CountPixels(box, [&](unsigned long p) {
        const int px = column % box.width, py = column / box.width;
        ++column;
        if (p == desktop) return false;
        sumX += px, sumY += py, ++count;
        return true;
    });
    if (count < 100) return false;
    *centreX = box.x + int(sumX / count);
    *centreY = box.y + int(sumY / count);
    return true;
}

// Grabs the character by its middle, lifts it 120 pixels over half a second and flicks it up
// and to the side before letting go, as a hand throws it.
void Throw(Display_& x, Window window, int direction) {
    Display* display = x.get();
    int fromX = 0, fromY = 0;
    if (!DrawnCentre(x, window, &fromX, &fromY)) return;
    auto move = [&](int px, int py) {
        XTestFakeMotionEvent(display, -1, px, py, 0);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    };
    move(fromX, fromY);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    int px = fromX, py = fromY;
    for (int i = 0; i < 12; ++i) move(px, py -= 10);
    for (int i = 0; i < 10; ++i) move(px += 20 * direction, py -= 8);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    // The pointer leaves the way so that it rests on nothing of the game's.
    move(4, DisplayHeight(display, DefaultScreen(display)) - 4);
}

struct Phase {
    const char* name;
    // Input during the phase, given the seconds since it began and since the last call.
    std::function<void(double, double)> drive;
};

// The scripted session: each phase measured `seconds`, its input given meanwhile.
std::vector<Phase> MixedPhases(Display_& x, Window window, int round) {
    Display* display = x.get();
    auto focus = [display, window] {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
    };
    return {
        {"idle", {}},
        // Keys 1-9 one after another, one every three seconds.
        {"actions",
         [=](double at, double before) {
             if (before < 0) focus();
             const int now = int(at / 3.0), last = before < 0 ? -1 : int(before / 3.0);
             if (now == last) return;
             const KeySym key = XK_1 + KeySym(now % 9);
             Key(display, key, true);
             Key(display, key, false);
         }},
        // The arrow keys held, three seconds to one side, then to the other.
        {"walking",
         [=](double at, double before) {
             if (before < 0) focus();
             const int now = int(at / 3.0), last = before < 0 ? -1 : int(before / 3.0);
             if (now == last) return;
             Key(display, now % 2 ? XK_Left : XK_Right, false);
             Key(display, now % 2 ? XK_Right : XK_Left, true);
         }},
        // Thrown at once, then flying, falling, lying and getting up.
        {"thrown",
         [&x, window, round](double, double before) {
             if (before < 0) Throw(x, window, round % 2 ? -1 : 1);
         }},
    };
}

bool ChooseCharacter(Display_& x, int row) {
    if (!WaitUntil([&] { return x.FindMapped("GDI_20017") != 0; })) return false;
    Rect list = x.GeometryOf(x.FindMapped("GDI_20017"));
    // The screen fades in; its list is white once it is fully shown.
    if (!WaitUntil([&] {
            return x.CountPixels(list, [](unsigned long p) { return p == 0xFFFFFF; }) >
                   list.width * list.height / 2;
        })) {
        return false;
    }
    x.Click(list.x + 20, list.y + 8 + 16 * row);
    Rect choose = x.GeometryOf(x.FindMapped("GDI_20018"));
    x.Click(choose.x + choose.width / 2, choose.y + choose.height / 2);
    return true;
}

int RunCharacter(const Options& options, int row) {
    Server server = StartServer();
    if (server.display.empty()) {
        std::fprintf(stderr, "idlebench: Xvfb did not start\n");
        return 1;
    }
    const std::vector<std::string> env = {"DISPLAY=" + server.display, "NO_AT_BRIDGE=1"};
    Display_ x(server.display);
    if (!x.get()) return 1;
    std::unique_ptr<Child> compositor;
    if (options.compositor)
        compositor = std::make_unique<Child>(std::vector<std::string>{"xcompmgr"}, env);
    Child tray(
        {"trayer", "--edge", "top", "--align", "right", "--height", "24", "--widthtype", "request"},
        env);
    Child pet({"xpenguins", "--quiet"}, env);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const pid_t xserver = server.process->pid();
    const int baselineSeconds = std::min(options.seconds, 20);
    Sample baseline = Measure(x, 0, {xserver, pet.pid()}, baselineSeconds);
    const double serverRssBefore = RssMiB(xserver);

    Child game({SelfFolder() + "glimmerons"}, env);
    if (!ChooseCharacter(x, row)) {
        std::fprintf(stderr, "idlebench: the select screen did not come\n");
        return 1;
    }
    Window window = 0;
    if (!WaitUntil([&] { return (window = x.FindMapped("ZelmoObjectWindow")) != 0; })) {
        std::fprintf(stderr, "idlebench: the character did not appear\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(options.settle));
    if (options.mixed) {
        const double serverBase = Percent(baseline.cpu[0], baseline.seconds);
        const auto began = Clock::now();
        for (int round = 0; round < options.rounds; ++round) {
            for (const Phase& phase : MixedPhases(x, window, round)) {
                double before = -1.0;
                const auto drive = [&](double at) {
                    if (phase.drive) phase.drive(at, before);
                    before = at;
                };
                Sample sample =
                    Measure(x, window, {game.pid(), xserver, pet.pid()}, options.seconds, drive);
                Key(x.get(), XK_Left, false);
                Key(x.get(), XK_Right, false);
                const double gameCpu = Percent(sample.cpu[0], sample.seconds);
                const double serverCpu = Percent(sample.cpu[1], sample.seconds);
                const double petCpu = Percent(sample.cpu[2], sample.seconds);
                std::printf(
                    "%-8s %-8s %3.0fs  game %6.2f %%  X +%5.2f %%  RSS %6.1f MiB + X %+6.1f MiB  "
                    "%5.1f fps | xpenguins %5.2f %%  %5.1f fps\n",
                    kCharacterNames[row], phase.name, sample.seconds, gameCpu,
                    serverCpu - serverBase, RssMiB(game.pid()), RssMiB(xserver) - serverRssBefore,
                    sample.gameFrames, petCpu, sample.rootFrames);
                std::fflush(stdout);
            }
        }
        const double gameRss = RssMiB(game.pid()), serverGrowth = RssMiB(xserver) - serverRssBefore;
        std::printf(
            "%-8s after %.0f s of mixed play: game RSS %.1f MiB + X server growth %.1f MiB "
            "= %.1f MiB\n",
            kCharacterNames[row], std::chrono::duration<double>(Clock::now() - began).count(),
            gameRss, serverGrowth, gameRss + serverGrowth);
        std::fflush(stdout);
        if (options.memory) PrintMemory(game.pid(), server.display);
        if (!game.Running()) std::fprintf(stderr, "idlebench: the game ended by itself\n");
        return 0;
    }
    Sample idle = Measure(x, window, {game.pid(), xserver, pet.pid()}, options.seconds);
    const double gameCpu = Percent(idle.cpu[0], idle.seconds);
    const double serverCpu = Percent(idle.cpu[1], idle.seconds);
    const double serverBase = Percent(baseline.cpu[0], baseline.seconds);
    const double petCpu = Percent(idle.cpu[2], idle.seconds);
    Rect box = x.GeometryOf(window);
    std::printf(
        "%-8s %3dx%-3d idle %3.0fs  game %6.2f %%  X %5.2f %% (+%5.2f over %4.2f %%, RSS "
        "+%.1f MiB)  RSS %6.1f MiB  %5.1f fps | xpenguins %5.2f %%  RSS %4.1f MiB  %5.1f fps | "
        "game/xpenguins CPU %5.1fx\n",
        kCharacterNames[row], box.width, box.height, idle.seconds, gameCpu, serverCpu,
        serverCpu - serverBase, serverBase, RssMiB(xserver) - serverRssBefore, RssMiB(game.pid()),
        idle.gameFrames, petCpu, RssMiB(pet.pid()), idle.rootFrames,
        petCpu > 0 ? gameCpu / petCpu : 0.0);
    std::fflush(stdout);
    if (options.memory) PrintMemory(game.pid(), server.display);

    if (options.hidden) {
        Window icon = 0;
        if (!WaitUntil([&] { return (icon = x.FindMapped("TrayIconClass")) != 0; })) {
            std::fprintf(stderr, "idlebench: no tray icon\n");
            return 1;
        }
        Rect r = x.GeometryOf(icon);
        // A double click on the icon is "Min/Max All".
        XTestFakeMotionEvent(x.get(), -1, r.x + 6, r.y + 6, 0);
        XTestFakeButtonEvent(x.get(), 1, True, 0);
        XTestFakeButtonEvent(x.get(), 1, False, 80);
        XTestFakeButtonEvent(x.get(), 1, True, 80);
        XTestFakeButtonEvent(x.get(), 1, False, 0);
        XSync(x.get(), False);
        if (!WaitUntil([&] { return x.FindMapped("ZelmoObjectWindow") == 0; })) {
            std::fprintf(stderr, "idlebench: the character did not go\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Sample hidden = Measure(x, 0, {game.pid(), xserver}, options.seconds);
        std::printf("%-8s minimised %3.0fs  game %6.2f %%  X %5.2f %%  RSS %6.1f MiB\n",
                    kCharacterNames[row], hidden.seconds, Percent(hidden.cpu[0], hidden.seconds),
                    Percent(hidden.cpu[1], hidden.seconds), RssMiB(game.pid()));
        std::fflush(stdout);
    }
    if (!game.Running()) std::fprintf(stderr, "idlebench: the game ended by itself\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--seconds") {
            options.seconds = std::max(1, std::atoi(next().c_str()));
        } else if (arg == "--settle") {
            options.settle = std::max(0, std::atoi(next().c_str()));
        } else if (arg == "--characters") {
            options.characters.clear();
            std::stringstream rows(next());
            for (std::string row; std::getline(rows, row, ',');) {
                int r = std::atoi(row.c_str());
                if (r >= 0 && r <= 2) options.characters.push_back(r);
            }
        } else if (arg == "--hidden") {
            options.hidden = true;
        } else if (arg == "--memory") {
            options.memory = true;
        } else if (arg == "--mixed") {
            options.mixed = true;
        } else if (arg == "--rounds") {
            options.rounds = std::max(1, std::atoi(next().c_str()));
        } else if (arg == "--no-compositor") {
            options.compositor = false;
        } else {
            std::fprintf(stderr,
                         "usage: idlebench [--seconds N] [--settle N] [--characters 0,1,2] "
                         "[--hidden] [--memory] [--no-compositor] [--mixed [--rounds N]]\n"
                         "  rows: 0 Pip, 1 Bramble, 2 Nova\n");
            return 2;
        }
    }
    for (const char* program : {"Xvfb", "xcompmgr", "trayer", "xpenguins"}) {
        if (!OnPath(program)) {
            std::fprintf(stderr,
                         "idlebench: %s is missing; install it with: sudo apt-get install %s\n",
                         program, std::string(program) == "Xvfb" ? "xvfb" : program);
            return 1;
        }
    }
    std::printf("idlebench: %d s per character after %d s settling, %s compositor, %u cores\n",
                options.seconds, options.settle, options.compositor ? "with" : "without",
                std::thread::hardware_concurrency());
    int failures = 0;
    for (int row : options.characters) failures += RunCharacter(options, row);
    return failures == 0 ? 0 : 1;
}
