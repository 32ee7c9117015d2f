// The PNG writer's stand-in in the builds without cairo (the web page, the Windows program):
// they draw the power curves as SVG, and a plot asked for as PNG is refused with a message.
#include "analysis/plot/png_plot.hpp"

#include <stdexcept>

namespace analysis {

std::string render_png(const LineChart &) {
  throw std::runtime_error("this build draws the plot as SVG only: name the plot FILE.svg");
}

} // namespace analysis
