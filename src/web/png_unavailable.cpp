// The web page's stand-in for the PNG writer: the page draws its power curves as SVG, and a
// plan asked for a PNG is refused with a message, as any other option the page cannot serve.
#include "analysis/plot/png_plot.hpp"

#include <stdexcept>

namespace analysis {

std::string render_png(const LineChart &) {
  throw std::runtime_error("the web page draws the plot as SVG only: name the plot FILE.svg");
}

} // namespace analysis
