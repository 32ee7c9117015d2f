// The one Boost.Math policy of the analysis library, and the distributions it is used with.
// Every call into Boost.Math from src/analysis goes through these types; nothing else includes
// a policy of its own.
//
// Errors are returned, not thrown: an overflow (a huge count against a tiny mean, where a tail is
// 0 or 1 far beyond the double range) comes back as infinity and the distribution functions
// hold their results in [0, 1]; a domain error comes back as NaN with errno set. Callers pass
// only arguments inside the domains, so a NaN is a fault of the caller, never of the data.
#pragma once

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/policies/policy.hpp>

namespace analysis {

namespace math_policy {
using namespace boost::math::policies;

// Shared by both precisions below.
using Errors = policy<overflow_error<ignore_error>, domain_error<errno_on_error>>;

// Double precision throughout: fast, and within a few units of the last place while the
// counts stay below about 1e5.
using Double = normalise<Errors, promote_double<false>>::type;

// Evaluated in long double and rounded once: the incomplete gamma functions raise x / a to the
// power a, and at counts of 1e8 to 1e10 that power alone costs double precision up to six
// digits of a far tail (long double still loses up to nine there: large_count_tails takes over).
using Promoted = normalise<Errors, promote_double<true>>::type;
} // namespace math_policy

template <typename Policy> using Poisson = boost::math::poisson_distribution<double, Policy>;
using Gamma = boost::math::gamma_distribution<double, math_policy::Double>;
using Normal = boost::math::normal_distribution<double, math_policy::Double>;
using ChiSquared = boost::math::chi_squared_distribution<double, math_policy::Double>;
using Beta = boost::math::beta_distribution<double, math_policy::Double>;
using Binomial = boost::math::binomial_distribution<double, math_policy::Double>;

} // namespace analysis
