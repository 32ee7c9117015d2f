#!/usr/bin/env python3
"""Independent reference values for the stratified analysis: the pooled SMR, the chi-square
test of heterogeneity with its exact conditional p-value, the test for trend, and the ratio of
two SMRs with its exact conditional limits and two-sided p-value.

The statistics are taken in exact rational arithmetic (fractions) from the formulas of
Breslow and Day (Statistical Methods in Cancer Research vol. II, IARC 1987, ch. 3); the tail
probabilities with mpmath at 40 significant digits. The exact p-value of heterogeneity visits
every split of the deaths among the strata (no bounds, no pruning), and the p-value of the
comparison every count from 0 to n. Run once when the cases change (about a minute):

    python3 tools/stratified_fixture.py > tests/analysis/stratified_fixture.csv

The tests read the stored file; they do not need mpmath.
"""
from fractions import Fraction

import mpmath as mp

from exact_fixture import solve  # bisection to 40 digits

mp.mp.dps = 40

# A 6-row table: deaths and expected deaths by age group, with the group's mid-age as score.
STRATA = [(1, "2.5", "42.5"), (3, "3.1", "47.5"), (4, "2.8", "52.5"), (7, "3.4", "57.5"),
          (6, "2.2", "62.5"), (4, "1.3", "67.5")]

# (O1, E1, O2, E2, level) for the comparison of two SMRs.
COMPARISONS = [(41, "27.8", 9, "15.8", "0.95"), (10, "5", 3, "5", "0.95"), (0, "4.2", 7, "3.1", "0.9"),
               (12, "3.5", 0, "2", "0.95"), (200, "150.5", 180, "170.25", "0.99"),
               (3, "10", 30, "10", "0.95")]


def g(x):
    return mp.nstr(mp.mpf(x), 20, min_fixed=-mp.inf, max_fixed=mp.inf) if x != 0 else "0"


def fr(x):  # a Fraction as an mpmath number
    return mp.mpf(x.numerator) / x.denominator


def chi_square_upper(x, df):
    return mp.gammainc(mp.mpf(df) / 2, fr(x) / 2, mp.inf, regularized=True)


def compositions(n, k):
    if k == 1:
        yield (n,)
        return
    for first in range(n + 1):
        for rest in compositions(n - first, k - 1):
            yield (first,) + rest


def heterogeneity(strata):
    O = [o for o, _, _ in strata]
    E = [Fraction(e) for _, e, _ in strata]
    n, total_e = sum(O), sum(E)
    fitted = [n * e / total_e for e in E]

    def stat(x):
        return sum((xi - m) ** 2 / m for xi, m in zip(x, fitted))

    observed = stat(O)
    p = [fr(e / total_e) for e in E]
    log_n = mp.loggamma(n + 1)
    exact = mp.mpf(0)
    for x in compositions(n, len(O)):
        if stat(x) >= observed:
            exact += mp.exp(log_n + sum(xi * mp.log(pi) - mp.loggamma(xi + 1)
                                        for xi, pi in zip(x, p)))
    return observed, len(O) - 1, chi_square_upper(observed, len(O) - 1), exact


def trend(strata):
    O = [o for o, _, _ in strata]
    E = [Fraction(e) for _, e, _ in strata]
    x = [Fraction(s) for _, _, s in strata]
    smr = Fraction(sum(O)) / sum(E)
    scaled = [smr * e for e in E]
    numerator = sum(xi * (oi - ei) for xi, oi, ei in zip(x, O, scaled))
    variance = (sum(xi * xi * ei for xi, ei in zip(x, scaled))
                - sum(xi * ei for xi, ei in zip(x, scaled)) ** 2 / sum(scaled))
    statistic = numerator ** 2 / variance
    return statistic, chi_square_upper(statistic, 1), 1 if numerator > 0 else -1


def binomial_pmf(k, n, p):
    return mp.binomial(n, k) * p ** k * (1 - p) ** (n - k)


def binomial_upper(k, n, p):  # P(X >= k)
    return sum(binomial_pmf(i, n, p) for i in range(k, n + 1))


def comparison(o1, e1, o2, e2, level):
    n = o1 + o2
    e1, e2 = mp.mpf(e1), mp.mpf(e2)
    half = (1 - mp.mpf(level)) / 2
    # Clopper-Pearson: P(X >= o1 | pi_lower) = half, P(X <= o1 | pi_upper) = half.
    lower = mp.mpf(0) if o1 == 0 else solve(lambda q: binomial_upper(o1, n, q) - half, 0, 1)
    upper = mp.mpf(1) if o1 == n else solve(lambda q: half - (1 - binomial_upper(o1 + 1, n, q)), 0, 1)

    def ratio(q):
        return mp.inf if q == 1 else q / (1 - q) * e2 / e1

    p0 = e1 / (e1 + e2)
    d = binomial_pmf(o1, n, p0)
    p_value = min(mp.mpf(1), sum(binomial_pmf(i, n, p0) for i in range(n + 1)
                                 if binomial_pmf(i, n, p0) <= d * (1 + mp.mpf("1e-7"))))
    estimate = mp.inf if o2 == 0 else (o1 / e1) / (o2 / e2)
    return estimate, ratio(lower), ratio(upper), p_value


def main():
    print("# Reference values computed by tools/stratified_fixture.py: exact fractions and mpmath.")
    print("# stratum,O,E,score")
    for o, e, s in STRATA:
        print(f"stratum,{o},{e},{s}")
    total_o = sum(o for o, _, _ in STRATA)
    total_e = sum(Fraction(e) for _, e, _ in STRATA)
    print("# pooled,O,E,SMR")
    print(f"pooled,{total_o},{g(fr(total_e))},{g(fr(total_o / total_e))}")
    print("# heterogeneity,chi_square,df,p,p_exact")
    statistic, df, p, exact = heterogeneity(STRATA)
    print(f"heterogeneity,{g(fr(statistic))},{df},{g(p)},{g(exact)}")
    print("# trend,chi_square,p,direction (1 increasing, -1 decreasing)")
    statistic, p, direction = trend(STRATA)
    print(f"trend,{g(fr(statistic))},{g(p)},{direction}")
    print("# compare,O1,E1,O2,E2,level,ratio,lower,upper,p_two_sided")
    for o1, e1, o2, e2, level in COMPARISONS:
        figures = comparison(o1, e1, o2, e2, level)
        shown = ",".join("inf" if mp.isinf(f) else g(f) for f in figures)
        print(f"compare,{o1},{e1},{o2},{e2},{level},{shown}")


if __name__ == "__main__":
    main()
