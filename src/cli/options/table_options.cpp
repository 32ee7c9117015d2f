/*
 * Settles the table mode's settings from the parsed options and gives its section of --help.
 * settle_table refuses the options of other modes, then copies how to read the tables: columns,
 * decimal comma and separator. It gathers the DATA files from the values of --table and the words
 * after the options, settles the design shared with other modes, chooses the method and settles
 * pooling last. The checks on the classic method read settings.design, so they only hold after
 * settle_design has filled it. Each invalid choice goes to require with the message the user gets.
 */
#include "cli/options/table_options.hpp"

#include "cli/options/reading_options.hpp"

#include <algorithm>

namespace cli {

void settle_table(Settings &settings, const GivenOptions &given) {
  refuse_options_of_other_modes(given, table_mode);
  settings.reading.observed_column = given["--observed"].text;
  settings.reading.expected_column = given["--expected"].text; // in a table, the column of E
  settings.reading.decimal_comma = given.has("--decimal-comma");
  const std::string &delimiter = given["--delimiter"].text;
  // An empty --delimiter leaves settings.reading.separator as it was. Any other text must be a
  // name that separator_named recognizes; an empty optional from it means the name is refused.
  if (!delimiter.empty()) {
    settings.reading.separator = separator_named(delimiter);
    require(settings.reading.separator.has_value(),
            "--delimiter must be ',', ';', 'tab' or 'space', found \"" + delimiter + "\"");
  }
  // CLI11 gives a --table without values one empty value.
  settings.data = given.data;
  // Drops every empty string and then appends the words after the options. For example, data {""}
  // with after_options {"x.csv"} gives {"x.csv"}, so a bare --table adds nothing.
  std::erase(settings.data, std::string());
  settings.data.insert(settings.data.end(), given.after_options.begin(), given.after_options.end());
  // "-" counts as a file here. The run stops only when neither a --table value nor a trailing word
  // names one.
  require(!settings.data.empty(), "--table needs a DATA file, or - for standard input");
  // Fills settings.design, which the three classic checks below read. It must therefore come
  // before them.
  settle_design(settings, given, "--table");
  const OptionText &level_text = given["--level"];
  // Any text but "classic" selects the exact method, an empty or absent --method included.
  settings.method = given["--method"].text == "classic" ? Method::classic : Method::exact;
  // When --level is left out, this check passes whatever design.level holds. A given level passes
  // only when it equals 0.95 exactly.
  require(settings.method != Method::classic || !level_text.given || settings.design.level == 0.95,
          "--method classic gives 95% limits only");
  require(settings.method != Method::classic ||
              settings.design.limits == analysis::LimitMethod::exact,
          "--method classic gives the dialogue's limits only: leave out --ci");
  require(settings.method != Method::classic ||
              settings.design.two_sided == analysis::TwoSidedMethod::central,
          "--method classic gives no two-sided p-value: leave out --two-sided");
  settle_pooling(settings, given);
}

// The view refers to a string literal, which has static storage, so it stays valid for the whole
// run.
std::string_view table_help_section() {
  return R"(Batch tables:
  --table DATA...       read the records of each DATA file ("-" for standard
                        input): CSV, TSV, separated by semicolons (with
                        decimal commas) or blanks, an optional header naming
                        the columns O (or observed, obs, deaths, cases) and E
                        (or expected, exp); other columns are carried to the
                        output. Without a header the last two fields of a line
                        are O and E.
  --observed COL, --expected COL
                        the columns of O and E, by header name or number
  --delimiter ,|;|tab|space
                        the field separator (default: judged from the first
                        line)
  --decimal-comma       numbers are written with a decimal comma (12,5)
  --zalpha Z            critical value of the one-sided test (default 1.64)
  --alpha A             or its level, 0 < A < 0.5: zalpha = Phi^-1(1 - A)
  --sided 1|2           whether --alpha is one test's level or two tails'
                        (default 1; 2 gives zalpha = Phi^-1(1 - A/2))
  --smr SMR             theoretical SMR the study should detect (default 2)
  --test LIST           the one-sided tests whose power is shown, of sqrt, exact,
                        randomized, mid-p, z, z-cc, byar (default sqrt,exact):
                        power_exact_..., power_mid_p_..., power_ztest_...
  --level L             confidence level of the limits (default 0.95)
  --ci exact|mid-p|byar|wilson-score
                        how the limits are computed: exact: Garwood's
                        (default); mid-p: mid-P exact, with the one-sided
                        mid-P (p_mid_one_sided); byar: Byar's approximation;
                        wilson-score: the score limits; all but exact name
                        their columns (lower_95_mid_p)
  --two-sided central|minlike|blaker
                        how the two-sided p-value is formed: central: twice
                        the smaller tail, p_two_sided (default); minlike: the
                        counts no more probable than O, as R's poisson.test
                        (p_two_sided_minlike); blaker: Blaker's
                        (p_two_sided_blaker)
  --method exact|classic
                        exact: Garwood limits and exact Poisson tails (default);
                        classic: the dialogue's own figures, at full precision
Pooling and comparing (exact figures; the table's rows, or the cohort's):
  --pool-by COL[,COL]   pool the rows that share these columns: O and E summed,
                        every figure, and the heterogeneity across the rows
  --total               add a row pooled over all
  --trend COL           test for a trend over the categories of COL (one degree
                        of freedom, Breslow and Day)
  --scores numbers|order
                        the trend's scores: the column's numbers (default
                        numbers), or 1, 2, ... in order of appearance
  --compare COL         compare the SMRs of the two levels of COL: their ratio,
                        exact limits and two-sided p-value
Output columns: file (with several DATA), the carried columns, then O, E (as
given), SMR, lower_95, upper_95, p_one_sided, p_two_sided, p_mid_two_sided,
zpower_z1.64_smr2, power_z1.64_smr2, power_exact_z1.64_smr2: the limits named by
--level, the power's columns by zalpha and --smr. Pooled rows add strata,
chi2_heterogeneity, df_heterogeneity, p_heterogeneity, p_heterogeneity_exact (and
chi2_trend, p_trend, trend); --compare writes COL_1, COL_2, O_1, E_1, SMR_1, O_2,
E_2, SMR_2, SMR_ratio, lower_95, upper_95, p_two_sided_minlike.

)";
}

} // namespace cli
