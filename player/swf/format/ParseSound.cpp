// Sound tags: event sound definitions, the control tags that start them, stream heads and
// blocks of a timeline, and the sounds of button state changes.
#include <algorithm>

#include "player/swf/format/Parser.h"
#include "player/swf/format/Reader.h"

namespace lumadex::swf {

namespace {

// A real envelope has a handful of points; the count field allows 255.
constexpr size_t kMaxEnvelopePoints = 255;

SoundFormatInfo ReadFormat(Reader& t) {
  SoundFormatInfo f;
  f.format = static_cast<SoundFormat>(t.UB(4));
  f.rateCode = static_cast<uint8_t>(t.UB(2));
  f.is16Bit = t.Flag();
  f.stereo = t.Flag();
  return f;
}

SoundInfo ReadSoundInfo(Reader& t) {
  SoundInfo s;
  t.UB(2);  // reserved
  s.stop = t.Flag();
  s.noMultiple = t.Flag();
  bool hasEnvelope = t.Flag(), hasLoops = t.Flag();
  s.hasOut = t.Flag();
  s.hasIn = t.Flag();
  if (s.hasIn) s.inPoint = t.U32();
  if (s.hasOut) s.outPoint = t.U32();
  if (hasLoops) s.loops = std::max<uint16_t>(1, t.U16());
  if (hasEnvelope) {
    size_t n = std::min<size_t>(t.U8(), kMaxEnvelopePoints);
    for (size_t i = 0; i < n && !t.Overrun(); ++i) {
      SoundEnvelopePoint p;
      p.pos44 = t.U32();
      p.left = t.U16();
      p.right = t.U16();
      if (!t.Overrun()) s.envelope.push_back(p);
    }
  }
  return s;
}

}  // namespace

void Parser::ParseDefineSound(Reader& t) {
  auto s = std::make_shared<SoundDef>();
  uint16_t id = t.U16();
  s->format = ReadFormat(t);
  s->sampleCount = t.U32();
  if (t.Overrun()) return;
  s->data.assign(t.Here(), t.Here() + t.Left());
  ++m_.soundFormats[s->format.format];
  Define(s, id);
}

void Parser::ParseStartSound(Reader& t, bool v2, Frame& frame) {
  ControlTag c;
  c.kind = ControlTag::kStartSound;
  if (v2) c.sound.className = t.String();
  else c.sound.soundId = t.U16();
  c.sound.info = ReadSoundInfo(t);
  if (t.Overrun() && !v2 && c.sound.soundId == 0) return;
  frame.tags.push_back(std::move(c));
}

void Parser::ParseStreamHead(Reader& t, Timeline& tl) {
  StreamHead h;
  t.UB(4);  // reserved
  h.playback.rateCode = static_cast<uint8_t>(t.UB(2));
  h.playback.is16Bit = t.Flag();
  h.playback.stereo = t.Flag();
  h.stream = ReadFormat(t);
  h.samplesPerBlock = t.U16();
  if (h.stream.format == SoundFormat::kMp3 && t.Left() >= 2) h.latencySeek = t.S16();
  if (t.Overrun()) return;
  h.playback.format = h.stream.format;
  h.present = true;
  tl.stream = h;
  ++m_.soundFormats[h.stream.format];
}

void Parser::ParseStreamBlock(Reader& t, Timeline& tl, Frame& frame) {
  // A block without a head has no format to be read with; a second block in one frame
  // joins the first.
  if (!tl.stream.present || t.Left() == 0) return;
  if (frame.streamBlock) {
    auto joined = std::make_shared<std::vector<uint8_t>>(*frame.streamBlock);
    joined->insert(joined->end(), t.Here(), t.Here() + t.Left());
    frame.streamBlock = std::move(joined);
  } else {
    frame.streamBlock = std::make_shared<const std::vector<uint8_t>>(t.Here(), t.Here() + t.Left());
  }
}

void Parser::ParseButtonSound(Reader& t) {
  uint16_t id = t.U16();
  auto it = m_.dictionary.find(id);
  if (it == m_.dictionary.end() || it->second->kind != CharKind::kButton) return;
  auto b = std::make_shared<ButtonDef>(*static_cast<const ButtonDef*>(it->second.get()));
  for (auto& s : b->sounds) {
    if (t.Left() < 2) break;
    s.soundId = t.U16();
    if (s.soundId) s.info = ReadSoundInfo(t);
  }
  it->second = b;
}

}  // namespace lumadex::swf
