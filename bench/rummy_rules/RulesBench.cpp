// Speed of the card rules and of the hand optimizer, against the exhaustive search on the
// same hands, then the long agreement check of the optimizer with that search.

#include "common/settings/SettingsLoader.hpp"
#include "rummy/rules/HandOptimizer.hpp"
#include "rummy/rules/MeldRules.hpp"
#include "rummy/rules/SeatHand.hpp"
#include "rummy/rules/detail/ExhaustiveSearch.hpp"
#include "rummy/rules/detail/OptimizedHandCheck.hpp"
#include "rummy/rules/detail/RandomDeal.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace Velmora::Rummy;
using Clock = std::chrono::steady_clock;

// Runs three timed benchmarks and then an optional correctness check, all driven by these
// settings. The timed parts draw their deals from one generator in `main`, so their order and the
// hand counts decide which cards each one gets; the long check seeds every hand separately. Deals
// are prepared before the clock starts, samples go through `spreadOf`, and results are added into
// a printed `sink` so the measured calls can't be optimized away. Only the long check can make a
// completed run exit with a failure.
struct BenchSettings {
  int timedHands = 20000;     // hands of each size timed with the optimizer
  int referenceHands = 2000;  // of those, hands also timed with the exhaustive search
  int checkHands = 100000;    // hands of the long agreement check (0 skips it)
  int threads = 0;            // threads of the long check; 0 for one per core
  std::uint64_t seed = 1;
  double jokerHeavyShare = 0.1;  // share of timed hands dealt with many jokers

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"timedHands", "", "hands of each size timed with the optimizer"},
      {"referenceHands", "", "of the timed hands, how many are also timed with the exhaustive search"},
      {"checkHands", "", "hands compared with the exhaustive search in the long check (0 skips it)"},
      {"threads", "", "threads of the long check; 0 for one per core"},
      {"seed", "", "seed of the random deals"},
      {"jokerHeavyShare", "", "share of timed hands dealt with many jokers"},
  };
  std::string validate() const {
    // `benchOptimizer` reads the first `referenceHands` entries of its deals and times, so that
    // count can't exceed `timedHands`. Neither may be zero, because `spreadOf` needs at least one
    // sample.
    if (timedHands < 1 || referenceHands < 1 || referenceHands > timedHands)
      return "bad setting \"referenceHands\": must be between 1 and timedHands";
    if (checkHands < 0) return "bad setting \"checkHands\": must not be negative";
    return {};
  }
};
// Boost.Describe makes these members enumerable at compile time; a field left out of this list is
// not visible through it.
BOOST_DESCRIBE_STRUCT(BenchSettings, (), (timedHands, referenceHands, checkHands, threads, seed, jokerHeavyShare))

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Spread {
  double median = 0, p99 = 0, worst = 0, mean = 0;
};
// Takes its samples by value, so sorting leaves the caller's order alone. The vector must not be
// empty.
Spread spreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  Spread s;
  // With an even count this is the upper of the two middle values: index 10 of 20.
  s.median = v[v.size() / 2];
  // For 20000 samples this is index 19800; for 20 it is index 19, the same as the worst.
  s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  s.worst = v.back();
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  return s;
}

int jokersIn(const detail::RandomDeal& d) {
  return static_cast<int>(
      std::count_if(d.hand.begin(), d.hand.end(), [&](const std::string& c) { return d.jokers.isJoker(c); }));
}

void benchCalcPoints(std::mt19937_64& rng) {
  const std::vector<std::string> shoe = detail::twoDeckShoe();
  std::vector<std::pair<CardGroup, DealJokers>> groups;
  for (int i = 0; i < 20000; ++i) {
    detail::RandomDeal d = detail::randomDeal(rng, std::uniform_int_distribution<std::size_t>(3, 6)(rng));
    // Half of them drawn from one suit, so sequences are common.
    if (i % 2 == 0) {
      // The second character of a card is its suit. A first card of "JJ" has none to lend, so
      // hearts stand in.
      const char suit = d.hand[0][1] == 'J' ? 'H' : d.hand[0][1];
      for (std::string& c : d.hand)
        if (c != "JJ") c[1] = suit;
    }
    groups.emplace_back(d.hand, d.jokers);
  }
  std::vector<double> perGroup;
  long sink = 0;
  // The clock is read once around all groups, since a reading per group would weigh heavily
  // against nanosecond calls. A round of 1000 us over 20000 groups gives 50 ns per group, and the
  // reported worst is the slowest round's average, not the slowest group.
  for (int round = 0; round < 20; ++round) {
    const auto start = Clock::now();
    for (const auto& [g, deal] : groups) sink += CalcPoints(g, deal);
    perGroup.push_back(micros(Clock::now() - start) * 1000.0 / static_cast<double>(groups.size()));
  }
  const Spread s = spreadOf(perGroup);
  std::printf(
      "CalcPoints, 3 to 6 cards: %zu groups x 20 rounds, median %.1f ns per group, worst round %.1f ns (sum %ld)\n",
      groups.size(), s.median, s.worst, sink);
}

