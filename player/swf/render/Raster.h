#pragma once
// Anti-aliased coverage of polygons under the non-zero or the even-odd winding rule.
//
// Every edge adds, into a dense buffer over the outline's box, the signed area it leaves
// to its right in each pixel it crosses; a running sum along a row then gives each
// pixel's coverage. A bit per 16-pixel block records where edges left something, so a
// row costs its edge blocks plus one run per stretch between them, and nothing is
// sorted. Tall outlines are done in bands of rows so the buffer stays in cache.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumadex::swf {

struct RasterSpan {
  int x = 0;
  int len = 0;
  const uint8_t* covers = nullptr;  // a coverage (0..255) per pixel, or null for a run:
  uint8_t cover = 0;                // then every pixel has this one
};

class Raster {
 public:
  // The pixels that may be drawn, inclusive. An empty box (x2 < x1) draws nothing.
  void SetClip(int x1, int y1, int x2, int y2);
  // Forgets the outline; the clip stays.
  void Reset();
  // The rule the next outlines are filled by: non-zero (the default) or even-odd, where
  // what two contours cover is a hole. Stays until changed.
  void SetEvenOdd(bool on) { evenOdd_ = on; }
  bool EvenOdd() const { return evenOdd_; }
  // Device pixels. Contours close by themselves; coordinates beyond a few million pixels
  // (or not numbers) are pinned far outside every buffer.
  void MoveTo(double x, double y);
  void LineTo(double x, double y) {
    if (starts_.empty()) {
      MoveTo(x, y);
      return;
    }
    x = Pin(x);
    y = Pin(y);
    minX_ = x < minX_ ? x : minX_;
    maxX_ = x > maxX_ ? x : maxX_;
    minY_ = y < minY_ ? y : minY_;
    maxY_ = y > maxY_ ? y : maxY_;
    pts_.push_back({x, y});
  }
  // Contours already made (`points` x, y pairs, each contour from its start on), moved
  // by (dx, dy); [x0, x1] x [y0, y1] bounds the points before the move.
  void AddContours(const double* xy, size_t points, const uint32_t* starts, size_t contours, double dx, double dy,
                   double x0, double y0, double x1, double y1);
  bool Empty() const { return pts_.size() < 3; }
  // The outline's extent so far (meaningless when Empty).
  double MinX() const { return minX_; }
  double MinY() const { return minY_; }
  double MaxX() const { return maxX_; }
  double MaxY() const { return maxY_; }

  // Rasterises the outline, then NextRow hands out the rows that have coverage, top to
  // bottom, each as spans from left to right inside the clip. The spans stay valid until
  // the next call. The outline is forgotten after the last row.
  void Begin();
  bool NextRow(int& y, const RasterSpan*& spans, size_t& count);

 private:
  static double Pin(double v) {
    constexpr double kLimit = 4e6;
    return v > -kLimit ? (v < kLimit ? v : kLimit) : -kLimit;
  }
  struct Point {
    double x, y;
  };
  struct Line {
    float x0, y0, x1, y1;
  };
  void AddClipped(double x0, double y0, double x1, double y1);
  void Piece(float x0, float y0, float x1, float y1);
  void FillBand();
  void Deposit(float x0, float y0, float x1, float y1);
  bool SweepRow(int row);

  int cx1_ = 0, cy1_ = 0, cx2_ = -1, cy2_ = -1;
  std::vector<Point> pts_;      // all contours, device pixels
  std::vector<uint32_t> starts_;  // where each contour begins in pts_
  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;

  // The sweep: the box [x0_, x0_ + w_) x [y0_, y0_ + h_) in device pixels.
  int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
  std::vector<Line> lines_;     // clipped into the box, box coordinates
  size_t nextLine_ = 0;         // the first of lines_ (by top) no band has taken yet
  std::vector<uint32_t> activeLines_;  // those reaching into the current band
  int bandTop_ = 0, bandRows_ = 0, row_ = 0;  // the band in the buffer and the next row
  size_t stride_ = 0, words_ = 0;
  std::vector<float> acc_;      // bandRows_ x stride_, all zero between sweeps
  std::vector<uint64_t> bits_;  // bandRows_ x words_, a bit per 16 pixels
  std::vector<uint8_t> covers_;
  std::vector<RasterSpan> spans_;
  bool active_ = false;
  bool evenOdd_ = false;
  bool direct_ = false;         // edges go straight into the buffer (one band)
};

}  // namespace lumadex::swf
