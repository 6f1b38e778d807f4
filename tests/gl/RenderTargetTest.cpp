// Render targets, ping-pong pairs and the shared target pool in a real headless GL
// context: sizes and formats as GL reports them, contents read back, bindings put back,
// and pool entries shared, returned and kept apart per context.
#include "RenderTarget.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <memory>
#include <vector>

#include "GLContext.h"

namespace {

using fx::PingPongPair;
using fx::PooledTarget;
using fx::RenderTarget;
using fx::TargetPool;

// One context serves the whole suite, so GL state that a test changes is still there for the next
// one. SetUp makes that context current again because some tests end up on another context or on
// none, and the free helpers below act on whichever context is current.
class RenderTargetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { context_ = host::GLContext::Create(); }
  static void TearDownTestSuite() { context_.reset(); }
  void SetUp() override { context_->MakeCurrent(); }
  // glGetError reports a recorded error and clears it, so checking here ties the error to the test
  // that raised it. A test that provokes errors on purpose has to drain them before it ends.
  void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

  static std::unique_ptr<host::GLContext> context_;
};
std::unique_ptr<host::GLContext> RenderTargetTest::context_;

// Every texel of `target` as floats (RGBA, rows bottom-up); framebuffer bindings put back.
std::vector<float> ReadBack(const RenderTarget& target) {
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  // The filler -99 is a value no test expects, so a read that GL refuses shows up as a mismatch
  // instead of passing as zeros. The size_t cast comes first so that the whole product is computed
  // in that type: 7 x 5 gives 140 floats.
  std::vector<float> texels(size_t(target.Width()) * target.Height() * 4, -99.0f);
  // glReadPixels takes its pixels from the read binding. Channels the format lacks come back as 0
  // for green and blue and 1 for alpha, which the expected values of the one- and two-channel
  // formats rely on.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.FramebufferName());
  glReadPixels(0, 0, target.Width(), target.Height(), GL_RGBA, GL_FLOAT, texels.data());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  return texels;
}

