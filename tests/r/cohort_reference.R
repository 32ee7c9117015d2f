# The person-years, deaths and expected deaths of a generated cohort, by smrpower --cohort and by
# Epi's Lexis machinery (Lexis, splitLexis, timeBand), compared stratum by stratum and cause by
# cause.
#
#   Rscript cohort_reference.R SMRPOWER FOLDER
#
# Writes the roster and rates into FOLDER, runs SMRPOWER on them, computes the same figures with
# Epi and requires agreement within 1e-9 relative on person-years and E, exactly on O, and on
# what was left out (the summary's 6 digits). Exits with status 77 and a line saying so when a
# package is missing, 0 when everything agrees, 1 with the differences otherwise.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 2) {
  cat("usage: Rscript cohort_reference.R SMRPOWER FOLDER\n")
  quit(status = 2)
}
smrpower <- args[1]
folder <- args[2]
if (!requireNamespace("Epi", quietly = TRUE)) {
  cat("skipped: the R package Epi is not installed (r-cran-epi)\n")
  quit(status = 77)
}
suppressPackageStartupMessages(library(Epi))
tolerance <- 1e-9

# The cohort: 3000 persons born 1900-1965, entering 1950-1995 (many after their cohort's start,
# some before the rates' first period or age), followed 1 day to 40 years; about a third die of
# one of four causes. One date in five is written as decimal years, the others ISO.
set.seed(20261213)
n <- 3000
sexes <- c("M", "F")
causes <- c("Lung cancer", "Heart", "Stomach, cancer", "Accidents")
sex <- sample(sexes, n, replace = TRUE)
birth <- as.Date("1900-01-01") + sample(0:(65 * 365), n, replace = TRUE)
entry <- pmax(birth + sample(0:(30 * 365), n, replace = TRUE),
              as.Date("1950-01-01") + sample(0:(45 * 365), n, replace = TRUE))
exit <- entry + sample(1:(40 * 365), n, replace = TRUE)
died <- runif(n) < 0.35
cause <- ifelse(died, sample(causes, n, replace = TRUE), "")

# Rates from age 20 and from 1960, in bands of 5 years (the last open), per 100000, and a cause
# "All causes" that every death counts for.
ages <- seq(20, 85, by = 5)
years <- seq(1960, 2010, by = 5)
rates <- expand.grid(sex = sexes, age = ages, year = years, cause = c(causes, "All causes"),
                     stringsAsFactors = FALSE)
rates$rate <- signif(runif(nrow(rates), 1, 800), 6)

as_text <- function(date, decimal) {
  ifelse(decimal, sprintf("%.17g", cal.yr(date)), format(date))
}
decimal <- seq_len(n) %% 5 == 0
roster <- data.frame(id = seq_len(n), sex = sex, birth = as_text(birth, decimal),
                     entry = as_text(entry, decimal), exit = as_text(exit, decimal),
                     cause = cause)
roster_file <- file.path(folder, "roster.csv")
rates_file <- file.path(folder, "rates.csv")
write.csv(roster, roster_file, row.names = FALSE)
write.csv(rates, rates_file, row.names = FALSE)

# smrpower's figures.
strata_file <- file.path(folder, "strata.csv")
table_file <- file.path(folder, "smr.csv")
messages_file <- file.path(folder, "messages.txt")
status <- system2(smrpower, c("--cohort", roster_file, "--rates", rates_file,
                              "--rate-per", "100000", "--strata", strata_file,
                              "--output", table_file, "--digits", "17"),
                  stdout = FALSE, stderr = messages_file)
messages <- readLines(messages_file)
if (status != 0) {
  cat("smrpower failed with status", status, "\n", messages, sep = "\n")
  quit(status = 1)
}
ours <- read.csv(strata_file, colClasses = c(sex = "character", cause = "character"))
our_table <- read.csv(table_file, colClasses = c(cause = "character"), check.names = FALSE)

# Epi's: the follow-up split at every age and period bound; before the first of either it lies
# in no band (timeBand gives -Inf) and is left out.
state <- factor(ifelse(died, cause, "alive"), levels = c("alive", causes))
cohort <- Lexis(entry = list(per = cal.yr(entry), age = cal.yr(entry) - cal.yr(birth)),
                exit = list(per = cal.yr(exit)),
                entry.status = factor(rep("alive", n), levels = levels(state)),
                exit.status = state, data = data.frame(sex = sex))
