/*
 * Draws a LineChart with cairo on an RGB image surface, scaled from the 96-per-inch page to
 * png_dots_per_inch, and encodes it as PNG in memory. CairoPainter turns the chart's lines,
 * polylines and texts into cairo paths, setting colour, width and dashes afresh for each stroke.
 * After encoding, a pHYs chunk is spliced in just after the IHDR header, so that the file records
 * its resolution. render_png releases cairo's and fontconfig's global data only after drawn_png
 * has returned and its surface and context are gone.
 */
#include "analysis/plot/png_plot.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace analysis {
namespace {

constexpr double page_dots_per_inch = 96.0;
// Page units times scale give pixels: a png_dots_per_inch of 192 would give scale 2 and a 1520 x
// 960 image.
constexpr double scale = png_dots_per_inch / page_dots_per_inch;

struct Colour {
  double red;
  double green;
  double blue;
};

// "#rrggbb" to cairo's fractions.
Colour colour_of(const std::string &hex) {
  const auto part = [&hex](std::size_t at) {
    return static_cast<double>(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.0;
  };
  // Any colour string not 7 characters long draws black; "#999999" gives 0x99 / 255 = 0.6 for each
  // part.
  return hex.size() == 7 ? Colour{part(1), part(3), part(5)} : Colour{0.0, 0.0, 0.0};
}

std::vector<double> dash_lengths(const std::string &dashes) {
  std::vector<double> lengths;
  std::istringstream words(dashes);
  // Reading stops at the first word that is not a number; "3 3" gives {3, 3}, and an empty pattern
  // gives no lengths.
  for (double length = 0.0; words >> length;) {
    lengths.push_back(length);
  }
  return lengths;
}

class CairoPainter : public ChartPainter {
public:
  explicit CairoPainter(cairo_t *cairo) : cairo_(cairo) {}

  void line(Point from, Point to, const Stroke &stroke) override {
    cairo_move_to(cairo_, from.x, from.y);
    cairo_line_to(cairo_, to.x, to.y);
    stroke_path(stroke);
  }
  void polyline(const std::vector<Point> &points, const Stroke &stroke) override {
    if (points.empty()) {
      return;
    }
    cairo_move_to(cairo_, points.front().x, points.front().y);
    for (const Point &point : points) {
      cairo_line_to(cairo_, point.x, point.y);
    }
    // Round joins keep the sharp turns of saw-tooth curves from spiking; the miter join, cairo's
    // default, is put back for later lines.
    cairo_set_line_join(cairo_, CAIRO_LINE_JOIN_ROUND);
    stroke_path(stroke);
    cairo_set_line_join(cairo_, CAIRO_LINE_JOIN_MITER);
  }
  void text(Point at, const std::string &content, const TextStyle &style) override {
    // Save and restore keep this call's font, colour, translation and rotation from reaching later
    // drawing.
    cairo_save(cairo_);
    cairo_select_font_face(cairo_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo_, 13.0);
    cairo_text_extents_t extents{};
    cairo_text_extents(cairo_, content.c_str(), &extents);
    // The shift is measured before the move and turn, and is taken back along the text's own
    // direction, so a vertical label is centred along its length.
    const double shift = style.anchor == Anchor::middle ? extents.x_advance / 2.0
                         : style.anchor == Anchor::end  ? extents.x_advance
                                                        : 0.0;
    cairo_translate(cairo_, at.x, at.y);
    if (style.vertical) {
      cairo_rotate(cairo_, -std::numbers::pi / 2.0);
    }
    cairo_move_to(cairo_, -shift, 0.0);
    cairo_set_source_rgb(cairo_, 0.0, 0.0, 0.0);
    cairo_show_text(cairo_, content.c_str());
    cairo_restore(cairo_);
  }

private:
  void stroke_path(const Stroke &stroke) {
    const Colour colour = colour_of(stroke.colour);
    cairo_set_source_rgb(cairo_, colour.red, colour.green, colour.blue);
    cairo_set_line_width(cairo_, stroke.width);
    const std::vector<double> dashes = dash_lengths(stroke.dashes);
    // Dashes stay set in the context, so every stroke sets them; a count of 0 turns dashing off
    // for solid strokes.
    cairo_set_dash(cairo_, dashes.data(), static_cast<int>(dashes.size()), 0.0);
    cairo_stroke(cairo_);
  }

  cairo_t *cairo_;
};

// PNG stores its lengths and CRCs with the most significant byte first.
void append_big_endian(std::string &bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xffU));
  }
}

