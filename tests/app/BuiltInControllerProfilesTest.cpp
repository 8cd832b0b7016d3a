#include <gtest/gtest.h>

#include "audio/midi/ControllerProfile.h"

namespace marovelle {
namespace {

// The program carries its controller profiles as resources, and every one is accepted.
TEST(BuiltInControllerProfilesTest, TheProgramCarriesItsProfiles) {
    const auto loaded = ControllerProfile::loadFolder(ControllerProfile::builtInLocation());
    EXPECT_TRUE(loaded.problems.isEmpty());
    EXPECT_EQ(ControllerProfile::builtInProfiles().size(), 2u);
}

}  // namespace
}  // namespace marovelle
