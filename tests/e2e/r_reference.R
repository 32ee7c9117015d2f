# Figures of R for the records of a table (columns O and E), one CSV row each: epiR's mid-P and
# Byar limits of the SMR (epi.smr) and the two-sided p-value of poisson.test (minimum
# likelihood). epi.smr gives mid-P limits for O from 1 to 5 only: NA for the others. Run by tests/e2e/method_choice_test.cpp:
#     Rscript r_reference.R records.csv > r.csv
suppressPackageStartupMessages(library(epiR))
records <- read.csv(commandArgs(trailingOnly = TRUE)[1])
limits <- function(o, e, method) {
  r <- epi.smr(obs = o, exp = e, method = method, conf.level = 0.95)
  c(r$lower, r$upper)
}
rows <- t(mapply(function(o, e) {
  mid_p <- if (o >= 1 && o <= 5) limits(o, e, "mid.p") else c(NA, NA)
  c(o, e, mid_p, limits(o, e, "byar"), poisson.test(o, e)$p.value)
}, records$O, records$E))
colnames(rows) <- c("O", "E", "mid_p_lower", "mid_p_upper", "byar_lower", "byar_upper", "minlike")
write.csv(rows, stdout(), row.names = FALSE)
