// The library a test loads: the one this build made (the path compiled in), or the one an
// environment variable of the same name gives, so that the same tests run against the
// libraries users download (scripts/test-shipped sets them to the unpacked archives):
//   LIBRARY_PATH(FREI0R_FILTER)  ->  $FREI0R_FILTER, else the FREI0R_FILTER path compiled in
#pragma once

#include <cstdlib>

namespace test_support {

inline const char* LibraryPath(const char* variable, const char* built) {
  const char* given = std::getenv(variable);
  return given && *given ? given : built;
}

}  // namespace test_support

#define LIBRARY_PATH(NAME) ::test_support::LibraryPath(#NAME, NAME)
