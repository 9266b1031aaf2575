// The main of every test program: the tests and the programs they start keep what they write
// to the user's folders in folders of their own.
#include <gtest/gtest.h>

#include "tests/support/PrivateUserFolders.h"

int main(int argc, char** argv) {
    UsePrivateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
