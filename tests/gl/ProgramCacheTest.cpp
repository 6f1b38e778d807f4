// Shader objects share linked programs per GL context through the program cache.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>

#include "GLContext.h"
#include "ProgramCache.h"
#include "Shader.h"

namespace {

// Compiles shaders through FFGLShader and checks in the cache how their linked programs are
// shared: by text within one context, separately across contexts, and not at all after a failure.
// One context serves the whole suite and is made current before each test, because a test may
// leave another one current. The cache is a single instance that outlives each test, so entry
// counts are compared with a count taken at the start.
const char* kVertex =
    "#version 410 core\nlayout(location = 0) in vec4 p;\nvoid main() { gl_Position = p; }\n";
const char* kFragment =
    "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

class ProgramCacheTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    context_ = host::GLContext::Create();
    ffglex::InstallProgramSharing(&ProgramCache::Instance());
  }
  static void TearDownTestSuite() { context_.reset(); }
  void SetUp() override { context_->MakeCurrent(); }
  ProgramCache& cache() { return ProgramCache::Instance(); }

  static std::unique_ptr<host::GLContext> context_;
};
std::unique_ptr<host::GLContext> ProgramCacheTest::context_;

TEST_F(ProgramCacheTest, SameTextInOneContextSharesOneProgram) {
  const size_t entriesBefore = cache().EntryCount();
  ffglex::FFGLShader first, second;
  ASSERT_TRUE(first.Compile(kVertex, kFragment));
  ASSERT_TRUE(second.Compile(kVertex, kFragment));
  const GLuint program = first.GetGLID();
  EXPECT_EQ(second.GetGLID(), program);
  // Two compiles of the same text give two uses but one new entry.
  EXPECT_EQ(cache().UseCount(program, context_->Handle()), 2);
  EXPECT_EQ(cache().EntryCount(), entriesBefore + 1);

  first.Release();
  first.Release();  // a second release gives up nothing more
  // The second shader still holds a use, so the program must outlive the first one's releases.
  EXPECT_TRUE(glIsProgram(program));
  EXPECT_EQ(cache().UseCount(program, context_->Handle()), 1);

  second.Release();
  EXPECT_FALSE(glIsProgram(program));
  EXPECT_EQ(cache().EntryCount(), entriesBefore);
}

TEST_F(ProgramCacheTest, EachContextLinksItsOwn) {
  ffglex::FFGLShader here, there;
  ASSERT_TRUE(here.Compile(kVertex, kFragment));
  // Creating a context also makes it current, so the next compile links there.
  auto other = host::GLContext::Create();
  ASSERT_TRUE(there.Compile(kVertex, kFragment));
  EXPECT_EQ(cache().UseCount(there.GetGLID(), other->Handle()), 1);
  // Released before switching back, while the context that owns its program is still current.
  there.Release();
  context_->MakeCurrent();
  EXPECT_EQ(cache().UseCount(here.GetGLID(), context_->Handle()), 1);
  here.Release();
}

TEST_F(ProgramCacheTest, ProgramDeletedBehindTheCacheIsNotHandedOut) {
  ffglex::FFGLShader stale, fresh;
  ASSERT_TRUE(stale.Compile(kVertex, kFragment));
  // Deletes the GL program without telling the cache, whose entry now names a dead object.
  glDeleteProgram(stale.GetGLID());
  ASSERT_TRUE(fresh.Compile(kVertex, kFragment));
  EXPECT_TRUE(glIsProgram(fresh.GetGLID()));
  // A count of 1 shows that the stale use was not carried over. The names are not compared, since
  // GL may reuse a deleted one.
  EXPECT_EQ(cache().UseCount(fresh.GetGLID(), context_->Handle()), 1);
  fresh.Release();
  stale.Release();
}

TEST_F(ProgramCacheTest, FailuresLeaveNoEntry) {
  const size_t entriesBefore = cache().EntryCount();
  ffglex::FFGLShader shader;

  testing::internal::CaptureStdout();
  EXPECT_FALSE(shader.Compile(kVertex, "#version 410 core\nvoid main() { oops }\n"));
  const std::string log = testing::internal::GetCapturedStdout();
  // A match at position 0 means the log starts with the failing stage.
  EXPECT_EQ(log.rfind("Fragment Shader error: ", 0), 0u) << log;
  EXPECT_FALSE(shader.IsReady());

  testing::internal::CaptureStdout();
  // An empty fragment source fails too, but prints nothing.
  EXPECT_FALSE(shader.Compile(kVertex, ""));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  EXPECT_EQ(cache().EntryCount(), entriesBefore);
}

}  // namespace
