// Loading and unloading the library again and again, as hosts that scan plugins or open
// and close sets do, gives back everything each load took.
#include <malloc.h>

#include <algorithm>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

// One use of the library from load to unload, as a host scanning its plugins makes it.
void UseOnce() {
  host::PluginLibrary library(LIBRARY_PATH(TESK_PANEDROP_PATH));
  library.Call(FF_INITIALISE_V2, Number(0), nullptr);
  library.Call(FF_GET_NUM_PARAMETERS, Number(0), nullptr);
  library.Call(FF_DEINITIALISE, Number(0), nullptr);
}

long HeapInUse() { return long(mallinfo2().uordblks); }

}  // namespace

TEST(Unload, EveryLoadGivesItsMemoryBack) {
  MainContext();  // the GL libraries stay loaded, as in a host
  // The heap settles after a few loads (the loader's own caches); the least growth of a
  // few rounds is what each load keeps for good.
  constexpr int kLoads = 20;
  long least = 0;
  for (int round = 0; round < 5; ++round) {
    const long before = HeapInUse();
    for (int i = 0; i < kLoads; ++i) UseOnce();
    const long kept = (HeapInUse() - before) / kLoads;
    least = round == 0 ? kept : std::min(least, kept);
  }
  EXPECT_LT(least, 16) << "bytes kept per load";
}
