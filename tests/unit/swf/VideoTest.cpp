// Video: the stream tags in the model, key frames by codec, decoding of the conformance
// movies' frames, decoding an embedded stream in any order, FLV files, AMF0 script data
// and NetStream's playback clock and events. Frames come from the conformance cases'
// movies and FLV file (tests/conformance/LICENSE.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/swf/Player.h"
#include "player/swf/model/Movie.h"
#include "player/swf/model/Video.h"
#include "player/swf/video/Amf0.h"
#include "player/swf/video/EmbeddedVideo.h"
#include "player/swf/video/Flv.h"
#include "player/swf/video/StreamPlayback.h"
#include "player/swf/video/VideoDecoder.h"
#include "player/swfwriter/SwfWriter.h"

namespace lumadex::swf {
namespace {

using namespace video;

std::vector<uint8_t> ReadCase(const std::string& rel) {
  std::ifstream f(std::string(LUMADEX_CONFORMANCE_CASES) + "/" + rel, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The video stream with the lowest id.
const VideoDef* FirstVideo(const Movie& m) {
  const VideoDef* first = nullptr;
  for (const auto& [id, c] : m.dictionary)
    if (c->kind == CharKind::kVideo && (!first || id < first->id)) first = static_cast<const VideoDef*>(c.get());
  return first;
}

std::vector<uint8_t> Le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

std::vector<uint8_t> StreamTag(uint16_t id, uint16_t frames, uint16_t w, uint16_t h, uint8_t flags, uint8_t codec) {
  std::vector<uint8_t> b;
  for (uint16_t v : {id, frames, w, h}) {
    auto p = Le16(v);
    b.insert(b.end(), p.begin(), p.end());
  }
  b.push_back(flags);
  b.push_back(codec);
  return b;
}

std::vector<uint8_t> FrameTag(uint16_t id, uint16_t frame, std::vector<uint8_t> data) {
  std::vector<uint8_t> b = Le16(id);
  auto f = Le16(frame);
  b.insert(b.end(), f.begin(), f.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(VideoModel, StreamsCollectTheirFramesByNumber) {
  swfwriter::MovieWriter w(8, 100, 100, 12);
  w.Tag(60, StreamTag(3, 10, 320, 240, (2 << 1) | 1, 4));  // deblocking level 1, smoothing, VP6
  w.Tag(61, FrameTag(3, 0, {0x00, 0x01}));
  w.Tag(61, FrameTag(9, 0, {0xAA}));                        // no such stream: dropped
  w.ShowFrame();
  w.Tag(61, FrameTag(3, 1, {0x80, 0x02, 0x03}));
  w.Tag(60, StreamTag(3, 1, 8, 8, 0, 2));                   // the id is taken: ignored
  w.Tag(61, FrameTag(3, 0, {0x00, 0x07}));                  // a repeated number replaces
  w.ShowFrame();
  auto bytes = w.Finish();
  auto m = Movie::Parse(bytes.data(), bytes.size());
  const auto* v = FirstVideo(*m);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->id, 3);
  EXPECT_EQ(v->frameCount, 10);
  EXPECT_EQ(v->width, 320);
  EXPECT_EQ(v->height, 240);
  EXPECT_EQ(v->codec, static_cast<uint8_t>(VideoCodec::kVp6));
  EXPECT_EQ(v->deblocking, Deblocking::kLevel1);
  EXPECT_TRUE(v->smoothing);
  ASSERT_EQ(v->frames.size(), 2u);
  EXPECT_EQ(v->frames.at(0), (std::vector<uint8_t>{0x00, 0x07}));
  EXPECT_EQ(v->frames.at(1), (std::vector<uint8_t>{0x80, 0x02, 0x03}));
  EXPECT_TRUE(m->tags[60].supported);
  EXPECT_STREQ(VideoCodecName(2), "Sorenson H.263");
  EXPECT_STREQ(VideoCodecName(6), "Screen Video 2");
  EXPECT_FALSE(VideoCodecSupported(7));
}

TEST(VideoKeyFrames, ReadFromEachCodecsHeader) {
  // Sorenson H.263: start code, version, temporal reference, size code 7 (no size fields),
  // then the picture type.
  const std::vector<uint8_t> h263Intra = {0x00, 0x00, 0x80, 0x03, 0x80, 0x00};
  const std::vector<uint8_t> h263Inter = {0x00, 0x00, 0x80, 0x03, 0xA0, 0x00};
  struct Case {
    VideoCodec codec;
    std::vector<uint8_t> data;
    bool key;
  } cases[] = {
      {VideoCodec::kSorensonH263, h263Intra, true},
      {VideoCodec::kSorensonH263, h263Inter, false},
      {VideoCodec::kSorensonH263, {0x12, 0x34, 0x56}, false},       // no start code
      {VideoCodec::kVp6, {0x64, 0x30}, true},
      {VideoCodec::kVp6, {0xE4}, false},
      {VideoCodec::kVp6Alpha, {0x00, 0x00, 0x02, 0x64, 0x30}, true}, // after the alpha offset
      {VideoCodec::kVp6Alpha, {0x00, 0x00, 0x02, 0xE4}, false},
      {VideoCodec::kVp6Alpha, {0x00, 0x00}, false},
      // Screen Video: 16x16 blocks over a 16x32 picture: two blocks, both with data.
      {VideoCodec::kScreenVideo, {0x00, 0x10, 0x00, 0x20, 0x00, 0x01, 0xAA, 0x00, 0x01, 0xBB}, true},
      {VideoCodec::kScreenVideo, {0x00, 0x10, 0x00, 0x20, 0x00, 0x01, 0xAA, 0x00, 0x00}, false},
      {VideoCodec::kScreenVideo, {0x00, 0x10, 0x00, 0x20, 0x00, 0x05, 0xAA}, false},  // cut short
      // Version 2: a frame flags byte, then each block's own flags first: a block that keeps
      // rows of the key frame (4) or is primed with its data (1) builds on an earlier frame.
      {VideoCodec::kScreenVideo2, {0x00, 0x10, 0x00, 0x20, 0x00, 0x00, 0x02, 0x00, 0xAA, 0x00, 0x02, 0x08, 0xBB}, true},
      {VideoCodec::kScreenVideo2, {0x00, 0x10, 0x00, 0x20, 0x00, 0x00, 0x02, 0x00, 0xAA, 0x00, 0x02, 0x04, 0xBB}, false},
      {VideoCodec::kScreenVideo2, {0x00, 0x10, 0x00, 0x20, 0x00, 0x00, 0x02, 0x01, 0xAA, 0x00, 0x02, 0x00, 0xBB}, false},
      {VideoCodec::kScreenVideo2, {0x00, 0x10, 0x00, 0x20, 0x00, 0x00, 0x02, 0x00, 0xAA, 0x00, 0x00}, false},
      {VideoCodec::kAvc, {0x00}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsKeyFrame(c.codec, c.data.data(), c.data.size()), c.key)
        << VideoCodecName(static_cast<uint8_t>(c.codec)) << " packet of " << c.data.size() << " bytes";
}

TEST(VideoDecode, ConformanceFramesDecodeAtTheirSize) {
  struct Case {
    const char* movie;
    int w, h;
    bool opaque;
  } cases[] = {
      {"visual/video/vp6_dispsize/test.swf", 640, 480, true},          // VP6, bogus display size
      {"visual/video/colorconversion/vp6a/test.swf", 640, 480, false}, // VP6 with alpha
      {"visual/video/deblocking/test.swf", 248, 248, true},            // Sorenson H.263
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie);
    auto bytes = ReadCase(c.movie);
    ASSERT_FALSE(bytes.empty());
    auto m = Movie::Parse(bytes.data(), bytes.size());
    const VideoDef* v = FirstVideo(*m);
    ASSERT_NE(v, nullptr);
    ASSERT_FALSE(v->frames.empty());
    const auto& data = v->frames.begin()->second;
    EXPECT_TRUE(IsKeyFrame(static_cast<VideoCodec>(v->codec), data.data(), data.size()));
    auto dec = CreateVideoDecoder(static_cast<VideoCodec>(v->codec));
    ASSERT_NE(dec, nullptr);
    Image img;
    ASSERT_TRUE(dec->Decode(data.data(), data.size(), img));
    EXPECT_EQ(img.width, c.w);
    EXPECT_EQ(img.height, c.h);
    EXPECT_EQ(img.opaque, c.opaque);
    ASSERT_EQ(img.bgra.size(), static_cast<size_t>(c.w) * c.h * 4);
    // Premultiplied: no channel above its alpha.
    for (size_t i = 0; i < img.bgra.size(); i += 4)
      ASSERT_TRUE(img.bgra[i] <= img.bgra[i + 3] && img.bgra[i + 1] <= img.bgra[i + 3] && img.bgra[i + 2] <= img.bgra[i + 3]);
    // Damaged data: every prefix and a flipped copy decode or fail, and the decoder goes on.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, data.size() / 3, data.size() - 1}) {
      Image junk;
      dec->Decode(data.data(), cut, junk);
    }
    std::vector<uint8_t> flipped = data;
    for (size_t i = 8; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
    Image junk;
    dec->Decode(flipped.data(), flipped.size(), junk);
    dec->Reset();
    Image again;
    ASSERT_TRUE(dec->Decode(data.data(), data.size(), again));
    EXPECT_EQ(again.bgra, img.bgra);
  }
  EXPECT_EQ(CreateVideoDecoder(VideoCodec::kAvc), nullptr);
}

// The conformance FLV: Sorenson H.263, 352x288 at 15 fps, 6.6 s, a key frame every 10 frames.
struct TestFlv {
  std::vector<uint8_t> bytes = ReadCase("avm1/netstream_seek_flv/test_video.flv");
  FlvFile flv;
  TestFlv() { ParseFlv(bytes.data(), bytes.size(), flv); }
  // Its video tags as an embedded stream, frame i from tag i.
  VideoDef AsStream() const {
    VideoDef v;
    v.codec = static_cast<uint8_t>(VideoCodec::kSorensonH263);
    uint16_t n = 0;
    for (const FlvTag& t : flv.tags)
      if (t.type == FlvTagType::kVideo) v.frames[n++].assign(bytes.begin() + t.offset + 1, bytes.begin() + t.offset + t.size);
    return v;
  }
};

TEST(VideoFlv, TagsAndScriptData) {
  TestFlv f;
  ASSERT_EQ(f.flv.tags.size(), 100u);
  EXPECT_TRUE(f.flv.hasVideo);
  EXPECT_FALSE(f.flv.hasAudio);
  EXPECT_FALSE(f.flv.truncated);
  EXPECT_EQ(f.flv.tags[0].type, FlvTagType::kScript);
  EXPECT_EQ(f.flv.tags[2].timeMs, 67u);
  EXPECT_EQ(f.flv.tags.back().timeMs, 6533u);

  const uint8_t* p = f.bytes.data() + f.flv.tags[0].offset;
  const uint8_t* end = p + f.flv.tags[0].size;
  AmfValue name, meta;
  ASSERT_TRUE(ReadAmf0(p, end, name));
  EXPECT_EQ(name.text, "onMetaData");
  ASSERT_TRUE(ReadAmf0(p, end, meta));
  ASSERT_EQ(meta.type, AmfValue::kObject);
  auto prop = [&](const std::string& k) -> const AmfValue* {
    for (const auto& [n, v] : meta.props)
      if (n == k) return &v;
    return nullptr;
  };
  ASSERT_NE(prop("duration"), nullptr);
  EXPECT_DOUBLE_EQ(prop("duration")->number, 6.6);
  EXPECT_DOUBLE_EQ(prop("width")->number, 352);
  EXPECT_EQ(prop("encoder")->text, "Lavf58.21.100");

  // Cut short: the whole tags before the cut remain.
  FlvFile cut;
  ASSERT_TRUE(ParseFlv(f.bytes.data(), f.flv.tags[10].offset + 3, cut));
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.tags.size(), 10u);
  // Damaged script data ends the value without reading past it.
  for (size_t n = 0; n < f.flv.tags[0].size; n += 17) {
    const uint8_t* q = f.bytes.data() + f.flv.tags[0].offset;
    AmfValue a, b;
    if (ReadAmf0(q, q + n, a)) ReadAmf0(q, f.bytes.data() + f.flv.tags[0].offset + n, b);
  }
  FlvFile none;
  const uint8_t notFlv[] = {'F', 'W', 'S', 1, 0, 0, 0, 0, 9};
  EXPECT_FALSE(ParseFlv(notFlv, sizeof notFlv, none));
}

TEST(VideoEmbedded, AnyOrderShowsWhatPlayingInOrderShows) {
  TestFlv f;
  VideoDef stream = f.AsStream();
  ASSERT_EQ(stream.frames.size(), 99u);
  EmbeddedVideo inOrder(stream, Deblocking::kPerFrame);
  std::vector<std::shared_ptr<const Image>> pictures;
  for (int n = 0; n < 99; ++n) {
    pictures.push_back(inOrder.FrameAt(n));
    ASSERT_NE(pictures.back(), nullptr) << "frame " << n;
    EXPECT_EQ(pictures.back()->width, 352);
  }
  EXPECT_NE(pictures[5]->bgra, pictures[45]->bgra);
  // Jumps forward past key frames, backward, and onto the same frame again.
  EmbeddedVideo jumping(stream, Deblocking::kPerFrame);
  for (int n : {57, 12, 13, 98, 0, 44, 44, 31, 75}) {
    auto img = jumping.FrameAt(n);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->bgra, pictures[static_cast<size_t>(n)]->bgra) << "frame " << n;
  }
  // A number past the last frame shows the last; before the first, nothing.
  EXPECT_EQ(jumping.FrameAt(5000)->bgra, pictures.back()->bgra);
  EXPECT_EQ(jumping.FrameAt(-1), nullptr);
}

// Screen Video 1 and 2 (made with FFmpeg's encoders: 64x48, #3366CC, then a #CC3366
// top-left quarter from the second frame on, which the third frame repeats as an inter
// frame). The colours come back within the rounding of the encoder's own conversion.
TEST(VideoScreen, BothVersionsDecode) {
  for (const char* name : {"flashsv.flv", "flashsv2.flv"}) {
    SCOPED_TRACE(name);
    std::ifstream f(std::string(LUMADEX_VIDEO_DATA) + "/" + name, std::ios::binary);
    auto file = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    StreamPlayback p;
    p.Play(file);
    auto color = [&](int x, int y) {
      const Image& img = *p.Picture();
      const uint8_t* px = &img.bgra[(static_cast<size_t>(y) * img.width + x) * 4];
      return Rgba{px[2], px[1], px[0], px[3]};
    };
    const Rgba blue{0x33, 0x66, 0xCC, 255}, pink{0xCC, 0x33, 0x66, 255};
    auto near = [](Rgba a, Rgba b) {
      return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4 && a.a == b.a;
    };
    p.Advance(100);
    ASSERT_NE(p.Picture(), nullptr);
    EXPECT_EQ(p.Picture()->width, 64);
    EXPECT_EQ(p.Picture()->height, 48);
    EXPECT_TRUE(near(color(5, 5), blue));
    EXPECT_TRUE(near(color(60, 40), blue));
    p.Advance(100);
    p.Advance(100);
    EXPECT_TRUE(near(color(5, 5), pink));
    EXPECT_TRUE(near(color(31, 23), pink));
    EXPECT_TRUE(near(color(32, 24), blue));
  }
}

std::vector<std::string> Codes(StreamPlayback& p) {
  std::vector<std::string> out;
  for (auto& e : p.TakeEvents()) out.push_back(e.kind == StreamEvent::kStatus ? e.code : e.handler);
  return out;
}

TEST(VideoStream, ClockEventsSeekPauseAndEnd) {
  TestFlv f;
  auto file = std::make_shared<std::vector<uint8_t>>(f.bytes);
  StreamPlayback p;
  p.Play(file);
  EXPECT_TRUE(Codes(p).empty());  // nothing before the first frame runs
  p.Advance(200);
  EXPECT_EQ(Codes(p), (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Buffer.Full", "onMetaData"}));
  EXPECT_EQ(p.Time(), 0);
  ASSERT_NE(p.Picture(), nullptr);
  EXPECT_EQ(p.Picture()->width, 352);
  const uint64_t first = p.PictureSerial();
  p.Advance(200);
  EXPECT_DOUBLE_EQ(p.Time(), 0.2);
  EXPECT_GT(p.PictureSerial(), first);
  EXPECT_DOUBLE_EQ(p.BufferLength(0.1), 0.1);

  p.Seek(1.5);  // key frames every 10 frames at 15 fps: 0, 0.667, 1.333, ...
  EXPECT_EQ(Codes(p), (std::vector<std::string>{"NetStream.Seek.Notify"}));
  EXPECT_NEAR(p.Time(), 1.333, 0.001);
  p.Pause(-1);
  p.Advance(200);
  EXPECT_NEAR(p.Time(), 1.333, 0.001);
  p.Pause(0);
  p.Advance(200);
  EXPECT_NEAR(p.Time(), 1.533, 0.001);

  for (int i = 0; i < 40; ++i) p.Advance(200);
  EXPECT_EQ(Codes(p), (std::vector<std::string>{"NetStream.Play.Stop", "NetStream.Buffer.Empty"}));
  EXPECT_NEAR(p.Time(), 6.533, 0.001);
  EXPECT_FALSE(p.Active());

  StreamPlayback missing;
  missing.Play(nullptr);
  EXPECT_EQ(Codes(missing), (std::vector<std::string>{"NetStream.Play.StreamNotFound"}));
  // Truncated mid-file: it plays what is there and ends.
  auto cut = std::make_shared<std::vector<uint8_t>>(f.bytes.begin(), f.bytes.begin() + f.bytes.size() / 2);
  StreamPlayback partial;
  partial.Play(cut);
  for (int i = 0; i < 40 && partial.Active(); ++i) {
    partial.Advance(200);
    partial.TakeEvents();
  }
  EXPECT_FALSE(partial.Active());
  EXPECT_NE(partial.Picture(), nullptr);
}

}  // namespace
}  // namespace lumadex::swf

namespace lumadex::swf {
namespace {

// A timeline that loops over an embedded stream shows the stream's first picture again
// when it comes back to its first frame: the clip kept across the loop takes the first
// frame's ratio, and the decoder starts again from that key frame.
TEST(VideoEmbedded, ALoopingTimelineShowsTheFirstPictureAgain) {
  std::ifstream in(std::string(LUMADEX_VIDEO_DATA) + "/flashsv.flv", std::ios::binary);
  std::vector<uint8_t> flvBytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FlvFile flv;
  ParseFlv(flvBytes.data(), flvBytes.size(), flv);
  std::vector<std::vector<uint8_t>> packets;
  for (const FlvTag& t : flv.tags)
    if (t.type == FlvTagType::kVideo) packets.emplace_back(flvBytes.begin() + t.offset + 1, flvBytes.begin() + t.offset + t.size);
  ASSERT_EQ(packets.size(), 3u);
  swfwriter::MovieWriter w(8, 64, 48, 12);
  w.Tag(60, StreamTag(1, 3, 64, 48, 0, static_cast<uint8_t>(VideoCodec::kScreenVideo)));
  for (uint16_t k = 0; k < 3; ++k) {
    w.Tag(61, FrameTag(1, k, packets[k]));
    swfwriter::PlaceSpec p;
    p.depth = 1;
    if (k == 0) p.charId = 1;
    else p.move = true;
    p.ratio = k;
    w.Place(p);
    w.ShowFrame();
  }
  auto bytes = w.Finish();
  Player player;
  player.SetLoop(true);
  ASSERT_TRUE(player.LoadBytes(bytes.data(), bytes.size()));
  std::vector<uint8_t> bgra(64 * 48 * 4);
  std::string seen;
  for (int frame = 0; frame < 7; ++frame) {
    if (frame > 0) player.Tick();
    player.Render(bgra.data(), 64, 48, 64 * 4);
    const uint8_t* px = &bgra[(5 * 64 + 5) * 4];  // in the top-left quarter
    seen += px[0] > px[2] ? 'b' : 'p';            // blue #3366CC or pink #CC3366
  }
  EXPECT_EQ(seen, "bppbppb");
}

}  // namespace
}  // namespace lumadex::swf
