/*
 * Checks that a stored member function runs only when it is invoked in the form it was made for,
 * with or without an argument, and only if it has a target.
 */
#include <gtest/gtest.h>

#include <memory>

#include "manager/Callbacks.h"

namespace {

struct Receiver {
    int plain = 0;
    void* argument = nullptr;
    void OnPlain() { ++plain; }
    void OnArgument(void* a) { argument = a; }
};

TEST(Callbacks, CallsOnlyTheMatchingForm) {
    Receiver receiver;
    int record = 7;
    std::unique_ptr<FunctionBase> plain =
        std::make_unique<MemberFunction<Receiver>>(&Receiver::OnPlain, &receiver);
    std::unique_ptr<FunctionBase> withArgument =
        std::make_unique<MemberFunction<Receiver>>(&Receiver::OnArgument, &receiver);

    // The mismatched calls come first, while the receiver is untouched, so any effect of theirs
    // would show.
    plain->InvokeWithArg(&record);
    withArgument->Invoke();
    EXPECT_EQ(receiver.plain, 0);
    EXPECT_EQ(receiver.argument, nullptr);

    plain->Invoke();
    withArgument->InvokeWithArg(&record);
    EXPECT_EQ(receiver.plain, 1);
    EXPECT_EQ(receiver.argument, &record);
}

TEST(Callbacks, WithoutTargetNothingIsCalled) {
    MemberFunction<Receiver> plain(&Receiver::OnPlain, nullptr);
    MemberFunction<Receiver> withArgument(&Receiver::OnArgument, nullptr);
    // Passing means getting through both calls without a crash.
    plain.Invoke();
    withArgument.InvokeWithArg(nullptr);
    SUCCEED();
}

}  // namespace
