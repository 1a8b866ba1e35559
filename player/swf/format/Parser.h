#pragma once
// The tag parser behind Movie::Parse. Internal to the format layer: each family of tags
// (control and timeline, shapes, fonts and text, bitmaps, ...) is parsed in a file of its
// own, all as members of this one class that fills a Movie.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/swf/format/TagCode.h"
#include "player/swf/model/Movie.h"
#include "player/swf/model/Video.h"

namespace lumadex::swf {

class Reader;

// Coordinates add up deltas from the file; corrupt data must not overflow them.
inline int32_t Step(int32_t a, int32_t d) {
  int64_t v = static_cast<int64_t>(a) + d;
  return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

class Parser {
 public:
  explicit Parser(Movie& m) : m_(m) {}

  // Counts a tag in the movie's tag statistics.
  void Note(uint16_t code);
  // Parses tags until End or the data's end, into `tl`. `level` 0 is the root.
  void ParseTimeline(const uint8_t* data, size_t size, Timeline& tl, int level);

  bool refuseStops_ = false;

 private:
  void Define(std::shared_ptr<Character> c, uint16_t id);
  void Tag(TagCode code, Reader& t, Timeline& tl, Frame& frame, int level);
  void Refuse(const std::string& why);

  // Timeline and control tags (Parser.cpp).
  void ParsePlace(Reader& t, bool v3, Frame& frame);
  void ParseButton(Reader& t, bool v2);
  // Sounds (ParseSound.cpp).
  void ParseDefineSound(Reader& t);
  void ParseStartSound(Reader& t, bool v2, Frame& frame);
  void ParseStreamHead(Reader& t, Timeline& tl);
  void ParseStreamBlock(Reader& t, Timeline& tl, Frame& frame);
  void ParseButtonSound(Reader& t);
  // Display effects (ParseEffects.cpp). A filter list that cannot be read to its end
  // keeps the filters before the fault and leaves the reader at the end.
  static bool ReadFilterList(Reader& r, std::vector<Filter>& out);
  void ParseScalingGrid(Reader& t);
  // Bitmaps (ParseBitmap.cpp).
  void ParseBitsJpeg(Reader& t, TagCode code);
  void ParseBitsLossless(Reader& t, TagCode code);
  // Shapes (ParseShape.cpp).
  void ParseMorph(Reader& t, int v);
  // Fonts and text (ParseFont.cpp).
  static void ParseGlyphs(Reader& t, size_t tableStart, const std::vector<uint32_t>& offsets,
                          size_t glyphsEnd, FontDef& f);
  void ParseFont1(Reader& t);
  void ParseFontInfo(Reader& t, bool v2);
  void ParseFont2(Reader& t, bool v3);
  void ParseFontAlignZones(Reader& t);
  void ParseCsmTextSettings(Reader& t);
  void ParseText(Reader& t, bool v2);
  void ParseEditText(Reader& t);
  // Video (ParseVideo.cpp).
  void ParseVideoStream(Reader& t);
  void ParseVideoFrame(Reader& t);

  Movie& m_;
  bool sawBackground_ = false;
  // Video streams defined so far, to which VideoFrame tags add frames.
  std::unordered_map<uint16_t, std::shared_ptr<VideoDef>> videos_;
};

}  // namespace lumadex::swf
