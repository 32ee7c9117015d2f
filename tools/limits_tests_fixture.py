#!/usr/bin/env python3
"""Independent reference values for the choice of limits, of two-sided p-values and of the
one-sided test whose power is computed, with mpmath at 40 significant digits, written to
tests/analysis/limits_tests_fixture.csv:

- mid-P exact limits of a Poisson mean, each limit solved by bisection on its mid-P tail;
- two-sided p-values by minimum likelihood and by Blaker's method, summed count by count over
  the whole support (no search for the far tail's edge);
- the power of the exact test of a deficit, and the E it needs, walking the critical counts;
- the power of the seven one-sided tests of Samuels, Beaumont and Breslow (Am J Epidemiol
  133:1191, 1991), each from the rejection region found by testing every count in turn, and the
  power summed over that region.

Run once when the cases change (seconds):

    python3 tools/limits_tests_fixture.py > tests/analysis/limits_tests_fixture.csv

The tests read the stored file; they do not need mpmath.
"""
import mpmath as mp

from exact_fixture import alpha_of, g, lower_tail, point, solve, upper_tail

mp.mp.dps = 40

TIE = 1 + mp.mpf("1e-7")


def mid_p_limits(o, level):
    half = (1 - mp.mpf(level)) / 2
    spread = 10 * mp.sqrt(o) + 20
    lo, hi = mp.mpf(0), o + spread
    if o == 0:
        return mp.mpf(0), solve(lambda m: mp.exp(-m) / 2 - half, lo, hi)
    lower = solve(lambda m: upper_tail(o, m) - point(o, m) / 2 - half, lo, hi)
    upper = solve(lambda m: lower_tail(o, m) - point(o, m) / 2 - half, lo, hi)
    return lower, upper


def support(mu):
    return range(0, int(mu + 40 * mp.sqrt(mu) + 100))


def minlike(o, mu):
    d = point(o, mu) * TIE
    return min(1, mp.fsum(point(k, mu) for k in support(mu) if point(k, mu) <= d))


def blaker(o, mu):
    def acceptability(k):
        return min(upper_tail(k, mu), lower_tail(k, mu))
    bound = acceptability(o) * TIE
    return min(1, mp.fsum(point(k, mu) for k in support(mu) if acceptability(k) <= bound))


def rejects(test, x, e, alpha, z):
    if test == "exact":
        return upper_tail(x, e) <= alpha
    if test == "mid_p":
        return upper_tail(x, e) - point(x, e) / 2 <= alpha
    if test == "z":
        return (x - e) / mp.sqrt(e) >= z
    if test == "z_corrected":
        return (x - e - mp.mpf("0.5")) / mp.sqrt(e) >= z
    if test == "byar":
        return x > 0 and 3 * mp.sqrt(x) * (1 - 1 / (9 * mp.mpf(x)) - mp.cbrt(e / x)) >= z
    raise ValueError(test)


def test_power(test, e, smr, zalpha):
    """The power of a test from its rejection region, every count of the support tested."""
    e, smr, z = mp.mpf(e), mp.mpf(smr), mp.mpf(zalpha)
    alpha = alpha_of(zalpha)
    mu = e * smr
    counts = support(mu)
    if test == "randomized":
        region = [x for x in counts if rejects("exact", x, e, alpha, z)]
        border = region[0] - 1
        size = mp.fsum(point(x, e) for x in region)
        chance = (alpha - size) / point(border, e) if border >= 0 else 0
        return mp.fsum(point(x, mu) for x in region) + chance * point(border, mu)
    return mp.fsum(point(x, mu) for x in counts if rejects(test, x, e, alpha, z))


def deficit_power(e, smr, zalpha):
    """The exact test of a deficit: the counts x with P(X <= x | E) <= alpha, tested one by one."""
    e, smr = mp.mpf(e), mp.mpf(smr)
    alpha = alpha_of(zalpha)
    return mp.fsum(point(x, e * smr) for x in support(e) if lower_tail(x, e) <= alpha)


def deficit_expected_needed(smr, power, zalpha):
    """Walks d = 0, 1, 2, ...: the stretch of E with critical count d starts where
    P(X <= d | E) = alpha, and the power is highest at that start."""
    alpha, smr, power = alpha_of(zalpha), mp.mpf(smr), mp.mpf(power)
    d = 0
    while True:
        start = solve(lambda m: lower_tail(d, m) - alpha, mp.mpf(0), 3 * d + 50)
        if lower_tail(d, start * smr) >= power:
            return start
        d += 1


def main():
    print("# Reference values computed by tools/limits_tests_fixture.py with mpmath at 40 digits.")
    print("# mid_p_limits,O,level,lower_mean,upper_mean")
    for level in ("0.95", "0.9"):
        for o in (0, 1, 2, 3, 5, 10, 31, 100):
            lower, upper = mid_p_limits(o, level)
            print(f"mid_p_limits,{o},{level},{g(lower)},{g(upper)}")
    print("# two_sided,O,mu,minlike,blaker")
    for o, mu in [(0, "0.5"), (0, "3"), (1, "4.2"), (3, "4.2"), (10, "5"), (2, "5"), (9, "15.8"),
                  (41, "27.8"), (5, "5"), (6, "5.5"), (120, "100"), (80, "100"), (4, "4")]:
        m = mp.mpf(mu)
        print(f"two_sided,{o},{mu},{g(minlike(o, m))},{g(blaker(o, m))}")
    tests = ["exact", "randomized", "mid_p", "z", "z_corrected", "byar"]
    print("# test_power,E,SMR,zalpha," + ",".join(tests))
    for e, smr, z in [("5", "2", "1.64"), ("10", "1.5", "1.64"), ("0.5", "3", "1.64"),
                      ("30", "1.3", "1.96"), ("2.3", "2", "2.326"), ("100", "1.2", "1.64"),
                      ("1", "4", "1.2816")]:
        powers = [test_power(t, e, smr, z) for t in tests]
        print(f"test_power,{e},{smr},{z}," + ",".join(g(p) for p in powers))
    print("# deficit_power,E,SMR,zalpha,power_exact")
    for e, smr, z in [("5", "0.5", "1.64"), ("20", "0.5", "1.64"), ("60", "0.7", "1.96"),
                      ("2", "0.3", "1.64")]:
        print(f"deficit_power,{e},{smr},{z},{g(deficit_power(e, smr, z))}")
    print("# deficit_plan,SMR,power,zalpha,E_exact")
    for smr, power, z in [("0.5", "0.8", "1.64"), ("0.7", "0.8", "1.64"), ("0.3", "0.9", "1.96"),
                          ("0.1", "0.5", "1.64")]:
        print(f"deficit_plan,{smr},{power},{z},{g(deficit_expected_needed(smr, power, z))}")


if __name__ == "__main__":
    main()
