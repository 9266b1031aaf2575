#include <gtest/gtest.h>

#include "engine/Singleton.h"

namespace {

// The shapes the process-wide objects have: the base alone, first of several bases, and
// behind a polymorphic base with data.
struct Plain : Singleton<Plain> {
    int value = 1;
};

struct Fades {
    double level = 0.5;
};
struct FirstOfTwo : Singleton<FirstOfTwo>, Fades {
    virtual ~FirstOfTwo() = default;
    int value = 2;
};

struct Polymorphic {
    virtual ~Polymorphic() = default;
    long data[3] = {};
};
struct AfterPolymorphic : Polymorphic, Singleton<AfterPolymorphic> {
    // Seen while the object is built: code run from the constructor may read the instance.
    AfterPolymorphic() : seenWhileBuilding(instance) {}
    AfterPolymorphic* seenWhileBuilding;
};

template <typename T>
void ExpectPublishedWhileAlive() {
    EXPECT_EQ(T::instance, nullptr);
    {
        T object;
        EXPECT_EQ(T::instance, &object);
    }
    EXPECT_EQ(T::instance, nullptr);
}

TEST(SingletonTest, PublishesTheObjectItselfWhileItLives) {
    ExpectPublishedWhileAlive<Plain>();
    ExpectPublishedWhileAlive<FirstOfTwo>();
    ExpectPublishedWhileAlive<AfterPolymorphic>();
    AfterPolymorphic object;
    EXPECT_EQ(object.seenWhileBuilding, &object);
}

TEST(SingletonTest, DestroyingAnOlderObjectKeepsTheNewerOnePublished) {
    auto older = std::make_unique<FirstOfTwo>();
    FirstOfTwo newer;
    older.reset();
    EXPECT_EQ(FirstOfTwo::instance, &newer);
}

}  // namespace
