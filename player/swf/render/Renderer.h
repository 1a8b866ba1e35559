#pragma once
// Draws a Runtime's display list into a 32-bit BGRA frame buffer with the engine's own
// coverage rasteriser (Raster.h). Keeps caches of what shapes become at a given scale
// (flattened outlines), gradient ramps, decoded bitmaps, and the coverage of whatever
// stands still from one frame to the next, so a frame costs what changes in it.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "player/swf/render/Bitmap.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

struct Compositor;
struct CoverCache;
class FillPainter;
class FlatCache;
class LayerCache;
class StrokeCache;
struct FilterScratch;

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
  // A mask's coverage: BeginMask takes an all-zero buffer from the pool and points the
  // drawing at it; ActivateMask then cuts what is drawn next by it, until EndMask gives
  // the buffer back.
  struct MaskLayer {
    std::vector<uint8_t> buf;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // what the mask marked
    int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0; // the clip box before it
  };
  void BeginMask(Compositor& c, MaskLayer& a);
  void ActivateMask(Compositor& c, MaskLayer& a);
  void EndMask(Compositor& c, MaskLayer& a);
  void DrawList(Compositor& c, const Instance& clip, const Matrix& m, const CxForm& cx);
  void DrawInstance(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx);
  // What the object itself draws, under its full matrix and colour transform.
  void DrawContent(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx);
  void DrawOwnContent(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx);
  // RenderLayer.cpp: an object with filters, a blend mode, bitmap caching or an opaque
  // background, drawn on a layer of its own and composited.
  void DrawLayered(Compositor& c, const Instance& i, const Matrix& parent, const CxForm& pcx);
  void DrawShape(Compositor& c, const Shape& s, const Matrix& m, const CxForm& cx);
  // RenderBitmap.cpp: a bitmap a script attached, and the rectangle of twips (from the
  // object's origin, under `m`) that an image is stretched over.
  void DrawBitmapData(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx);
  void PaintImageBox(Compositor& c, const Image& img, double boxW, double boxH, const Matrix& m, bool smooth,
                     const CxForm& cx);
  // VideoDraw.cpp: a video object's picture on show.
  void DrawVideo(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx);
  // Text (TextDraw.cpp): static text, text fields, and the primitives they draw with.
  void DrawText(Compositor& c, const TextDef& t, const Matrix& m, const CxForm& cx);
  void DrawEditText(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx);
  void DrawGlyph(Compositor& c, const Shape& glyph, const Matrix& m, Rgba color, const CxForm& cx);
  void FillPolygon(Compositor& c, const double* xy, int points, const Matrix& m, Rgba color, const CxForm& cx);
  // System glyphs come and go with the glyph cache: the ones drawn are kept alive while
  // their flattened outlines are cached, so that no other shape ever takes their address.
  void PinGlyph(const Shape* s, std::shared_ptr<const void> keep);
  void UnpinGlyphs();
  // Replays the coverage of a shape's style drawn at the same place in the frame before,
  // or arranges for this drawing to be recorded; EndCoverage after painting.
  void UseCoverage(Compositor& c, const Shape& s, int style, const Matrix& m);
  void EndCoverage(Compositor& c);
  const Shape& MorphAt(const MorphDef& m, uint16_t ratio);
  // The picture of what scripts drew into `i`, kept while caches may refer to it.
  const Shape& DrawingPicture(const Instance& i);
  std::shared_ptr<Image> BitmapFor(uint16_t id);
  void Trim();
  uint64_t Signature(const Runtime& rt, int width, int height) const;
  bool OpaqueUnderlay(const Runtime& rt, const Matrix& view, int& x0, int& y0, int& x1, int& y1);
  void RenderFrame(Runtime& rt, uint8_t* bgra, int width, int height, int stride);

  std::shared_ptr<const Movie> movie_;
  uint64_t frame_ = 0;
  std::unique_ptr<FlatCache> flat_;
  struct MorphEntry;
  std::unordered_map<uint64_t, std::unique_ptr<MorphEntry>> morphs_;
  struct DrawingEntry {
    std::shared_ptr<const Shape> shape;
    uint64_t lastUse = 0;
  };
  std::unordered_map<uint64_t, DrawingEntry> drawings_;   // by instance serial
  // Decoded bitmaps by movie (the main one or one loaded into a clip) and character id.
  std::map<std::pair<const Movie*, uint16_t>, std::shared_ptr<Image>> bitmaps_;
  // The movie whose characters the object being drawn refers to.
  const Movie* drawMovie_ = nullptr;
  std::vector<std::vector<uint8_t>> maskPool_;
  // The rasteriser and span buffers live across frames, so drawing allocates nothing.
  std::unique_ptr<Compositor> ctx_;
  std::unique_ptr<FillPainter> painter_;
  bool reuse_ = true;
  uint64_t lastSignature_ = 0;     // of the last frame drawn
  int lastW_ = 0, lastH_ = 0;
  bool kept_ = false;              // lastFrame_ holds that frame
  std::vector<uint8_t> lastFrame_;
  std::unique_ptr<CoverCache> cover_;
  std::unique_ptr<LayerCache> layers_;
  std::unique_ptr<StrokeCache> strokes_;  // outlines of the strokes drawn lately
  std::unique_ptr<FilterScratch> filterScratch_;
  std::vector<std::vector<uint32_t>> layerPool_;  // layers not kept, by nesting
  int layerDepth_ = 0;
  struct Pin {
    std::shared_ptr<const void> keep;
    uint64_t lastUse = 0;
  };
  std::unordered_map<const Shape*, Pin> pinned_;
};

}  // namespace lumadex::swf