split <- splitLexis(cohort, breaks = c(ages, Inf), time.scale = "age")
split <- splitLexis(split, breaks = c(years, Inf), time.scale = "per")
split$age_band <- timeBand(split, "age", "left")
split$year_band <- timeBand(split, "per", "left")
death <- as.character(split$lex.Xst)
death[split$lex.Xst == split$lex.Cst] <- ""
inside <- is.finite(split$age_band) & is.finite(split$year_band)
left_out_years <- sum(split$lex.dur[!inside])
left_out_deaths <- sum(death[!inside] != "")
pieces <- split[inside, ]
death <- death[inside]

rate_key <- function(sex, age, year, cause) paste(sex, age, year, cause, sep = "|")
rate_of <- setNames(rates$rate / 1e5, rate_key(rates$sex, rates$age, rates$year, rates$cause))
reference <- do.call(rbind, lapply(c(causes, "All causes"), function(c) {
  counted <- if (c == "All causes") death != "" else death == c
  rate <- rate_of[rate_key(pieces$sex, pieces$age_band, pieces$year_band, c)]
  per_piece <- data.frame(sex = pieces$sex, age = pieces$age_band, year = pieces$year_band,
                          cause = c, person_years = pieces$lex.dur, O = as.numeric(counted),
                          E = pieces$lex.dur * rate)
  aggregate(cbind(person_years, O, E) ~ sex + age + year + cause, data = per_piece, FUN = sum)
}))

failures <- character()
fail <- function(...) failures <<- c(failures, paste0(...))
relative <- function(a, b) ifelse(a == b, 0, abs(a - b) / pmax(abs(a), abs(b)))
compare <- function(what, key, ours, theirs) {
  both <- merge(ours, theirs, by = key, all = TRUE, suffixes = c(".ours", ".epi"))
  for (column in c("person_years", "O", "E")) {
    a <- both[[paste0(column, ".ours")]]
    b <- both[[paste0(column, ".epi")]]
    bad <- is.na(a) | is.na(b) | relative(a, b) > (if (column == "O") 0 else tolerance)
    for (i in which(bad)) {
      fail(what, " ", paste(both[i, key], collapse = " "), ": ", column, " ",
           format(a[i], digits = 17), " here, ", format(b[i], digits = 17), " by Epi")
    }
  }
  nrow(both)
}

strata_count <- compare("stratum", c("sex", "age", "year", "cause"), ours, reference)
per_cause <- aggregate(cbind(person_years, O, E) ~ cause, data = reference, FUN = sum)
cause_count <- compare("cause", "cause", our_table[, c("cause", "person_years", "O", "E")],
                       per_cause)
if (!identical(our_table$cause, c(causes, "All causes"))) {
  fail("the causes' rows: ", paste(our_table$cause, collapse = ", "))
}

# The summary of what was left out, to its 6 digits.
summary <- regmatches(messages, regexec("left out: ([0-9.e+]+) person-years and ([0-9]+) deaths?",
                                        messages))
summary <- Filter(length, summary)
if (length(summary) != 1) {
  fail("no summary of what was left out: ", paste(messages, collapse = " / "))
} else {
  if (relative(as.numeric(summary[[1]][2]), left_out_years) > 1e-5) {
    fail("left out ", summary[[1]][2], " person-years here, ", left_out_years, " by Epi")
  }
  if (as.numeric(summary[[1]][3]) != left_out_deaths) {
    fail("left out ", summary[[1]][3], " deaths here, ", left_out_deaths, " by Epi")
  }
}

if (length(failures) > 0) {
  cat(head(failures, 40), sep = "\n")
  cat(length(failures), "differences\n")
  quit(status = 1)
}
cat("agree with Epi:", strata_count, "strata,", cause_count, "causes,",
    format(per_cause$person_years[1], digits = 8), "person-years,",
    sum(per_cause$O[per_cause$cause != "All causes"]), "deaths counted,",
    left_out_deaths, "left out\n")
