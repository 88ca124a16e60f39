#include "script/ar_library.h"

#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace tessivo {
namespace {

int dummyCommand(lua_State*) {
    return 0;
}

TEST(RegistrationTable, FollowsTheCommandOrderWhateverOrderFilesOfferThem) {
    // Offered out of order, with one name that is no AR command.
    std::vector<ArCommand> offered = {{"clearInterval", dummyCommand},
                                      {"noSuchCommand", dummyCommand},
                                      {"move", dummyCommand},
                                      {"setTexturePath", dummyCommand},
                                      {"loadMarker", dummyCommand}};
    std::vector<luaL_Reg> table = makeRegistrationTable(offered);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_STREQ(table[0].name, "setTexturePath");
    EXPECT_STREQ(table[1].name, "move");
    EXPECT_STREQ(table[2].name, "loadMarker");
    EXPECT_STREQ(table[3].name, "clearInterval");
    EXPECT_EQ(table[4].name, nullptr);
    EXPECT_EQ(table[4].func, nullptr);
}

TEST(RegistrationTable, EveryAvailableCommandIsAFieldOfAR) {
    test::CommandState state;
    for (const ArCommand& command : availableArCommands()) {
        std::string name(command.name);
        EXPECT_EQ(state.run("assert(type(AR." + name + ") == 'function')"), "") << name;
    }
}

TEST(DegreesToRadians, UsesTheSinglePrecisionPi) {
    // 90 * 3.1415927410125732 / 180 rounds to the float 0x3FC90FDB.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(degreesToRadians(90.0)), 0x3FC90FDBu);
    // The degrees are narrowed to float first: 1e-46 is below the float range and gives 0.
    EXPECT_EQ(degreesToRadians(1e-46), 0.0f);
    EXPECT_EQ(degreesToRadians(-180.0), -3.1415927f);
}

} // namespace
} // namespace tessivo
