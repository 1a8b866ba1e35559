// Sound tags into the model: definitions, how frames and buttons start sounds, and the
// stream of each timeline with its blocks frame by frame.
#include <gtest/gtest.h>

#include "player/swf/format/TagCode.h"
#include "player/swf/model/Movie.h"
#include "player/swfwriter/SwfWriter.h"

namespace lumadex::swf::test {
namespace {

using namespace swfwriter;

// Gives only the first start-sound tag of the frame, or null when there is none. The pointer
// refers into the frame's own tags, so it must not outlive the movie.
const SoundStart* StartIn(const Frame& f) {
  for (const auto& t : f.tags)
    if (t.kind == ControlTag::kStartSound) return &t.sound;
  return nullptr;
}

TEST(SoundParse, DefinitionsStartsAndStreams) {
  MovieWriter w(8, 100, 100, 12);
  const SoundFormatInfo adpcm{SoundFormat::kAdpcm, 1, true, true};
  uint16_t id = w.DefineSound(adpcm, 1234, {1, 2, 3, 4, 5});
  uint16_t nelly = w.DefineSound({SoundFormat::kNellymoser, 2, true, false}, 10, {9, 9});
  SoundInfo info;
  info.noMultiple = true;
  info.hasIn = info.hasOut = true;
  info.inPoint = 441;
  info.outPoint = 88200;
  info.loops = 7;
  // Each point is a position in 44.1 kHz samples, then the left and right levels. The second one
  // lies a second in, its unequal levels show swapped channels, and 32768 would turn negative if
  // read as signed 16 bits.
  info.envelope = {{0, 0, 32768}, {44100, 32768, 100}};
  SoundInfo stop;
  stop.stop = true;
  // The head has to come before the blocks, since a block without one is dropped. At 12 frames a
  // second, 22050 / 12 = 1837.5 samples, cut to 1837.
  w.SoundStreamHead({SoundFormat::kPcmLittle, 2, true, false}, 1837);
  w.StartSound(id, info);
  w.SoundStreamBlock({1, 2});
  w.SoundStreamBlock({3});  // a second block in one frame joins the first
  w.ShowFrame();
  w.StartSound(id, stop);
  w.ShowFrame();  // no block
  // Tags up to EndSprite belong to the sprite's timeline. Its ShowFrame therefore adds nothing to
  // the root, which ends with three frames.
  uint16_t sprite = w.BeginSprite();
  w.SoundStreamHead({SoundFormat::kMp3, 3, true, true}, 3675, 576);
  w.SoundStreamBlock({7, 7, 7, 7});
  w.ShowFrame();
  w.EndSprite();
  w.ShowFrame();
  auto bytes = w.Finish();
  auto m = Movie::Parse(bytes.data(), bytes.size());
  ASSERT_FALSE(m->refused);

  auto* def = dynamic_cast<const SoundDef*>(m->Find(id));
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->format.format, SoundFormat::kAdpcm);
  EXPECT_EQ(def->format.Rate(), 11025);
  EXPECT_TRUE(def->format.stereo);
  EXPECT_EQ(def->sampleCount, 1234u);
  EXPECT_EQ(def->data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));

  ASSERT_EQ(m->FrameCount(), 3);
  const SoundStart* s0 = StartIn(m->root.frames[0]);
  ASSERT_NE(s0, nullptr);
  EXPECT_EQ(s0->soundId, id);
  EXPECT_FALSE(s0->info.stop);
  EXPECT_TRUE(s0->info.noMultiple);
  EXPECT_TRUE(s0->info.hasIn && s0->info.hasOut);
  EXPECT_EQ(s0->info.inPoint, 441u);
  EXPECT_EQ(s0->info.outPoint, 88200u);
  EXPECT_EQ(s0->info.loops, 7);
  ASSERT_EQ(s0->info.envelope.size(), 2u);
  EXPECT_EQ(s0->info.envelope[1].pos44, 44100u);
  EXPECT_EQ(s0->info.envelope[1].left, 32768);
  EXPECT_EQ(s0->info.envelope[1].right, 100);
  const SoundStart* s1 = StartIn(m->root.frames[1]);
  ASSERT_NE(s1, nullptr);
  EXPECT_TRUE(s1->info.stop);
  // The stop tag sets no loop count, and it has to read back as 1, not 0.
  EXPECT_EQ(s1->info.loops, 1);

