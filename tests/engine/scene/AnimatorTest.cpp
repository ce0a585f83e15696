// The animator parameter holder: typed, declared parameters in declaration order.

#include "engine/scene/Animator.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

namespace tp::engine {
namespace {

TEST(AnimatorTest, SetsOnlyDeclaredParametersOfTheirOwnType) {
  VirtualClock clock;
  World world(clock);
  auto& animator = world.createObject("Runner").addComponent<Animator>();
  // These four must succeed, as every later check relies on them, so a failure stops the test
  // here.
  ASSERT_TRUE(animator.addParameter("Speed", AnimatorParameterType::Float));
  ASSERT_TRUE(animator.addParameter("Lap", AnimatorParameterType::Int));
  ASSERT_TRUE(animator.addParameter("Grounded", AnimatorParameterType::Bool));
  ASSERT_TRUE(animator.addParameter("Jump", AnimatorParameterType::Trigger));
  // The refused second declaration leaves the first in place: Speed still takes a float below, and
  // the count stays at four.
  EXPECT_FALSE(animator.addParameter("Speed", AnimatorParameterType::Bool)) << "a name is declared once";

  EXPECT_TRUE(animator.setFloat("Speed", 2.5f));
  EXPECT_TRUE(animator.setInteger("Lap", 3));
  EXPECT_TRUE(animator.setBool("Grounded", true));
  EXPECT_TRUE(animator.setTrigger("Jump"));
  // A refused set changes nothing; Speed still reads 2.5 afterwards.
  EXPECT_FALSE(animator.setInteger("Speed", 9)) << "wrong type";
  EXPECT_FALSE(animator.setBool("Jump", false)) << "a trigger is not a bool";
  EXPECT_FALSE(animator.setFloat("Missing", 1.0f));

  EXPECT_FLOAT_EQ(animator.getFloat("Speed"), 2.5f);
  EXPECT_EQ(animator.getInteger("Lap"), 3);
  EXPECT_TRUE(animator.getBool("Grounded"));
  // getBool reads a trigger although setBool refuses one, and reading does not use it up.
  EXPECT_TRUE(animator.getBool("Jump")) << "a trigger stays set until reset";
  EXPECT_TRUE(animator.resetTrigger("Jump"));
  EXPECT_FALSE(animator.getBool("Jump"));

  // Asserted before indexing, so the list is long enough; index 0 and 3 are the first and last
  // declared.
  ASSERT_EQ(animator.parameters().size(), 4u);
  EXPECT_EQ(animator.parameters()[0].name, "Speed");
  EXPECT_EQ(animator.parameters()[3].type, AnimatorParameterType::Trigger);
}

}  // namespace
}  // namespace tp::engine
