// The defines a frame's settings compile into the main program: an option index only when
// it names an option, and the wrapper's off-switches exactly where the wrapper's own tests
// would skip the work (a value that is not a number included).
#include "Specialisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

std::string DefinesFor(const std::vector<fx::Specialisation>& specialisations,
                       const std::map<std::string, float>& settings) {
  // The lookup answers nullopt for a name that is not in the map, which stands for an effect
  // without that parameter.
  return fx::SpecialisationDefines(specialisations, [&](const char* name) {
    const auto found = settings.find(name);
    return found == settings.end() ? std::nullopt : std::optional<float>(found->second);
  });
}

TEST(Specialisation, AnOptionIsFixedOnlyWhenItNamesOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<fx::Specialisation> mode = {fx::FixedOption("MODE", "Mode", 4)};
  // Four options mean indices 0 to 3. 2.5 rounds up to 3, while 3.6 would be 4 and gives no
  // define. -0.6 still gives option 0, and a value that is not a number gives none.
  const std::vector<std::pair<float, const char*>> cases = {
      {0, "#define MODE 0\n"}, {2.4f, "#define MODE 2\n"}, {2.5f, "#define MODE 3\n"},
      {-0.4f, "#define MODE 0\n"}, {3.6f, ""}, {-0.6f, "#define MODE 0\n"}, {nan, ""}};
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(DefinesFor(mode, {{"Mode", value}}), expected) << value;
  EXPECT_EQ(DefinesFor(mode, {}), "") << "no such parameter";
}

TEST(Specialisation, TheWrapperSwitchesOffWhereItsTestsFail) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto wrapper = fx::WrapperSpecialisations(true, true);
  struct Case {
    std::map<std::string, float> settings;
    const char* expected;
  };
  // Either Motion_Mode 0 or a Motion as small as 0.001 is enough to switch the reveal off. Ordered
  // comparisons with NaN are false, so it ends on the off side just as zero does. When both
  // switches apply, inertia comes first in the text.
  const std::vector<Case> cases = {
      {{{"Inertia", 1}, {"Motion_Mode", 1}, {"Motion", 1}}, ""},
      {{{"Inertia", 0}, {"Motion_Mode", 1}, {"Motion", 1}}, "#define FX_INERTIA_OFF 1\n"},
      {{{"Inertia", nan}, {"Motion_Mode", 1}, {"Motion", 1}}, "#define FX_INERTIA_OFF 1\n"},
      {{{"Inertia", 1}, {"Motion_Mode", 0}, {"Motion", 1}}, "#define FX_REVEAL_OFF 1\n"},
      {{{"Inertia", 1}, {"Motion_Mode", 1}, {"Motion", 0.001f}}, "#define FX_REVEAL_OFF 1\n"},
      {{{"Inertia", 1}, {"Motion_Mode", 1}, {"Motion", nan}}, "#define FX_REVEAL_OFF 1\n"},
      {{{"Inertia", -1}, {"Motion_Mode", 0}, {"Motion", 1}},
       "#define FX_INERTIA_OFF 1\n#define FX_REVEAL_OFF 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefinesFor(wrapper, c.settings), c.expected);
  // With both arguments false the list itself is empty, so no setting can add an off-switch.
  EXPECT_TRUE(fx::WrapperSpecialisations(false, false).empty());
}

}  // namespace
