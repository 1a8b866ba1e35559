#pragma once
// Draws a Runtime's display list into a 32-bit BGRA frame buffer with the engine's own
// coverage rasteriser (Raster.h). Keeps caches of what shapes become at a given scale
// (flattened outlines), gradient ramps, decoded bitmaps, and the coverage of whatever
// stands still from one frame to the next, so a frame costs what changes in it.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "player/swf/render/Bitmap.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

struct FlatShape;
struct Target;

class Renderer {
 public:
  explicit Renderer(std::shared_ptr<const Movie> movie);
  ~Renderer();

  // The whole frame: background, then the display list under the ShowAll transform.
  void Render(Runtime& rt, uint8_t* bgra, int width, int height, int stride);
  // Only the background colour (a refused or empty movie).
  static void Clear(uint8_t* bgra, int width, int height, int stride, Rgba color);

  // Stage twips to buffer pixels: whole stage visible, aspect kept, centred.
  static Matrix ShowAll(const Rect& stage, int width, int height);

  // A frame whose display list did not change since the last one is copied from the last
  // picture instead of drawn again (a stopped movie costs a copy, from its second still
  // frame on: moving pictures are not copied aside). Off: always redraw.
  void SetReuseFrames(bool on) { reuse_ = on; }

 private:
  struct Ctx;
  void DrawList(Ctx& c, const Instance& clip, const Matrix& m, const CxForm& cx);
  void DrawInstance(Ctx& c, const Instance& i, const Matrix& m, const CxForm& cx);
  void DrawShape(Ctx& c, const Shape& s, const Matrix& m, const CxForm& cx);
  // Text (TextDraw.cpp): static text, text fields, and the primitives they draw with.
  void DrawText(Ctx& c, const TextDef& t, const Matrix& m, const CxForm& cx);
  void DrawEditText(Ctx& c, const Instance& i, const Matrix& m, const CxForm& cx);
  void DrawGlyph(Ctx& c, const Shape& glyph, const Matrix& m, Rgba color, const CxForm& cx);
  void FillPolygon(Ctx& c, const double* xy, int points, const Matrix& m, Rgba color, const CxForm& cx);
  // Video objects (VideoDraw.cpp), and the image rectangle they paint: `m` maps image
  // pixels to buffer pixels.
  void DrawVideo(Ctx& c, const Instance& i, const Matrix& m, const CxForm& cx);
  void PaintImage(Ctx& c, const Image& img, const Matrix& m, bool smooth, const CxForm& cx);
  // The clip box in buffer pixels (inclusive); Narrow intersects it with a box.
  void GetClip(const Ctx& c, int box[4]) const;
  static bool Masking(const Ctx& c);  // drawing a clip layer's coverage, not pixels
  void SetClip(Ctx& c, const int box[4]);
  // System glyphs come and go with the glyph cache: the ones drawn are kept alive while
  // their flattened outlines are cached, so that no other shape ever takes their address.
  void PinGlyph(const Shape* s, std::shared_ptr<const void> keep);
  void UnpinGlyphs();
  const FlatShape& Flatten(const Shape& s, double scale);
  // Replays the coverage of a shape's style drawn at the same place in the frame before,
  // or arranges for this drawing to be recorded; EndCoverage after painting.
  void UseCoverage(Ctx& c, const Shape& s, int style, const Matrix& m);
  void EndCoverage(Ctx& c);
  void ForgetCoverage(const Shape* s);
  const Shape& MorphAt(const MorphDef& m, uint16_t ratio);
  std::shared_ptr<Image> BitmapFor(uint16_t id);
  void Trim();
  uint64_t Signature(const Runtime& rt, int width, int height) const;
  void RenderFrame(Runtime& rt, uint8_t* bgra, int width, int height, int stride);

  std::shared_ptr<const Movie> movie_;
  uint64_t frame_ = 0;
  struct FlatEntry;
  std::unordered_map<const Shape*, std::vector<std::unique_ptr<FlatEntry>>> flat_;
  struct MorphEntry;
  std::unordered_map<uint64_t, std::unique_ptr<MorphEntry>> morphs_;
  std::unordered_map<uint16_t, std::shared_ptr<Image>> bitmaps_;
  std::vector<std::vector<uint8_t>> maskPool_;
  // The rasteriser and span buffers live across frames, so drawing allocates nothing.
  std::unique_ptr<Ctx> ctx_;
  struct Ramp;
  std::unordered_map<const FillStyle*, std::unique_ptr<Ramp>> ramps_;
  uint64_t rampSerial_ = 0;
  bool reuse_ = true;
  uint64_t lastSignature_ = 0;     // of the last frame drawn
  int lastW_ = 0, lastH_ = 0;
  bool kept_ = false;              // lastFrame_ holds that frame
  std::vector<uint8_t> lastFrame_;
  // Bitmap fills that stay put are resampled once into device pixels and then copied.
  struct SpanCache;
  std::unordered_map<const FillStyle*, std::unique_ptr<SpanCache>> spanCache_;
  struct CoverCache;
  std::unique_ptr<CoverCache> cover_;
  struct Pin {
    std::shared_ptr<const void> keep;
    uint64_t lastUse = 0;
  };
  std::unordered_map<const Shape*, Pin> pinned_;
};

}  // namespace lumadex::swf
