/*
 * Renders a LineChart as a standalone SVG document through a painter that appends one SVG element
 * to a growing string for each drawing call draw_chart makes. render_svg writes the XML
 * declaration, the svg root sized chart_width by chart_height with a matching viewBox, and a white
 * background rect. It then lets draw_chart drive the painter's line, polyline and text calls, and
 * closes the root last. Every number is written with two fixed decimals, and text content is
 * escaped before it is placed between tags.
 */
#include "analysis/plot/svg_plot.hpp"

#include <array>
#include <charconv>

namespace analysis {
namespace {

constexpr const char *font = "font-family=\"sans-serif\"";

// Fixed notation with two decimals, independent of the locale: 12.3456 becomes "12.35" and 5
// becomes "5.00", never an exponent form.
std::string coordinate(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, 2);
  return std::string(buffer.data(), result.ptr);
}

// Replaces the four characters that would end text or a double-quoted attribute early; every other
// byte, UTF-8 sequences included, passes unchanged.
std::string escaped(const std::string &text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out.push_back(c);
    }
  }
  return out;
}

// The dash pattern is copied as given and left out when empty, which draws a solid line; fill none
// keeps a polyline from being filled as a shape.
std::string stroke_attributes(const Stroke &stroke) {
  return "stroke=\"" + stroke.colour + "\" stroke-width=\"" + coordinate(stroke.width) +
         "\" fill=\"none\"" +
         (stroke.dashes.empty() ? "" : " stroke-dasharray=\"" + stroke.dashes + "\"");
}

// Anchor::start, and any value the switch does not name, falls through to "start".
const char *anchor_name(Anchor anchor) {
  switch (anchor) {
  case Anchor::middle:
    return "middle";
  case Anchor::end:
    return "end";
  case Anchor::start:
    break;
  }
  return "start";
}

class SvgPainter : public ChartPainter {
public:
  void line(Point from, Point to, const Stroke &stroke) override {
    svg_ += "<line x1=\"" + coordinate(from.x) + "\" y1=\"" + coordinate(from.y) + "\" x2=\"" +
            coordinate(to.x) + "\" y2=\"" + coordinate(to.y) + "\" " + stroke_attributes(stroke) +
            "/>\n";
  }
  // Points are joined as "x,y" pairs separated by single spaces, e.g. "10.00,20.00 30.00,40.00".
  void polyline(const std::vector<Point> &points, const Stroke &stroke) override {
    std::string listed;
    for (const Point &point : points) {
      listed += (listed.empty() ? "" : " ") + coordinate(point.x) + "," + coordinate(point.y);
    }
    svg_ += "<polyline points=\"" + listed + "\" " + stroke_attributes(stroke) +
            " stroke-linejoin=\"round\"/>\n";
  }
  // Vertical text is rotated -90 degrees about its own anchor point, so it reads bottom to top
  // while staying anchored at (x, y).
  void text(Point at, const std::string &content, const TextStyle &style) override {
    svg_ += "<text x=\"" + coordinate(at.x) + "\" y=\"" + coordinate(at.y) + "\" text-anchor=\"" +
            anchor_name(style.anchor) + "\" " + font + " font-size=\"13\"" +
            (style.bold ? " font-weight=\"bold\"" : "") +
            (style.vertical
                 ? " transform=\"rotate(-90 " + coordinate(at.x) + " " + coordinate(at.y) + ")\""
                 : "") +
            ">" + escaped(content) + "</text>\n";
  }
  // Returns the string itself, so render_svg can write the header before drawing and the closing
  // tag after.
  std::string &document() { return svg_; }

private:
  std::string svg_;
};

} // namespace

std::string render_svg(const LineChart &chart) {
  SvgPainter painter;
  painter.document() = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                       coordinate(chart_width) + "\" height=\"" + coordinate(chart_height) +
                       "\" viewBox=\"0 0 " + coordinate(chart_width) + " " +
                       coordinate(chart_height) + "\">\n" + "<rect x=\"0\" y=\"0\" width=\"" +
                       coordinate(chart_width) + "\" height=\"" + coordinate(chart_height) +
                       "\" fill=\"#ffffff\"/>\n";
  // Elements come after the background rect, so they are painted over it.
  draw_chart(chart, painter);
  painter.document() += "</svg>\n";
  return painter.document();
}

} // namespace analysis