  ASSERT_TRUE(m->root.stream.present);
  EXPECT_EQ(m->root.stream.stream.format, SoundFormat::kPcmLittle);
  EXPECT_EQ(m->root.stream.samplesPerBlock, 1837);
  ASSERT_NE(m->root.frames[0].streamBlock, nullptr);
  EXPECT_EQ(*m->root.frames[0].streamBlock, (std::vector<uint8_t>{1, 2, 3}));
  // A frame without a block holds null, not an empty block.
  EXPECT_EQ(m->root.frames[1].streamBlock, nullptr);

  auto* sp = dynamic_cast<const SpriteDef*>(m->Find(sprite));
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->timeline.stream.stream.format, SoundFormat::kMp3);
  EXPECT_EQ(sp->timeline.stream.latencySeek, 576);
  ASSERT_EQ(sp->timeline.frames.size(), 1u);
  EXPECT_NE(sp->timeline.frames[0].streamBlock, nullptr);

  // Sounds by codec, for `lumadex info`; Nellymoser is counted and not supported.
  EXPECT_EQ(m->soundFormats.at(SoundFormat::kAdpcm), 1);
  EXPECT_EQ(m->soundFormats.at(SoundFormat::kNellymoser), 1);
  // No DefineSound here uses MP3: this count comes from the sprite's stream head, so streams
  // inside sprites are counted too.
  EXPECT_EQ(m->soundFormats.at(SoundFormat::kMp3), 1);
  EXPECT_FALSE(SoundFormatSupported(SoundFormat::kNellymoser));
  // An unsupported codec still leaves its definition under its id.
  EXPECT_NE(m->Find(nelly), nullptr);
  EXPECT_TRUE(TagSupported(static_cast<uint16_t>(TagCode::kSoundStreamBlock)));
}

TEST(SoundParse, ButtonSoundsAndDamagedTags) {
  MovieWriter w(8, 100, 100, 12);
  uint16_t id = w.DefineSound({SoundFormat::kPcmLittle, 3, true, false}, 2, {0, 0, 0, 0});
  ShapeBuilder box;
  box.SetFill1(box.AddFill(SolidFill({0, 0, 0, 255}))).Rect(0, 0, 100, 100);
  uint16_t shape = w.DefineShape(box);
  uint16_t button = w.DefineButton2({{0x0f, shape, 1, {}, {}}}, {});
  SoundInfo loops;
  loops.loops = 3;
  // An entry with id 0 has no SoundInfo after it. Reading one there would shift the entries behind
  // it, which the checks on entries 1 and 3 would show.
  w.DefineButtonSound(button, {{0, {}}, {id, loops}, {0, {}}, {id, {}}});
  // A block before any stream head, a StartSound cut inside its SoundInfo, and an
  // envelope that claims more points than the tag holds.
  w.SoundStreamBlock({1, 2, 3});
  // The bytes are the id, low byte first, then the flags. Flag 0x01 announces an in point, but the
  // tag ends before it.
  w.Tag(static_cast<uint16_t>(TagCode::kStartSound), {static_cast<uint8_t>(id), 0, 0x01});
  // Flag 0x08 announces an envelope, here of 200 points. A point takes eight bytes (position 4,
  // left 2, right 2) and only four follow, so not even one is complete.
  w.Tag(static_cast<uint16_t>(TagCode::kStartSound), {static_cast<uint8_t>(id), 0, 0x08, 200, 0, 0, 0, 0});
  w.ShowFrame();
  auto bytes = w.Finish();
  auto m = Movie::Parse(bytes.data(), bytes.size());
  auto* b = dynamic_cast<const ButtonDef*>(m->Find(button));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->sounds[0].soundId, 0);
  EXPECT_EQ(b->sounds[1].soundId, id);
  EXPECT_EQ(b->sounds[1].info.loops, 3);
  EXPECT_EQ(b->sounds[3].soundId, id);
  ASSERT_EQ(m->FrameCount(), 1);
  EXPECT_EQ(m->root.frames[0].streamBlock, nullptr);
  size_t starts = 0;
  // Both damaged tags must still give a start, while the envelope's size must follow the bytes
  // present and not the claimed 200.
  for (const auto& t : m->root.frames[0].tags)
    if (t.kind == ControlTag::kStartSound) {
      ++starts;
      EXPECT_LE(t.sound.info.envelope.size(), 1u);
    }
  EXPECT_EQ(starts, 2u);
}

}  // namespace
}  // namespace lumadex::swf::test