// A pHYs chunk: the pixels per metre on both axes (300 dpi is 11811), its unit the metre, and
// the chunk's CRC over its type and data.
std::string resolution_chunk(double dots_per_inch) {
  // At 96 dots per inch, 96 / 0.0254 = 3779.5, which rounds to 3780.
  const auto per_metre = static_cast<std::uint32_t>(std::lround(dots_per_inch / 0.0254));
  std::string chunk = "pHYs";
  append_big_endian(chunk, per_metre);
  append_big_endian(chunk, per_metre);
  chunk.push_back('\1');
  // The CRC covers the type and the data but not the length, which is put in front afterwards.
  const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                                    reinterpret_cast<const Bytef *>(chunk.data()),
                                                    static_cast<uInt>(chunk.size())));
  std::string framed;
  // Nine data bytes: two 4-byte counts and the unit byte.
  append_big_endian(framed, 9);
  framed += chunk;
  append_big_endian(framed, crc);
  return framed;
}

// The PNG signature (8 bytes) and the IHDR chunk (25) come first; the resolution follows them.
constexpr std::size_t end_of_header = 8 + 25;

cairo_status_t append_to_string(void *closure, const unsigned char *data, unsigned int length) {
  auto *bytes = static_cast<std::string *>(closure);
  // An exception must not cross cairo's C code, so a failed append becomes a status that makes the
  // write report failure.
  try {
    bytes->append(reinterpret_cast<const char *>(data), length);
  } catch (const std::bad_alloc &) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceRelease {
  void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t *cairo) const { cairo_destroy(cairo); }
};

// Draws the chart on a surface and encodes it, the surface and its context released on return.
std::string drawn_png(const LineChart &chart) {
  const int width = static_cast<int>(std::lround(chart_width * scale));
  const int height = static_cast<int>(std::lround(chart_height * scale));
  // The context is declared after the surface, so it is destroyed first.
  const std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  const std::unique_ptr<cairo_t, ContextRelease> cairo(cairo_create(surface.get()));
  // The white background is painted before scaling; with no alpha channel, the paint covers the
  // whole image.
  cairo_set_source_rgb(cairo.get(), 1.0, 1.0, 1.0);
  cairo_paint(cairo.get());
  cairo_scale(cairo.get(), scale, scale);
  CairoPainter painter(cairo.get());
  draw_chart(chart, painter);
  cairo_surface_flush(surface.get());
  std::string bytes;
  // Cairo keeps its first error in the context, so one status check covers all the drawing. Bytes
  // 12 to 15 must read IHDR (after the 8-byte signature and the chunk's length), which makes byte
  // 33 the end of the header.
  if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_write_to_png_stream(surface.get(), append_to_string, &bytes) !=
          CAIRO_STATUS_SUCCESS ||
      bytes.size() < end_of_header || std::string_view(bytes).substr(12, 4) != "IHDR") {
    throw std::runtime_error("cannot draw the PNG plot");
  }
  return bytes;
}

} // namespace

// A run draws one picture: cairo's font caches and fontconfig's configuration are released once
// it is drawn, so that nothing stays held (a leak checker sees none).
std::string render_png(const LineChart &chart) {
  std::string bytes = drawn_png(chart);
  // Both global releases run only once the surface and context are destroyed, since fonts in use
  // would still hold cached data.
  cairo_debug_reset_static_data();
  FcFini();
  // pHYs must precede the image data, so it goes right after IHDR.
  bytes.insert(end_of_header, resolution_chunk(png_dots_per_inch));
  return bytes;
}

} // namespace analysis
