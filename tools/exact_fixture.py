#!/usr/bin/env python3
"""Independent reference values for the command line's exact statistics and planning.

Computes, with mpmath at 40 significant digits, the Garwood confidence limits of a Poisson
mean, the Poisson tails and point probabilities, the power of the exact one-sided Poisson
test, and the planning answers (expected deaths needed, smallest detectable SMR) by the
square-root formula and by the exact test, and writes them to tests/analysis/exact_fixture.csv.
The tails of counts from 1e5 to 1e10, beyond the reach of mpmath's incomplete gamma series, are
summed term by term instead. Run once when the cases change (a few minutes):

    python3 tools/exact_fixture.py > tests/analysis/exact_fixture.csv

The tests read the stored file; they do not need mpmath.
"""
from fractions import Fraction

import mpmath as mp

mp.mp.dps = 40


def upper_tail(c, mu):  # P(X >= c) for X Poisson(mu)
    return mp.mpf(1) if c == 0 else mp.gammainc(c, 0, mu, regularized=True)


def lower_tail(o, mu):  # P(X <= o)
    return mp.gammainc(o + 1, mu, mp.inf, regularized=True)


def point(o, mu):
    return mp.exp(-mu + o * mp.log(mu) - mp.loggamma(o + 1))


def large_count_tails(o, mu_text):
    """P(X >= o), P(X <= o) and P(X = o) for counts up to 1e10: P(X = o) from the log-gamma
    function at 60 digits (its logarithm cancels about 12), and the smaller tail as the sum of
    its terms from o outwards, t(k + 1) = t(k) mu / (k + 1) upwards or t(k - 1) = t(k) k / mu
    downwards, in integers scaled by 2^240 with mu an exact fraction, until the terms vanish:
    about 14 standard deviations of terms, each truncated by less than 2^-240 of P(X = o)."""
    mu = Fraction(mu_text)
    scale = 1 << 240
    term = total = scale
    k = o
    with mp.workdps(60):
        m = mp.mpf(mu.numerator) / mu.denominator
        p = point(mp.mpf(o), m)
        if o >= mu:
            while term > 0:
                k += 1
                term = term * mu.numerator // (k * mu.denominator)
                total += term
            upper = p * mp.mpf(total) / scale
            return upper, 1 - upper + p, p
        while term > 0 and k > 0:
            term = term * k * mu.denominator // mu.numerator
            k -= 1
            total += term
        lower = p * mp.mpf(total) / scale
        return 1 - lower + p, lower, p


def solve(f, lo, hi):
    """Root of an increasing or decreasing f on [lo, hi] by bisection to 40 digits."""
    flo = f(lo)
    for _ in range(200):
        mid = (lo + hi) / 2
        fm = f(mid)
        if (fm > 0) == (flo > 0):
            lo, flo = mid, fm
        else:
            hi = mid
    return (lo + hi) / 2


def garwood(o, level):
    half = (1 - mp.mpf(level)) / 2
    spread = 10 * mp.sqrt(o) + 20  # both limits lie well within o -+ spread
    lo, hi = max(mp.mpf(0), o - spread), o + spread
    lower = mp.mpf(0) if o == 0 else solve(lambda m: upper_tail(o, m) - half, lo, hi)
    upper = solve(lambda m: lower_tail(o, m) - half, lo, hi)
    return lower, upper


def critical_count(e, zalpha):
    alpha = mp.erfc(mp.mpf(zalpha) / mp.sqrt(2)) / 2
    c = 1
    while upper_tail(c, e) > alpha:
        c += 1
    return c


def alpha_of(zalpha):
    return mp.erfc(mp.mpf(zalpha) / mp.sqrt(2)) / 2


def z_of(power):  # the standard normal quantile
    return mp.sqrt(2) * mp.erfinv(2 * mp.mpf(power) - 1)


def exact_power(e, smr, zalpha):
    return upper_tail(critical_count(e, zalpha), e * mp.mpf(smr))


def mean_with_upper_tail(c, p, hi):
    return solve(lambda m: upper_tail(c, m) - p, mp.mpf(0), hi)


def expected_needed_exact(smr, power, zalpha):
    """The smallest E whose exact test reaches the power: c by c, the stretch of E with that
    critical count ends where P(X >= c | E) = alpha; the power rises along it."""
    alpha, smr, power = alpha_of(zalpha), mp.mpf(smr), mp.mpf(power)
    c = 1
    while True:
        hi = 3 * c + 50
        end = mean_with_upper_tail(c, alpha, hi)
        if upper_tail(c, end * smr) >= power:
            return mean_with_upper_tail(c, power, hi * smr) / smr
        c += 1


