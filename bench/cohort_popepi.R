# The benchmark's roster through popEpi, for the time beside smrpower --cohort's: the follow-up
# split and aggregated by sex, 5-year age band and period (lexpand), then the expected deaths
# and SMRs of each cause (sir). Prints the seconds taken after reading the files.
#
#   Rscript cohort_popepi.R ROSTER RATES
args <- commandArgs(trailingOnly = TRUE)
for (package in c("popEpi", "data.table")) {
  if (!requireNamespace(package, quietly = TRUE)) {
    cat("skipped: the R package", package, "is not installed\n")
    quit(status = 77)
  }
}
suppressPackageStartupMessages({
  library(popEpi)
  library(data.table)
})
roster <- fread(args[1], colClasses = list(character = c("sex", "cause")))
rates <- fread(args[2])
causes <- sort(unique(rates$cause))
seconds <- system.time({
  roster[, `:=`(birth = as.IDate(birth), entry = as.IDate(entry), exit = as.IDate(exit))]
  roster[, status := factor(ifelse(cause == "", "alive", cause), levels = c("alive", causes))]
  split <- lexpand(roster, birth = birth, entry = entry, exit = exit, status = status,
                   breaks = list(per = seq(1950, 2040, 5), age = c(seq(0, 95, 5), Inf)),
                   aggre = list(sex, agegroup = age, period = per))
  reference <- rates[, .(sex, agegroup = age, period = year, cause, haz = rate / 1e5)]
  for (c in causes) {
    observed <- paste0("fromaliveto", c)
    sir(coh.data = split, coh.obs = observed, coh.pyrs = "pyrs",
        ref.data = reference[cause == c], ref.rate = "haz",
        adjust = c("sex", "agegroup", "period"))
  }
})[["elapsed"]]
cat(sprintf("%.2f\n", seconds))
