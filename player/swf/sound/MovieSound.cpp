#include "player/swf/sound/MovieSound.h"

#include <algorithm>
#include <cmath>

#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

namespace {

// Decoded sounds kept at once (samples); beyond it, sounds no voice plays are forgotten.
constexpr size_t kMaxCachedSamples = size_t{96} << 20;
// Frames one FramesDue may ask for: two seconds' worth; a longer stall gives up the
// skipped time instead of running through it.
constexpr double kMaxDueSeconds = 2;
// A stream starts with this much silence (seconds): blocks cut at whole samples may end a
// fraction of a sample before their frame's time does, and the cushion keeps such a
// block from leaving a one-sample gap.
constexpr double kStreamCushion = 0.002;

}  // namespace

void MovieSound::SetMovie(std::shared_ptr<const Movie> movie) {
  streams_.clear();
  mixer_.StopAll();
  cache_.clear();
  cachedSamples_ = 0;
  movie_ = std::move(movie);
}

void MovieSound::SetEnabled(bool on) {
  if (!on) {
    streams_.clear();
    mixer_.StopAll();
  }
  enabled_ = on;
}

void MovieSound::StopAll() {
  streams_.clear();
  mixer_.StopAll();
}

std::shared_ptr<const Pcm> MovieSound::Decoded(const SoundDef& def) {
  if (auto it = cache_.find(&def); it != cache_.end()) return it->second;
  auto pcm = std::make_shared<Pcm>();
  std::shared_ptr<const Pcm> result;
  if (DecodeSound(def.format, def.sampleCount, def.data.data(), def.data.size(), *pcm)) result = pcm;
  size_t size = result ? result->samples.size() : 0;
  if (cachedSamples_ + size > kMaxCachedSamples) {
    for (auto it = cache_.begin(); it != cache_.end();) {
      if (it->second && it->second.use_count() == 1) {
        cachedSamples_ -= it->second->samples.size();
        it = cache_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // A sound that failed to decode is remembered too, so that starting it again is cheap.
  cache_.emplace(&def, result);
  cachedSamples_ += size;
  return result;
}

VoiceId MovieSound::StartSound(const SoundDef& def, const SoundInfo& info, uint64_t owner) {
  if (!enabled_) return 0;
  if (info.stop) {
    mixer_.StopSound(&def);
    return 0;
  }
  if (info.noMultiple && mixer_.SoundPlaying(&def)) return 0;
  VoiceStart v;
  v.pcm = Decoded(def);
  if (!v.pcm) return 0;
  v.inPoint44 = info.hasIn ? info.inPoint : 0;
  v.outPoint44 = info.hasOut ? info.outPoint : UINT64_MAX;
  v.loops = info.loops;
  v.envelope = info.envelope;
  v.sound = &def;
  v.owner = owner;
  return mixer_.Start(v);
}

void MovieSound::StartFrameSound(const SoundStart& s, uint64_t owner) {
  if (!movie_ || s.soundId == 0) return;
  const Character* c = movie_->Find(s.soundId);
  if (c && c->kind == CharKind::kSound) StartSound(*static_cast<const SoundDef*>(c), s.info, owner);
}

void MovieSound::FrameEntered(Instance& clip, int frame) {
  if (!enabled_ || !clip.timeline || frame < 0 || frame >= clip.TotalFrames()) return;
  for (const ControlTag& t : clip.timeline->frames[static_cast<size_t>(frame)].tags)
    if (t.kind == ControlTag::kStartSound) StartFrameSound(t.sound, clip.serial);
  if (clip.playing && clip.timeline->stream.present) StreamFrame(clip, frame);
}

void MovieSound::StreamFrame(Instance& clip, int frame) {
  const Timeline& tl = *clip.timeline;
  size_t i = 0;
  while (i < streams_.size() && streams_[i].clip.lock().get() != &clip) ++i;
  // A jump (a goto, or the timeline looping) starts the stream afresh where it lands.
  if (i < streams_.size() && (streams_[i].lastFrame + 1 != frame || !mixer_.Playing(streams_[i].voice))) {
    StopStream(i);
    i = streams_.size();
  }
  const StreamBlock& block = tl.frames[static_cast<size_t>(frame)].streamBlock;
  if (!block) {
    // The sound has ended before the frames: what is queued plays out.
    if (i < streams_.size()) {
      mixer_.EndStreamWhenEmpty(streams_[i].voice);
      streams_[i].lastFrame = frame;
      streams_[i].ending = true;
    }
    return;
  }
  bool first = false;
  if (i == streams_.size()) {
    Stream s;
    s.clip = clip.weak_from_this();
    s.decoder = std::make_unique<StreamDecoder>(tl.stream.stream);
    if (!s.decoder->Supported()) return;
    const SoundFormatInfo& f = tl.stream.stream;
    s.voice = mixer_.StartStream(f.Rate(), f.format == SoundFormat::kMp3 ? 2 : f.Channels(), clip.serial,
                                 static_cast<uint32_t>(kStreamCushion * Mixer::kRate));
    if (!s.voice) return;
    streams_.push_back(std::move(s));
    first = true;
  }
  Stream& s = streams_[i];
  Pcm pcm;
  s.decoder->Decode(block->data(), block->size(), first, pcm);
  mixer_.QueueStream(s.voice, pcm);
  s.lastFrame = frame;
  if (pcm.rate > 0) s.block44 = static_cast<uint64_t>(static_cast<double>(pcm.Frames()) * Mixer::kRate / pcm.rate);
}

void MovieSound::StopStream(size_t i) {
  mixer_.Stop(streams_[i].voice);
  streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(i));
}

void MovieSound::ButtonStateChanged(const Instance& button, int from, int to) {
  if (!enabled_ || !button.def || button.def->kind != CharKind::kButton) return;
  int which = from == 1 && to == 0 ? 0 : from == 0 && to == 1 ? 1 : from == 1 && to == 2 ? 2 : from == 2 && to == 1 ? 3 : -1;
  if (which < 0) return;
  const ButtonSound& s = static_cast<const ButtonDef*>(button.def)->sounds[which];
  if (s.soundId) StartFrameSound({s.soundId, {}, s.info}, button.serial);
}

void MovieSound::Settle() {
  for (size_t i = 0; i < streams_.size();) {
    auto clip = streams_[i].clip.lock();
    if (!clip || clip->removed || !clip->playing || !mixer_.Playing(streams_[i].voice)) StopStream(i);
    else ++i;
  }
}

int MovieSound::FramesDue(int clockFrames, double frameRate) {
  if (!enabled_ || !(frameRate > 0)) return clockFrames;
  // The root's stream paces the movie when it has one; otherwise the first that plays.
  // A stream that is playing out its last samples paces nothing: the frames past it
  // follow the clock.
  const Stream* pace = nullptr;
  for (const auto& s : streams_) {
    if (s.ending) continue;
    auto clip = s.clip.lock();
    if (!pace || (clip && !clip->parent)) pace = &s;
  }
  if (!pace) return clockFrames;
  const double frame44 = Mixer::kRate / frameRate;
  const double block = pace->block44 ? static_cast<double>(pace->block44) : frame44;
  const double queued = static_cast<double>(mixer_.StreamQueued44(pace->voice));
  const double starved = static_cast<double>(mixer_.StreamStarved44(pace->voice));
  // Two blocks (a tenth of a second at least) ahead of the mixer keep it fed between the
  // host's timer ticks and through a slow frame.
  const double lead = std::max(2 * block, 0.1 * Mixer::kRate);
  // Far more queued than that: nobody takes the samples (no device), so the clock rules.
  if (queued > std::max(4 * block, 0.5 * Mixer::kRate)) return clockFrames;
  if (queued >= lead && starved == 0) return 0;
  // Rounded: blocks and frames differ by a sample here and there.
  double due = std::round((lead - std::min(queued, lead) + starved) / block);
  return static_cast<int>(std::clamp(due, 0.0, std::max(1.0, kMaxDueSeconds * frameRate)));
}

}  // namespace lumadex::swf