def check_smallest(e_exact, smr, power, zalpha):
    """No E on a fine grid below the answer reaches the power; the answer does."""
    assert exact_power(e_exact * (1 + mp.mpf(10) ** -12), smr, zalpha) >= mp.mpf(power)
    steps = 400
    for i in range(1, steps):
        e = e_exact * i / steps
        assert exact_power(e, smr, zalpha) < mp.mpf(power), (smr, power, e)


def g(x):
    return mp.nstr(x, 20, min_fixed=-mp.inf, max_fixed=mp.inf) if x != 0 else "0"


def main():
    print("# Reference values computed by tools/exact_fixture.py with mpmath at 40 digits.")
    print("# limits,O,level,lower_mean,upper_mean")
    for level in ("0.95", "0.9", "0.99"):
        for o in list(range(0, 11)) + [30, 31, 100, 1000, 100000]:
            lower, upper = garwood(o, level)
            print(f"limits,{o},{level},{g(lower)},{g(upper)}")
    print("# tails,O,mu,P(X>=O),P(X<=O),P(X=O)")
    for o, mu in [(0, "0.5"), (0, "30"), (1, "0.01"), (3, "1.2"), (10, "5"), (3, "5"),
                  (30, "15.2"), (45, "50.1"), (100, "60"), (0, "26"), (50, "100"),
                  (1000, "1000"), (1200, "1000"), (100000, "99000")]:
        m = mp.mpf(mu)
        print(f"tails,{o},{mu},{g(upper_tail(o, m))},{g(lower_tail(o, m))},{g(point(o, m))}")
    print("# large_tails,O,mu,P(X>=O),P(X<=O),P(X=O), summed term by term")
    for o, mu in [(100000, "99000.25"), (10**6, "1003000"), (10**6, "1008500"), (10**6, "991000"),
                  (10**8, "100050000"), (10**9, "999740000"),
                  (123456789, "123400000"), (10**9, "1000000000"), (10**9, "999000000"),
                  (10**9, "1001000000"), (10**9, "999900000"), (10**9, "999700000.5"),
                  (10**10, "9999000000"), (10**10, "10000000000"), (10**10, "10001000000"),
                  (10**10, "9996700000"), (10**10, "10003000000"), (10**10, "10000100000"),
                  (10**10, "9999999999.5")]:
        tails = large_count_tails(o, mu)
        print(f"large_tails,{o},{mu}," + ",".join(mp.nstr(t, 20) for t in tails))
    print("# power,E,SMR,zalpha,critical_count,power_exact")
    for e, smr, z in [("0.1", "2", "1.64"), ("1", "2", "1.64"), ("5", "2", "1.64"),
                      ("15.2", "2", "1.64"), ("20", "1.5", "1.64"), ("50.1", "1.25", "1.96"),
                      ("100", "1.2", "2.326"), ("1000", "1.1", "1.64"), ("3", "3", "0.5")]:
        em = mp.mpf(e)
        c = critical_count(em, z)
        print(f"power,{e},{smr},{z},{c},{g(upper_tail(c, em * mp.mpf(smr)))}")
    print("# plan_e,SMR,power,zalpha,E_sqrt,E_exact")
    for smr, power, z in [("1.5", "0.8", "1.64"), ("2", "0.8", "1.64"), ("1.25", "0.9", "1.96"),
                          ("3", "0.5", "1.64"), ("1.1", "0.8", "1.64"), ("4", "0.95", "2.326")]:
        e_sqrt = ((mp.mpf(z) + z_of(power)) / (2 * (mp.sqrt(mp.mpf(smr)) - 1))) ** 2
        e_exact = expected_needed_exact(smr, power, z)
        if e_exact < 100:
            check_smallest(e_exact, smr, power, z)
        print(f"plan_e,{smr},{power},{z},{g(e_sqrt)},{g(e_exact)}")
    print("# plan_smr,E,power,zalpha,SMR_sqrt,SMR_exact")
    for e, power, z in [("20", "0.8", "1.64"), ("5", "0.8", "1.64"), ("100", "0.9", "1.96"),
                        ("1", "0.5", "1.64"), ("0.2", "0.8", "1.64")]:
        em = mp.mpf(e)
        smr_sqrt = (1 + (mp.mpf(z) + z_of(power)) / (2 * mp.sqrt(em))) ** 2
        c = critical_count(em, z)
        smr_exact = mean_with_upper_tail(c, mp.mpf(power), 3 * c + 50) / em
        print(f"plan_smr,{e},{power},{z},{g(smr_sqrt)},{g(smr_exact)}")


if __name__ == "__main__":
    main()
