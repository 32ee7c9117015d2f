// The deviate of the square-root transformation (Beaumont and Breslow, "Power considerations in
// epidemiologic follow-up studies", Am J Epidemiol 114:725, 1981): with the square root of a
// Poisson count nearly normal with variance 1/4, a study with E expected events detects a
// theoretical SMR with power P(Z > Zpower), Zpower = zalpha - 2 sqrt(E) (sqrt(SMRtheor) - 1).
//
// Owns the formula, once for both faces: evaluate_record forms it from its 32-bit square root of
// E and checked square root of SMRtheor (then stores it as a 32-bit real), the analysis from
// double-precision roots. Doubling is exact, so the order of the products changes no bit.
#pragma once

namespace stats {

constexpr double square_root_zpower(double zalpha, double root_smr_theor, double root_e) {
  return zalpha - (root_smr_theor - 1.0) * root_e * 2.0;
}

} // namespace stats