void benchSubmittedGrouping(std::mt19937_64& rng) {
  // A grouping as a player submits it: the optimizer's own arrangement of random hands.
  HandOptimizer optimizer;
  std::vector<std::pair<SeatHand, DealJokers>> seats;
  for (int i = 0; i < 2000; ++i) {
    detail::RandomDeal d = detail::randomDeal(rng, 13);
    SeatHand seat;
    seat.playerCards = d.hand;
    // The optimizer runs here, outside the timed loop, so only the checking of its grouping is
    // measured.
    seat.playerCardGroup = optimizer.optimize(d.hand, d.jokers).groups;
    seats.emplace_back(std::move(seat), d.jokers);
  }
  std::vector<double> times;
  long sink = 0;
  // Each check is timed separately, giving 10 x 2000 = 20000 samples. The seats are reused by
  // reference, so later rounds work on seats that have already been through the calculation.
  for (int round = 0; round < 10; ++round)
    for (auto& [seat, deal] : seats) {
      const auto start = Clock::now();
      CalculatePlayerPoints(seat, deal);
      sink += GetTotalPoints(seat);
      times.push_back(micros(Clock::now() - start));
    }
  const Spread s = spreadOf(times);
  std::printf(
      "submitted grouping check (codes of every group + total, 13 cards): %zu checks, median %.2f us, p99 %.2f us, "
      "worst %.2f us (sum %ld)\n",
      times.size(), s.median, s.p99, s.worst, sink);
}

void benchOptimizer(std::mt19937_64& rng, std::size_t size, const BenchSettings& settings) {
  // All deals are kept so that the exhaustive search can later be given exactly the hands the
  // optimizer had.
  std::vector<detail::RandomDeal> deals;
  int heavy = 0, mostJokers = 0;
  for (int i = 0; i < settings.timedHands; ++i) {
    const bool jokerHeavy = std::bernoulli_distribution(settings.jokerHeavyShare)(rng);
    heavy += jokerHeavy;
    deals.push_back(detail::randomDeal(rng, size, jokerHeavy));
    mostJokers = std::max(mostJokers, jokersIn(deals.back()));
  }
  HandOptimizer optimizer;
  std::vector<double> times;
  long sink = 0;
  for (const detail::RandomDeal& d : deals) {
    const auto start = Clock::now();
    const OptimizedHand r = optimizer.optimize(d.hand, d.jokers);
    times.push_back(micros(Clock::now() - start));
    sink += r.points + r.pointsAfterDiscard;
  }
  // `times` is copied, not sorted in place, so `times[i]` still belongs to `deals[i]` in the loop
  // below.
  const Spread opt = spreadOf(times);
  std::vector<double> refTimes;
  double optOnSame = 0;
  for (int i = 0; i < settings.referenceHands; ++i) {
    const detail::RandomDeal& d = deals[static_cast<std::size_t>(i)];
    const auto start = Clock::now();
    sink += detail::ExhaustiveSearch(d.hand, d.jokers, 80).run().points;
    refTimes.push_back(micros(Clock::now() - start));
    // Sums the optimizer's time over the same hands only, which makes the ratio a like-for-like
    // comparison. For example, 2000 us against 2000000 us prints 0.00100 and 1000x.
    optOnSame += times[static_cast<std::size_t>(i)];
  }
  const Spread ref = spreadOf(refTimes);
  double refTotal = 0;
  for (double t : refTimes) refTotal += t;
  std::printf(
      "optimizer, %zu cards: %d hands (%d joker-heavy, up to %d jokers), median %.2f us, p99 %.2f us, worst %.2f us, "
      "mean %.2f us\n",
      size, settings.timedHands, heavy, mostJokers, opt.median, opt.p99, opt.worst, opt.mean);
  std::printf(
      "  exhaustive search on the first %d of them: median %.1f us, p99 %.1f us, worst %.1f us; "
      "optimizer/exhaustive time %.5f (%.0fx faster) (sum %ld)\n",
      settings.referenceHands, ref.median, ref.p99, ref.worst, optOnSame / refTotal, refTotal / optOnSame, sink);
}

