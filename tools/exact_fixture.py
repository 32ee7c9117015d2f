#!/usr/bin/env python3
"""Independent reference values for the command line's exact statistics.

Computes, with mpmath at 40 significant digits, the Garwood confidence limits of a Poisson
mean, the Poisson tails and point probabilities, and the power of the exact one-sided Poisson
test, and writes them to tests/cli/exact_fixture.csv. Run once when the cases change:

    python3 tools/exact_fixture.py > tests/cli/exact_fixture.csv

The tests read the stored file; they do not need mpmath.
"""
import mpmath as mp

mp.mp.dps = 40


def upper_tail(c, mu):  # P(X >= c) for X Poisson(mu)
    return mp.mpf(1) if c == 0 else mp.gammainc(c, 0, mu, regularized=True)


def lower_tail(o, mu):  # P(X <= o)
    return mp.gammainc(o + 1, mu, mp.inf, regularized=True)


def point(o, mu):
    return mp.exp(-mu + o * mp.log(mu) - mp.loggamma(o + 1))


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
    print("# power,E,SMR,zalpha,critical_count,power_exact")
    for e, smr, z in [("0.1", "2", "1.64"), ("1", "2", "1.64"), ("5", "2", "1.64"),
                      ("15.2", "2", "1.64"), ("20", "1.5", "1.64"), ("50.1", "1.25", "1.96"),
                      ("100", "1.2", "2.326"), ("1000", "1.1", "1.64"), ("3", "3", "0.5")]:
        em = mp.mpf(e)
        c = critical_count(em, z)
        print(f"power,{e},{smr},{z},{c},{g(upper_tail(c, em * mp.mpf(smr)))}")


if __name__ == "__main__":
    main()
