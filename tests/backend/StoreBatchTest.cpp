// Group commit: the operations of one batch share a transaction, yet each stays all-or-nothing.

#include "tests/backend/BackendFixture.hpp"

#include "backend/storage/detail/Sqlite.hpp"

namespace tp::backend::test {
namespace {

class StoreBatchTest : public BackendFixture {};

TEST_F(StoreBatchTest, OperationsInABatchStandOrFallAlone) {
  const auto [token, id] = signIn("919876543210");
  deposit(token, id, "919876543210", 100);
  const UserId user = std::stoll(id);
  MoneyOutcome first, tooMuch, second;
  store->runBatch([&] {
    first = store->debitEntry("g1", user, 6000, std::nullopt, clock.nowMs());
    tooMuch = store->debitEntry("g2", user, 6000, std::nullopt, clock.nowMs());
    second = store->debitEntry("g3", user, 4000, std::nullopt, clock.nowMs());
    // An operation that fails half-way leaves nothing of itself behind.
    EXPECT_THROW(store->savePayoutDetails(999999, {}, clock.nowMs()), sqlite::Error);
  });
  EXPECT_EQ(first.error, MoneyError::None);
  EXPECT_EQ(tooMuch.error, MoneyError::InsufficientFunds);
  EXPECT_EQ(second.error, MoneyError::None);
  EXPECT_EQ(second.balance, 0);
  EXPECT_EQ(store->balances(user).shown(), 0);
  EXPECT_TRUE(store->balanceMismatches().empty());
}

TEST_F(StoreBatchTest, AFailedBatchKeepsNoneOfItsOperations) {
  const auto [token, id] = signIn("919876543210");
  deposit(token, id, "919876543210", 100);
  const UserId user = std::stoll(id);
  EXPECT_THROW(store->runBatch([&] {
    ASSERT_EQ(store->debitEntry("g1", user, 1000, std::nullopt, clock.nowMs()).error, MoneyError::None);
    throw std::runtime_error("the commit cannot happen");
  }),
               std::runtime_error);
  EXPECT_EQ(store->balances(user).cash, 10000);
  // The store goes on working normally afterwards, with the same key.
  EXPECT_EQ(store->debitEntry("g1", user, 1000, std::nullopt, clock.nowMs()).balance, 9000);
}

}  // namespace
}  // namespace tp::backend::test
