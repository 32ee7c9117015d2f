// Confidence limits of a Poisson mean for an observed count by each method the batch table
// offers besides Garwood's exact ones: the mid-P exact limits, Byar's approximation and the
// score (Wilson) limits. Pure arithmetic, no I/O; called by exact_statistics, which divides
// them by E.
#pragma once

#include "analysis/exact_statistics.hpp"
#include "analysis/record_results.hpp"

namespace analysis {

// Mid-P exact limits (Lancaster 1961; Rothman and Boice, Epidemiologic Analysis with a
// Programmable Calculator, 1979; as OpenEpi gives them): the lower limit is the mean mu at which
// P(X > O | mu) + P(X = O | mu) / 2 = alpha / 2, the upper the mean at which
// P(X < O | mu) + P(X = O | mu) / 2 = alpha / 2. For O = 0 the lower limit is 0 and the upper
// solves exp(-mu) / 2 = alpha / 2, mu = -ln(alpha).
MeanLimits mid_p_limits(double O, double level);

// Byar's approximation (Rothman and Boice 1979; Breslow and Day, Statistical Methods in Cancer
// Research vol. II, IARC 1987, ch. 2), z = Phi^-1(1 - alpha/2): lower = O (1 - 1/(9 O) - z / (3
// sqrt(O)))^3, upper = (O + 1) (1 - 1/(9 (O + 1)) + z / (3 sqrt(O + 1)))^3; the lower limit of O =
// 0 is 0, and a negative lower limit (small O at high levels) is held at 0.
MeanLimits byar_limits(double O, double level);

// Score limits (Wilson's method for a Poisson mean): the means mu with (O - mu)^2 / mu = z^2,
// mu = O + z^2 / 2 +- z sqrt(O + z^2 / 4); the lower root is taken as O^2 / upper, which keeps
// its digits where the difference cancels.
MeanLimits score_limits(double O, double level);

// The limits by the method: exact is Garwood's (garwood_limits).
MeanLimits mean_limits(LimitMethod method, double O, double level);

} // namespace analysis
