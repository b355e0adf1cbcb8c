// One QGuiApplication (offscreen) for the whole test program: the layouts need it.
#include <gtest/gtest.h>

#include "render/rtf_layout.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { session_ = std::make_unique<vx::render::GuiSession>(); }
  void TearDown() override { session_.reset(); }

 private:
  std::unique_ptr<vx::render::GuiSession> session_;
};

[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
