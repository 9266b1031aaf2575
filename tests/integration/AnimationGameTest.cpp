// The character's animation as the running game shows it, read back from the character's own
// window several times a frame: what it wears stays on across every restart of a segment, and
// slowed down it still moves on every frame.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/GameSession.h"
#include "tests/support/GameThreadsTest.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The blue paper of Pip's party hat; nothing else of Pip is blue.
bool IsHatBlue(unsigned long pixel) {
    if ((pixel >> 24) == 0) return false;  // not drawn
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return b > 90 && b * 10 > r * 15 && b > g;
}

class AnimationGameTest : public GameSessionTest {
  protected:
    AnimationGameTest() : GameSessionTest("1280x1024") {}

    // Pip, standing at full opacity in its window, which has the keyboard.
    Window StartPip(const GameFolder& folder) {
        StartGameAndChoose(folder, 0);
        const Window window = WaitForCharacter();
        if (window == 0) return 0;
        // The fade-in over, its pictures are drawn whole.
        WaitUntil([&] { return HatPixels(WindowPixels(window)) > 0; });
        Xdotool({"windowfocus", "--sync", std::to_string(window)});
        return window;
    }

    static int HatPixels(const std::vector<unsigned long>& pixels) {
        return int(std::count_if(pixels.begin(), pixels.end(), IsHatBlue));
    }

    struct Watched {
        int reads = 0, pictures = 0, withoutHat = 0, fewestHat = 1 << 30, mostHat = 0;
        std::vector<double> stills;  // seconds between two changes of the picture
    };

    // Reads the window as fast as it can be read for `seconds`.
    Watched Watch(Window window, double seconds) {
        Watched watched;
        std::vector<unsigned long> previous;
        const auto start = Clock::now();
        auto changedAt = start;
        while (Seconds(start) < seconds) {
            std::vector<unsigned long> pixels = WindowPixels(window);
            ++watched.reads;
            const int hat = HatPixels(pixels);
            if (hat == 0) ++watched.withoutHat;
            watched.fewestHat = std::min(watched.fewestHat, hat);
            watched.mostHat = std::max(watched.mostHat, hat);
            if (pixels == previous) continue;
            if (!previous.empty()) watched.stills.push_back(Seconds(changedAt));
            changedAt = Clock::now();
            previous = std::move(pixels);
            ++watched.pictures;
        }
        return watched;
    }

    static double Median(std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }
};

// Pip wears its hat in every segment. Each restart of one (the idle at every loop, an action
// at each number key) must keep it on: no picture without it, however briefly.
TEST_F(AnimationGameTest, PipsHatIsInEveryPictureOfItsIdleAndOfEveryNumberKey) {
    GameFolder folder("hat");
    const Window window = StartPip(folder);
    ASSERT_NE(window, 0u);

    // Eight times round the 3.6-s idle.
    const Watched idle = Watch(window, 30.0);
    std::cout << "idle: " << idle.reads << " reads, " << idle.pictures << " pictures, hat "
              << idle.fewestHat << "-" << idle.mostHat << " pixels\n";
    // Read about once a picture in the sanitized build and several times in the normal one: a
    // picture without the hat at each of the eight restarts is caught either way.
    EXPECT_GT(idle.pictures, 30 * 10) << "the idle hardly moved";
    EXPECT_EQ(idle.withoutHat, 0) << "reads without the hat";

    for (char key = '1'; key <= '9'; ++key) {
        Xdotool({"key", std::string(1, key)});
        const Watched action = Watch(window, 2.5);
        std::cout << "key " << key << ": " << action.reads << " reads, " << action.pictures
                  << " pictures, hat " << action.fewestHat << "-" << action.mostHat << " pixels\n";
        EXPECT_EQ(action.withoutHat, 0) << "reads without the hat after key " << key;
    }
}

// Slowed by the speed keys, the animation moves less each frame but still on every frame: the
// pictures change as often as at the normal speed (before, a divisor of 3 moved it only every
// third frame), so the typical time between two changes stays that of one frame.
GAME_THREADS_TEST_F(AnimationGameTest, SlowedDownItStillMovesOnEveryFrame) {
    GameFolder folder("speed");
    const Window window = StartPip(folder);
    ASSERT_NE(window, 0u);

    const double normal = Median(Watch(window, 4.0).stills);
    double slowed[2] = {};
    for (int divisor = 2; divisor <= 3; ++divisor) {
        // Ten steps of 0.1 slower each.
        std::vector<std::string> keys = {"key", "--delay", "40"};
        keys.insert(keys.end(), 10, "KP_Subtract");
        Xdotool(keys);
        slowed[divisor - 2] = Median(Watch(window, 4.0).stills);
    }
    // Back to the normal speed, for a second look at the frames' pace.
    std::vector<std::string> keys = {"key", "--delay", "40"};
    keys.insert(keys.end(), 20, "KP_Add");
    Xdotool(keys);
    const double normalAgain = Median(Watch(window, 4.0).stills);
    const double frame = std::max(normal, normalAgain);
    std::cout << "typical time between two pictures: " << normal * 1000 << " ms at the normal "
              << "speed, " << slowed[0] * 1000 << " ms at a divisor of 2, " << slowed[1] * 1000
              << " ms at 3, " << normalAgain * 1000 << " ms at the normal speed again\n";
    ASSERT_GT(frame, 0.0);
    EXPECT_LT(slowed[0], frame * 1.5) << "at a divisor of 2 not every frame moves";
    EXPECT_LT(slowed[1], frame * 1.5) << "at a divisor of 3 not every frame moves";
}

}  // namespace