// Fills `target` with one colour through its own framebuffer.
void Fill(const RenderTarget& target, std::array<float, 4> colour) {
  // Unlike ReadBack, this restores nothing: framebuffer 0 ends up bound for drawing and reading,
  // and the viewport and clear colour stay as set here.
  glBindFramebuffer(GL_FRAMEBUFFER, target.FramebufferName());
  glViewport(0, 0, target.Width(), target.Height());
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The assertion ends only this helper at the first bad value, which keeps the log short while the
// calling test goes on. Index 9, for example, is reported as texel 2 channel 1. An empty vector
// passes, so the caller has to know that there are texels; a tolerance of 0 demands exact
// equality.
void ExpectEveryTexel(const std::vector<float>& texels, std::array<float, 4> expected,
                      float tolerance) {
  for (size_t i = 0; i < texels.size(); ++i) {
    ASSERT_NEAR(texels[i], expected[i % 4], tolerance) << "texel " << i / 4 << " channel " << i % 4;
  }
}

// Asks GL about level 0 of the texture, independently of what the target object says of itself. It
// leaves no texture bound on the active unit, so a test that checks the texture binding must query
// it without this helper.
GLint TextureLevelParameter(GLuint texture, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

GLint TextureParameter(GLuint texture, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

// Width and height differ, so swapping them anywhere would fail the size checks. Every format goes
// through the same cycle of create, fill, read, clear and read again.
TEST_F(RenderTargetTest, EachFormatIsCreatedAtItsSizeAndHoldsItsRange) {
  // A clear colour outside 0..1: float targets keep it, RGBA8 clamps it and stores 0.25
  // as 64/255 (tolerance one 8-bit step). The float values are exact in half precision.
  const std::array<float, 4> colour = {2.5f, -1.0f, 0.25f, 1.0f};
  struct Case {
    GLenum format;
    std::array<float, 4> expected;
    float tolerance;
    float clearedAlpha;  // a target without alpha reads alpha 1
  } const cases[] = {
      {GL_RGBA8, {1.0f, 0.0f, 0.25f, 1.0f}, 1.0f / 255.0f, 0.0f},
      {GL_R16F, {2.5f, 0.0f, 0.0f, 1.0f}, 0.0f, 1.0f},
      {GL_RG16F, {2.5f, -1.0f, 0.0f, 1.0f}, 0.0f, 1.0f},
      {GL_RGBA16F, colour, 0.0f, 0.0f},
      {GL_RGBA32F, colour, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format);
    RenderTarget target;
    // Stops the test on failure, since everything after it needs a live target.
    ASSERT_TRUE(target.Create(7, 5, c.format));
    EXPECT_TRUE(target.Exists());
    EXPECT_EQ(target.Width(), 7);
    EXPECT_EQ(target.Height(), 5);
    EXPECT_EQ(target.Format(), c.format);
    const GLuint texture = target.TextureName();
    EXPECT_EQ(TextureLevelParameter(texture, GL_TEXTURE_WIDTH), 7);
    EXPECT_EQ(TextureLevelParameter(texture, GL_TEXTURE_HEIGHT), 5);
    EXPECT_EQ(GLenum(TextureLevelParameter(texture, GL_TEXTURE_INTERNAL_FORMAT)), c.format);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    Fill(target, colour);
    // For RGBA8, 2.5 clamps to 1 and -1 to 0, while 0.25 x 255 = 63.75 is stored as 64 and reads
    // back as about 0.251, well within 1/255.
    ExpectEveryTexel(ReadBack(target), c.expected, c.tolerance);
    // Fill left its own colour as the GL clear colour, so reading zeros afterwards proves that
    // Clear does not simply use whatever colour is current.
    target.Clear();
    ExpectEveryTexel(ReadBack(target), {0.0f, 0.0f, 0.0f, c.clearedAlpha}, 0.0f);
    target.Release();
  }
}

TEST_F(RenderTargetTest, CreateAndClearPutTheBindingsAndClearColourBack) {
  RenderTarget drawn, read;
  ASSERT_TRUE(drawn.Create(4, 4, GL_RGBA8));
  ASSERT_TRUE(read.Create(4, 4, GL_RGBA8));
  // Two different framebuffers are bound because restoring through GL_FRAMEBUFFER would set both
  // bindings to the same one; such a shortcut would fail one of the two checks below.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn.FramebufferName());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read.FramebufferName());
  // The four numbers all differ from each other, so exchanged components would be noticed, and
  // they are not the 0, 0, 16, 8 that a viewport covering the new target would have.
  glViewport(1, 2, 3, 4);
  glClearColor(0.5f, 0.5f, 0.5f, 0.5f);

  RenderTarget target;
  ASSERT_TRUE(target.Create(16, 8, GL_RGBA16F));
  target.Clear();

  // The starting values differ from the expected ones, so a query that writes nothing cannot pass.
  GLint draw = 0, readBinding = 0, texture = -1, viewport[4] = {};
  GLfloat clearColour[4] = {-1, -1, -1, -1};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  EXPECT_EQ(GLuint(draw), drawn.FramebufferName());
  EXPECT_EQ(GLuint(readBinding), read.FramebufferName());
  EXPECT_EQ(texture, 0);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[1], 2);
  EXPECT_EQ(viewport[2], 3);
  EXPECT_EQ(viewport[3], 4);
  // The caller's clear colour survives the clear.
  for (GLfloat channel : clearColour) EXPECT_EQ(channel, 0.5f);
  // The context outlives this test, so GL's default clear colour is put back for the tests that
  // follow.
  glClearColor(0.f, 0.f, 0.f, 0.f);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  target.Release();
  drawn.Release();
  read.Release();
}

TEST_F(RenderTargetTest, AnExistingTargetIsRecreatedOnlyAfterRelease) {
  RenderTarget target;
  ASSERT_TRUE(target.Create(8, 4, GL_RGBA8));
  // The names are kept so that the refused Create can be shown to have left the same GL objects in
  // place, not equal-looking new ones.
  const GLuint framebuffer = target.FramebufferName();
  const GLuint texture = target.TextureName();

  EXPECT_FALSE(target.Create(16, 8, GL_RGBA8));  // callers release first
  EXPECT_EQ(target.FramebufferName(), framebuffer);
  EXPECT_EQ(target.TextureName(), texture);
  EXPECT_EQ(target.Width(), 8);
  // Checks the storage as well as the stored width: a refusal that came after reallocating the
  // texture would show 16 here.
  EXPECT_EQ(TextureLevelParameter(texture, GL_TEXTURE_WIDTH), 8);

  // Recreate accepts a live target where Create refuses it. The new names are not compared with
  // the old ones, because GL may hand out a freed name again.
  ASSERT_TRUE(target.Recreate(16, 8, GL_RGBA8));
  EXPECT_EQ(target.Width(), 16);
  EXPECT_EQ(target.Height(), 8);
  EXPECT_EQ(TextureLevelParameter(target.TextureName(), GL_TEXTURE_WIDTH), 16);
  EXPECT_EQ(TextureLevelParameter(target.TextureName(), GL_TEXTURE_HEIGHT), 8);
  Fill(target, {0.0f, 1.0f, 0.0f, 1.0f});
  const std::vector<float> texels = ReadBack(target);
  // Guards the comparison that follows, which would pass on an empty vector: 16 x 8 texels give
  // 512 floats.
  ASSERT_EQ(texels.size(), size_t(16 * 8 * 4));
  ExpectEveryTexel(texels, {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f);
  target.Release();
}

TEST_F(RenderTargetTest, ImpossibleTargetsFailAndLeaveNothing) {
  GLint maxSize = 0;
  // The limit depends on the driver, so the oversized case is built from the queried value. Its
  // height stays small so that only the width is out of range.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  struct Case {
    const char* what;
    int width, height;
    GLenum format;
  } const cases[] = {
      {"unsupported format", 8, 8, GL_RGB8},
      {"zero width", 0, 8, GL_RGBA8},
      {"negative height", 8, -3, GL_RGBA16F},
      // GL refuses the storage; only the completeness check notices.
      {"beyond the texture size limit", maxSize + 1, 4, GL_RGBA8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RenderTarget target;
    EXPECT_FALSE(target.Create(c.width, c.height, c.format));
    EXPECT_FALSE(target.Exists());
    EXPECT_EQ(target.FramebufferName(), 0u);
    EXPECT_EQ(target.TextureName(), 0u);
  }
  // The oversized storage request leaves a GL error behind that would fail the check in TearDown.
  // Each call returns a single error, hence the loop.
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(RenderTargetTest, MovingHandsTheNamesOverAndReleaseIsSafeToRepeat) {
  RenderTarget first;
  ASSERT_TRUE(first.Create(4, 4, GL_RGBA8));
  const GLuint framebuffer = first.FramebufferName();
  const GLuint texture = first.TextureName();

  RenderTarget second(std::move(first));
  // Looking at a moved-from target is deliberate: it must be empty, or two objects would hold the
  // same GL names and both could delete them.
  EXPECT_EQ(first.FramebufferName(), 0u);
  EXPECT_EQ(first.TextureName(), 0u);
  EXPECT_FALSE(first.Exists());
  EXPECT_EQ(second.FramebufferName(), framebuffer);
  EXPECT_EQ(second.TextureName(), texture);
  EXPECT_EQ(second.Width(), 4);

  RenderTarget third;
  third = std::move(second);  // into an empty target: the source is left empty
  EXPECT_EQ(second.FramebufferName(), 0u);
  EXPECT_EQ(third.TextureName(), texture);

  RenderTarget fourth;
  ASSERT_TRUE(fourth.Create(2, 2, GL_RGBA8));
  const GLuint fourthTexture = fourth.TextureName();
  third = std::move(fourth);  // into a live target: the two exchange, nothing is lost
  EXPECT_EQ(third.TextureName(), fourthTexture);
  EXPECT_EQ(fourth.TextureName(), texture);
  // The size travels with the names: the exchanged target reports 4, not the 2 it was created
  // with.
  EXPECT_EQ(fourth.Width(), 4);

  fourth.Release();
  // The second call finds the names already zero. The checks below come before any new object is
  // created, since a reused name would make glIsTexture true again.
  fourth.Release();
  EXPECT_FALSE(glIsTexture(texture));
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
  EXPECT_EQ(fourth.TextureName(), 0u);
  third.Release();
  first.Release();  // an empty target: no GL object to give up
}

TEST_F(RenderTargetTest, AnEmptyTargetNeedsNoContext) {
  // With no context current, the calls below have nothing to issue GL commands to, so
  // construction, move and release of empty objects must get by without any.
  host::GLContext::ReleaseCurrent();
  RenderTarget target;
  EXPECT_FALSE(target.Exists());
  target.Release();
  RenderTarget moved(std::move(target));
  EXPECT_EQ(moved.TextureName(), 0u);
  PingPongPair pair;
  pair.Release();
  // TearDown calls glGetError, which needs a current context.
  context_->MakeCurrent();
}

TEST_F(RenderTargetTest, PingPongPairFlipsAndWarmsUpForTwoPasses) {
  PingPongPair pair;
  ASSERT_TRUE(pair.Recreate(8, 8, GL_RGBA16F));
  EXPECT_TRUE(pair.Exists());
  EXPECT_EQ(pair.Index(), 0);
  EXPECT_EQ(&pair.Read(), &pair.Member(0));
  EXPECT_EQ(&pair.Write(), &pair.Member(1));
  // The members must be separate textures, because a pass samples one while drawing into the
  // other, and GL leaves reading and writing the same texture undefined.
  EXPECT_NE(pair.Read().TextureName(), pair.Write().TextureName());

  // One update: write member 1 - k, flip; the newest is then read.
  Fill(pair.Write(), {0.75f, 0.0f, 0.0f, 1.0f});
  pair.Flip();
  EXPECT_EQ(pair.Index(), 1);
  ExpectEveryTexel(ReadBack(pair.Read()), {0.75f, 0.0f, 0.0f, 1.0f}, 0.0f);

  // The warm-up count runs 2, 1, 0, 0 over the four passes, and history is ignored while it is
  // above 0. The last pass shows that counting down stops at 0. The flip above has not used up a
  // step, or only one true would remain.
  const bool ignores[] = {true, true, false, false};
  for (int pass = 0; pass < 4; ++pass) {
    EXPECT_EQ(pair.IgnoresHistory(), ignores[pass]) << "pass " << pass;
    pair.CountDownWarmup();
  }
  EXPECT_EQ(pair.Warmup(), 0);

  // Recreation restarts the warm-up; the index stays where it was.
  ASSERT_TRUE(pair.Recreate(4, 2, GL_RGBA16F));
  EXPECT_EQ(pair.Warmup(), 2);
  // The earlier flip set the index to 1, so this would read 0 if recreation reset it.
  EXPECT_EQ(pair.Index(), 1);
  EXPECT_EQ(pair.Member(0).Width(), 4);
  EXPECT_EQ(pair.Member(1).Height(), 2);

  // All or nothing: a failed recreation leaves neither member.
  EXPECT_FALSE(pair.Recreate(0, 2, GL_RGBA16F));
  EXPECT_FALSE(pair.Member(0).Exists());
  EXPECT_FALSE(pair.Member(1).Exists());
  EXPECT_EQ(pair.Warmup(), 2);
  pair.Release();
}

TEST_F(RenderTargetTest, PoolSharesOneTargetPerSizeUntilTheLastReturn) {
  TargetPool& pool = TargetPool::Instance();
  // The pool is one shared instance, so the tests compare entry counts with the count at their
  // start instead of assuming that it is empty.
  const size_t entriesBefore = pool.EntryCount();
  // Acquire reads the pointer it is given as the reference already held, so it has to start as
  // null.
  PooledTarget* first = nullptr;
  PooledTarget* second = nullptr;

  ASSERT_TRUE(pool.Acquire(first, 32, 16));
  ASSERT_NE(first, nullptr);
  // A second pointer is kept because Return nulls the one passed to it. It may be followed only
  // until the last reference is returned.
  PooledTarget* entry = first;
  // The blue fill is a marker: if acquiring again cleared or rebuilt the target, the comparison
  // below would fail.
  Fill(entry->target, {0.0f, 0.0f, 1.0f, 1.0f});
  ASSERT_TRUE(pool.Acquire(first, 32, 16));  // same size, same reference: kept as it is
  EXPECT_EQ(first, entry);
  ExpectEveryTexel(ReadBack(entry->target), {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f);
  // Acquiring again through the same reference must not count twice, or one Return per holder
  // would never bring the count to 0.
  EXPECT_EQ(entry->references, 1);

  ASSERT_TRUE(pool.Acquire(second, 32, 16));
  EXPECT_EQ(second, entry);
  EXPECT_EQ(entry->references, 2);
  EXPECT_EQ(pool.EntryCount(), entriesBefore + 1);
  EXPECT_EQ(entry->context, context_->Handle());
  EXPECT_EQ(entry->format, GLenum(GL_RGBA8));
  EXPECT_EQ(GLenum(TextureLevelParameter(entry->target.TextureName(),
                                         GL_TEXTURE_INTERNAL_FORMAT)),
            GLenum(GL_RGBA8));
  // The names are copied while the entry still exists, because they are checked after the last
  // return, when the entry can no longer be read.
  const GLuint texture = entry->target.TextureName();
  const GLuint framebuffer = entry->target.FramebufferName();

  pool.Return(first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(entry->references, 1);
  EXPECT_TRUE(glIsTexture(texture));
  // If this lowered the count, it would drop from 1 to 0 and the target would go while `second`
  // still holds it.
  pool.Return(first);  // an empty reference gives nothing back
  EXPECT_EQ(entry->references, 1);

  pool.Return(second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(pool.EntryCount(), entriesBefore);
  EXPECT_FALSE(glIsTexture(texture));
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
}

TEST_F(RenderTargetTest, PoolReacquiringAtAnotherSizeGivesTheOldEntryBack) {
  TargetPool& pool = TargetPool::Instance();
  const size_t entriesBefore = pool.EntryCount();
  PooledTarget* reference = nullptr;
  PooledTarget* other = nullptr;
  ASSERT_TRUE(pool.Acquire(reference, 32, 16));
  ASSERT_TRUE(pool.Acquire(other, 24, 24));

  ASSERT_TRUE(pool.Acquire(reference, 24, 24));  // the only reference to 32 x 16 moves on
  EXPECT_EQ(reference, other);
  EXPECT_EQ(other->references, 2);
  // Two entries existed before the move; losing its only reference removes the 32 x 16 one and
  // leaves the shared 24 x 24 one.
  EXPECT_EQ(pool.EntryCount(), entriesBefore + 1);

  // A failed acquisition still gives the old entry back and leaves the reference empty.
  EXPECT_FALSE(pool.Acquire(reference, 0, 0));
  EXPECT_EQ(reference, nullptr);
  // The count goes from 2 to 1, so the other holder keeps its target although this acquisition
  // failed.
  EXPECT_EQ(other->references, 1);
  EXPECT_EQ(pool.EntryCount(), entriesBefore + 1);

  pool.Return(other);
  EXPECT_EQ(pool.EntryCount(), entriesBefore);
}

TEST_F(RenderTargetTest, PoolKeepsContextsApart) {
  TargetPool& pool = TargetPool::Instance();
  const size_t entriesBefore = pool.EntryCount();
  PooledTarget* here = nullptr;
  PooledTarget* there = nullptr;
  ASSERT_TRUE(pool.Acquire(here, 32, 16));

  auto other = host::GLContext::Create();  // now current
  ASSERT_TRUE(pool.Acquire(there, 32, 16));
  // Both requests have the same size, so only the current context can tell the entries apart.
  EXPECT_NE(there, here);
  EXPECT_EQ(there->context, other->Handle());
  EXPECT_EQ(here->references, 1);
  EXPECT_EQ(there->references, 1);
  EXPECT_EQ(pool.EntryCount(), entriesBefore + 2);
  EXPECT_TRUE(glIsFramebuffer(there->target.FramebufferName()));

  // Each entry is returned with its own context current, since GL names mean something only within
  // their context. Switching back also leaves the suite's context current for TearDown.
  pool.Return(there);
  context_->MakeCurrent();
  pool.Return(here);
  EXPECT_EQ(pool.EntryCount(), entriesBefore);
}

TEST_F(RenderTargetTest, PoolReturnFromAnotherContextLeavesThisContextsObjects) {
  // Two fresh contexts without sharing number their objects alike, so the entry of one
  // carries the names of the other's live target.
  TargetPool& pool = TargetPool::Instance();
  PooledTarget* ofFirst = nullptr;
  PooledTarget* ofSecond = nullptr;
  auto first = host::GLContext::Create();
  ASSERT_TRUE(pool.Acquire(ofFirst, 16, 16));
  auto second = host::GLContext::Create();
  ASSERT_TRUE(pool.Acquire(ofSecond, 16, 16));
  // This is a precondition of the test: with different names, deleting the first entry's names in
  // the second context would hit nothing, and the checks below would pass without proving
  // anything.
  ASSERT_EQ(ofFirst->target.TextureName(), ofSecond->target.TextureName())
      << "the two contexts should number their objects alike";
  ASSERT_EQ(ofFirst->target.FramebufferName(), ofSecond->target.FramebufferName());
  const GLuint texture = ofSecond->target.TextureName();
  const GLuint framebuffer = ofSecond->target.FramebufferName();

  Fill(ofSecond->target, {1.0f, 0.0f, 1.0f, 1.0f});
  // The entry belongs to a context that is not current, so deleting its names now would destroy
  // the second context's texture and framebuffer, which carry the same numbers.
  pool.Return(ofFirst);  // with the second context current
  EXPECT_TRUE(glIsTexture(texture));
  EXPECT_TRUE(glIsFramebuffer(framebuffer));
  ExpectEveryTexel(ReadBack(ofSecond->target), {1.0f, 0.0f, 1.0f, 1.0f}, 0.0f);
  pool.Return(ofSecond);
  // This time the entry's own context is current, so the objects really are deleted.
  EXPECT_FALSE(glIsTexture(texture));
  // Both entries are back in the pool before their contexts go. The suite's context is made
  // current last, so TearDown does not run against a destroyed one.
  second.reset();
  first.reset();
  context_->MakeCurrent();
}

}  // namespace
