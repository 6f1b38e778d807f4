// GL objects let go of while another context is current wait for their own context, and
// only while an instance lives there.
#include "ContextLeftovers.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>

#include "GLContext.h"
#include "GLObjects.h"

namespace {

class ContextLeftoversTest : public testing::Test {
 protected:
  // Two fresh contexts without sharing number their objects alike: a texture of the
  // instance's own context has the name of one in the other.
  void SetUp() override {
    other_ = host::GLContext::Create();
    othersTexture_ = MakeTexture();
    own_ = host::GLContext::Create();
    texture_ = MakeTexture();
    ASSERT_EQ(texture_, othersTexture_) << "the two contexts should number their objects alike";
  }
  void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

  static GLuint MakeTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
  }
  // Lets the texture go while the other context is current.
  void DeleteFromTheOtherContext() {
    other_->MakeCurrent();
    leftovers_.Delete(own_->Handle(), ffglex::detail::DeleteTexture, texture_);
    EXPECT_TRUE(glIsTexture(othersTexture_)) << "the other context's texture of that name";
  }

  ffglex::ContextLeftovers leftovers_;
  std::unique_ptr<host::GLContext> other_, own_;
  GLuint othersTexture_ = 0, texture_ = 0;
};

TEST_F(ContextLeftoversTest, KeptUntilTheirContextIsCurrent) {
  leftovers_.Enter(own_->Handle());
  DeleteFromTheOtherContext();
  leftovers_.DeleteForCurrentContext();
  EXPECT_TRUE(glIsTexture(othersTexture_));

  own_->MakeCurrent();
  EXPECT_TRUE(glIsTexture(texture_));
  leftovers_.DeleteForCurrentContext();
  EXPECT_FALSE(glIsTexture(texture_));
}

TEST_F(ContextLeftoversTest, AnInstanceLeavingTheirContextThereDeletesThem) {
  leftovers_.Enter(own_->Handle());
  leftovers_.Enter(own_->Handle());
  DeleteFromTheOtherContext();
  own_->MakeCurrent();
  leftovers_.Leave(own_->Handle());
  EXPECT_FALSE(glIsTexture(texture_));
}

// A context without instances may be destroyed and its handle handed to a new context,
// where the same names are someone else's objects: nothing is kept for it.
TEST_F(ContextLeftoversTest, ForgottenWhenNoInstanceLivesInTheirContext) {
  for (bool instanceLeft : {false, true}) {
    SCOPED_TRACE(instanceLeft ? "its last instance left from elsewhere" : "never an instance");
    if (instanceLeft) leftovers_.Enter(own_->Handle());
    DeleteFromTheOtherContext();
    if (instanceLeft) leftovers_.Leave(own_->Handle());
    own_->MakeCurrent();
    leftovers_.DeleteForCurrentContext();
    EXPECT_TRUE(glIsTexture(texture_));
  }
}

}  // namespace
