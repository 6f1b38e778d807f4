// A program that does not compile makes FF_INSTANTIATE_GL fail with the shader's log
// line and leaves no GL program behind.
#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

TEST(ShaderFailure, InstantiationFailsCleanly) {
  struct Case {
    const char* what;
    const char* library;
  };
  for (const Case& c : {Case{"the pre program does not compile", BROKEN_PRE_PROBE_PATH},
                        Case{"\"void main ()\" leaves two mains", SPACED_MAIN_PROBE_PATH}}) {
    SCOPED_TRACE(c.what);
    auto plugin = LoadChecked(c.library);
    const std::set<unsigned> before = LivePrograms();
    FFGLViewportStruct viewport{0, 0, 16, 16};
    testing::internal::CaptureStdout();
    const uint32_t answer = plugin->Call(FF_INSTANTIATE_GL, Pointer(&viewport)).UIntValue;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, FF_FAIL);
    EXPECT_NE(log.find("Fragment Shader error: "), std::string::npos) << log;
    EXPECT_EQ(LivePrograms(), before);
  }
}

}  // namespace
