// The single-instance test on a private X server: among simultaneous starts exactly one finds
// no other instance, and the mark goes away with the process that held it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/desktop/SingleInstance.h"
#include "tests/support/XvfbSession.h"

namespace {

// A forked process that makes the test when the start pipe opens, reports the answer and
// keeps running (holding what it took) until the release pipe closes.
struct Contender {
    pid_t pid = -1;
    int answer = -1;  // read end: '1' another instance runs, '0' none
};

// start and release are pipes; the contender keeps only their read ends.
Contender StartContender(const int start[2], const int release[2]) {
    int answerPipe[2];
    if (pipe(answerPipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(answerPipe[0]);
        close(start[1]);
        close(release[1]);
        char go;
        (void)!read(start[0], &go, 1);
        char running = platform::IsAnotherInstanceRunning() ? '1' : '0';
        // The test is made once per process: a second call never reports another instance.
        if (platform::IsAnotherInstanceRunning()) running = 'x';
        (void)!write(answerPipe[1], &running, 1);
        (void)!read(release[0], &go, 1);
        _exit(0);
    }
    close(answerPipe[1]);
    return {pid, answerPipe[0]};
}

char ReadAnswer(const Contender& contender) {
    char answer = '?';
    (void)!read(contender.answer, &answer, 1);
    close(contender.answer);
    return answer;
}

// Each round starts 20 processes at once. After a round all of them end, and the next round
// finds the display free again: the mark went away with the process that held it.
TEST(SingleInstanceTest, ExactlyOneOfManySimultaneousStartsWinsAndTheMarkDiesWithIt) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    setenv("DISPLAY", x.display().c_str(), 1);
    for (int round = 0; round < 5; ++round) {
        int start[2], release[2];
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(release), 0);
        std::vector<Contender> contenders;
        for (int i = 0; i < 20; ++i) contenders.push_back(StartContender(start, release));
        close(start[0]);
        close(release[0]);
        close(start[1]);  // every contender starts at once

        int winners = 0, losers = 0;
        for (const Contender& contender : contenders) {
            char answer = ReadAnswer(contender);
            winners += answer == '0';
            losers += answer == '1';
        }
        EXPECT_EQ(winners, 1) << "round " << round;
        EXPECT_EQ(losers, 19) << "round " << round;

        close(release[1]);
        for (const Contender& contender : contenders) waitpid(contender.pid, nullptr, 0);
    }
}

}  // namespace
