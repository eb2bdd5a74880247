// RANDOM-ADS: random numbers from the C runtime's generator, seeded once per process from the
// clock, whose result type follows the bound; a predicate for random-state objects, and the
// stub that says the state-based generator is missing.
#pragma once

namespace random_ads {

// ---- Handlers, in function-table order --------------------------------------------------

int orb_sys_rand();
int orb_random_state_p();
int orb_make_random_state();

} // namespace random_ads
