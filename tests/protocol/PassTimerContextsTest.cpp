// The pass timer on (FX_PASS_TIMES) with instances in two GL contexts: each instance
// times its stages with queries of its own context, so no context is left with a GL
// error (the context check after every call takes any error found), and the frames of
// both count towards the one pass-time line.
#include <memory>
#include <string>

#include "ProtocolSupport.h"

using namespace protocol_test;

namespace {

TEST(PassTimerContexts, InstancesInTwoContextsTimeTheirStagesWithoutAGLError) {
  auto plugin = LoadChecked(LIBRARY_PATH(TESK_PANEDROP_PATH));
  const host::Size size{32, 18};
  host::GLContext& main = MainContext();
  auto second = host::GLContext::Create();
  struct Side {
    const host::GLContext* context;
    std::unique_ptr<host::Instance> instance;
    host::InputTexture input;
    host::HostFramebuffer target;
  };
  Side sides[2] = {{&main, {}, {}, {}}, {second.get(), {}, {}, {}}};
  for (Side& side : sides) {
    side.context->MakeCurrent();
    side.instance = std::make_unique<host::Instance>(*plugin, size);
    side.input.Upload(Gradient(size));
    side.target.Resize(size);
  }

  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 30; ++frame) {
    SCOPED_TRACE(frame);
    Side& side = sides[frame % 3 == 0];  // in turns, and twice in a row in one context
    side.context->MakeCurrent();
    side.instance->SetTime(frame / 30.0);
    side.instance->Process(side.input, side.target);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  int lines = 0;
  for (size_t at = err.find("passes ms: stab "); at != std::string::npos;
       at = err.find("passes ms: stab ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1) << err;

  for (Side& side : sides) {
    side.context->MakeCurrent();
    side.instance->Close();
    side.input.Release();
    side.target.Release();
  }
  MainContext();
}

}  // namespace