int longCheck(const BenchSettings& settings) {
  // `hardware_concurrency` may return 0 when the core count is unknown, so at least one thread is
  // used.
  const unsigned threads = settings.threads > 0 ? static_cast<unsigned>(settings.threads)
                                                : std::max(1u, std::thread::hardware_concurrency());
  std::atomic<int> next{0}, done{0}, mismatches{0};
  std::mutex printing;
  const auto start = Clock::now();
  auto work = [&] {
    HandOptimizer optimizer;
    // The atomic increment gives each index to exactly one thread, and faster threads simply take
    // more hands. Each thread has its own optimizer, so none is shared.
    for (int i = next++; i < settings.checkHands; i = next++) {
      // Each hand has its own seed, so the check does not depend on the thread count.
      std::mt19937_64 rng(settings.seed * 1000003u + static_cast<std::uint64_t>(i));
      const std::size_t size = i % 2 == 0 ? 13 : 14;
      // Indexes ending in 9 are odd, so the joker-heavy hands here have 14 cards.
      const detail::RandomDeal d = detail::randomDeal(rng, size, i % 10 == 9);
      const OptimizedHand r = optimizer.optimize(d.hand, d.jokers);
      const detail::ExhaustiveResult ref = detail::ExhaustiveSearch(d.hand, d.jokers, 80).run();
      const std::string fault = detail::faultOf(d.hand, d.jokers, r);
      // A hand fails if its arrangement is faulty or its points differ from the search. The points
      // after a discard are compared only for 14 cards.
      if (!fault.empty() || r.points != ref.points || (size == 14 && r.pointsAfterDiscard != ref.pointsAfterDiscard)) {
        ++mismatches;
        std::lock_guard lock(printing);
        std::printf("MISMATCH hand %d: optimizer %d/%d, exhaustive %d/%d %s\n", i, r.points, r.pointsAfterDiscard,
                    ref.points, ref.pointsAfterDiscard, fault.c_str());
      }
      // Each thread gets a distinct count from the increment, so every 10000th hand is reported
      // once, whichever thread finishes it.
      const int finished = ++done;
      if (finished % 10000 == 0) {
        std::lock_guard lock(printing);
        std::printf("  long check: %d of %d hands, %.0f s\n", finished, settings.checkHands,
                    std::chrono::duration<double>(Clock::now() - start).count());
        std::fflush(stdout);
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  // The workers use this function's locals by reference, so they must all end before the totals
  // are read and the function returns.
  for (std::thread& t : pool) t.join();
  std::printf("long check: %d hands (13 and 14 cards, every tenth joker-heavy), %d mismatches, %.0f s on %u threads\n",
              settings.checkHands, mismatches.load(), std::chrono::duration<double>(Clock::now() - start).count(),
              threads);
  return mismatches.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  auto loaded =
      tp::settings::load<BenchSettings>("rummy_rules_bench",
                                        "Times the card rules and the hand optimizer, and checks the optimizer "
                                        "against the exhaustive search.",
                                        argc, argv);
  // Without settings there is nothing to run: a zero exit code sends the message to standard
  // output, any other to standard error.
  if (!loaded.settings) {
    (loaded.exitCode == 0 ? std::cout : std::cerr) << loaded.message << "\n";
    return loaded.exitCode;
  }
  const BenchSettings& settings = *loaded.settings;
  std::mt19937_64 rng(settings.seed);
  benchCalcPoints(rng);
  benchSubmittedGrouping(rng);
  benchOptimizer(rng, 13, settings);
  benchOptimizer(rng, 14, settings);
  // Pushes the timing results out before the long check, which may run for a long time.
  std::fflush(stdout);
  return settings.checkHands > 0 ? longCheck(settings) : 0;
}
