// seed_random and random15: the process-wide 32-bit linear
// congruential generator and its 15-bit answers.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "sim/random.h"
#include "tests/sim/fakes.h"

namespace {

TEST(Random15, SeedOneGivesTheWellKnownSequence) {
    // state = state * 214013 + 2531011, bits 16..30: from seed 1 the classic
    // sequence of this generator.
    seed_random(1);
    const uint32_t want[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (uint32_t w : want) EXPECT_EQ(random15(), w);
}

TEST(Random15, MatchesTheFormulaFromManySeeds) {
    const uint32_t seeds[] = {0u, 1u, 2u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1700000000u, 0xDEADBEEFu};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        seed_random(seed);
        pd_test::ReferenceRandom ref{seed};
        for (int i = 0; i < 1000; ++i) {
            const uint32_t got = random15();
            ASSERT_EQ(got, ref.next()) << "draw " << i;
            ASSERT_LE(got, 32767u);
        }
    }
}

TEST(Random15, FirstDrawFromSeedZero) {
    seed_random(0);
    EXPECT_EQ(random15(), (2531011u >> 16) & 0x7FFFu);  // 38
}

TEST(Random15, BothEndsOfTheRangeAreReached) {
    // Bit 31 of the state is not part of the answer.
    const struct {
        uint32_t state;
        uint32_t draw;
    } cases[] = {
        {0x7FFF0000u, 32767u}, {0xFFFFFFFFu, 32767u}, {0x80000000u, 0u}, {0x0000FFFFu, 0u}, {0x12345678u, 0x1234u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        seed_random(pd_test::seed_reaching_state(c.state, 1));
        EXPECT_EQ(random15(), c.draw);
    }
}

TEST(Random15, ReseedingRestartsTheSequence) {
    seed_random(777);
    const uint32_t a = random15();
    const uint32_t b = random15();
    seed_random(777);
    EXPECT_EQ(random15(), a);
    EXPECT_EQ(random15(), b);
}

TEST(ReferenceHelpers, InverseAndBackwardSteps) {
    // The test's own helpers, checked against the forward formula.
    EXPECT_EQ(214013u * pd_test::inverse_mod_2_32(214013u), 1u);
    pd_test::ReferenceRandom ref{pd_test::seed_reaching_state(0xABCD1234u, 3)};
    ref.next();
    ref.next();
    ref.next();
    EXPECT_EQ(ref.state, 0xABCD1234u);
}

}  // namespace
