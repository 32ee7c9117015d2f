// smrpower: power of cohort studies by the square-root transformation, with exact Poisson
// confidence limits and p-values for the observed SMR. An option as the first argument starts
// the command line; anything else, the dialogue.
#include "app/program.hpp"

int main(int argc, char **argv) { return app::run_program(argc, argv); }
