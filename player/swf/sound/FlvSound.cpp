#include "player/swf/sound/FlvSound.h"

#include <algorithm>

#include "player/swf/sound/Decode.h"
#include "player/swf/sound/MovieSound.h"
#include "player/swf/sound/Mp3.h"

namespace lumadex::swf {

namespace {

// A tag due later than the queue reaches by more than this gets silence before it (more
// than an MP3 frame, which a decoder may hold back until the next tag comes).
constexpr uint64_t kGapSlack44 = Mixer::kRate * 6 / 100;
// A gap longer than this (or the queue running late by more than kMaxLate44) starts the
// stream again at the tag at hand instead.
constexpr uint64_t kMaxGap44 = Mixer::kRate;
constexpr uint64_t kMaxLate44 = Mixer::kRate / 4;

bool Decodable(SoundFormat f) {
  return f == SoundFormat::kPcmNative || f == SoundFormat::kPcmLittle || f == SoundFormat::kAdpcm ||
         f == SoundFormat::kMp3;
}

bool SameFormat(const video::FlvAudioFormat& a, const video::FlvAudioFormat& b) {
  return a.codec == b.codec && a.rateCode == b.rateCode && a.sixteenBit == b.sixteenBit && a.stereo == b.stereo;
}

SoundFormatInfo InfoOf(const video::FlvAudioFormat& f) {
  SoundFormatInfo i;
  i.format = static_cast<SoundFormat>(f.codec);
  i.rateCode = f.rateCode & 3;
  i.is16Bit = f.sixteenBit;
  i.stereo = f.stereo;
  return i;
}

}  // namespace

FlvSound::FlvSound(MovieSound& sound) : sound_(sound) {}

FlvSound::~FlvSound() { Stop(); }

void FlvSound::Stop() {
  if (voice_) sound_.mixer().Stop(voice_);
  voice_ = 0;
  ending_ = false;
  mp3_.reset();
}

bool FlvSound::Start(const video::FlvAudioFormat& format, double nowMs) {
  Stop();
  const SoundFormatInfo info = InfoOf(format);
  format_ = format;
  channels_ = info.format == SoundFormat::kMp3 ? 2 : info.Channels();
  rate_ = info.Rate();
  if (info.format == SoundFormat::kMp3) {
    mp3_ = std::make_unique<Mp3Decoder>();
    if (!mp3_->Ok()) return false;
  }
  voice_ = sound_.mixer().StartStream(rate_, channels_, owner_);
  if (!voice_) return false;
  if (paused_) sound_.mixer().PauseStream(voice_, true);
  // What is mixed now is heard after the host's output delay: the stream's clock starts
  // that much ahead of the file's, so that each sample is heard with its picture.
  baseMs_ = nowMs + sound_.OutputDelay() * 1000.0 / Mixer::kRate;
  return true;
}

void FlvSound::SetOwner(uint64_t owner) {
  if (owner == owner_) return;
  owner_ = owner;
  if (voice_) sound_.mixer().SetOwner(voice_, owner);
}

uint64_t FlvSound::NextPosition44() const {
  const Mixer& m = sound_.mixer();
  // Samples the mixer went without are skipped from what comes next, so they count as
  // played.
  const uint64_t next = m.StreamPlayed44(voice_) + m.StreamQueued44(voice_);
  return next - std::min(next, m.StreamStarved44(voice_));
}

void FlvSound::QueueSilence(uint64_t samples44) {
  Pcm silence;
  silence.rate = rate_;
  silence.channels = channels_;
  silence.samples.assign(static_cast<size_t>(static_cast<double>(samples44) * rate_ / Mixer::kRate) *
                             static_cast<size_t>(channels_),
                         0);
  sound_.mixer().QueueStream(voice_, silence);
}

void FlvSound::Audio(const video::FlvAudioFormat& format, const uint8_t* data, size_t size, uint32_t timeMs,
                     double nowMs) {
  if (!sound_.Enabled()) {
    Stop();
    return;
  }
  if (!Decodable(static_cast<SoundFormat>(format.codec))) return;
  Mixer& m = sound_.mixer();
  // Where the tag belongs on the stream's clock (negative: it began before the clock did).
  auto dueOf = [&] { return (timeMs - baseMs_) * Mixer::kRate / 1000; };
  bool fresh = !voice_ || ending_ || !m.Playing(voice_) || !SameFormat(format, format_);
  if (!fresh) {
    const double due = dueOf(), next = static_cast<double>(NextPosition44());
    fresh = due > next + kMaxGap44 || next > due + kMaxLate44;
  }
  if (fresh && !Start(format, nowMs)) {
    Stop();
    return;
  }
  const SoundFormatInfo info = InfoOf(format);
  Pcm pcm;
  pcm.rate = rate_;
  pcm.channels = channels_;
  switch (info.format) {
    case SoundFormat::kMp3:
      mp3_->Feed(data, size, pcm);
      if (pcm.Frames()) rate_ = pcm.rate;
      break;
    case SoundFormat::kAdpcm: DecodeAdpcm(channels_, data, size, kMaxPcmFrames, pcm); break;
    default: DecodePcm(info, data, size, kMaxPcmFrames, pcm); break;
  }
  double due = dueOf();
  const double next = static_cast<double>(NextPosition44());
  if (due < next) {
    // Its beginning is already past: that part is skipped. Behind a queue that plays on,
    // a lag within the slack (a decoder holding a frame back) is kept instead.
    const double late = next - due;
    if (late > kGapSlack44 || m.StreamQueued44(voice_) == 0) {
      const size_t skip = std::min(pcm.Frames(), static_cast<size_t>(late * pcm.rate / Mixer::kRate));
      pcm.samples.erase(pcm.samples.begin(), pcm.samples.begin() + static_cast<std::ptrdiff_t>(skip * static_cast<size_t>(pcm.channels)));
    }
  } else if (due > next + kGapSlack44) {
    QueueSilence(static_cast<uint64_t>(due - next));
  }
  m.QueueStream(voice_, pcm);
}

void FlvSound::Flush() { Stop(); }

void FlvSound::SetPaused(bool paused) {
  paused_ = paused;
  if (voice_) sound_.mixer().PauseStream(voice_, paused);
}

void FlvSound::Finished() {
  if (!voice_) return;
  sound_.mixer().EndStreamWhenEmpty(voice_);
  ending_ = true;
}

}  // namespace lumadex::swf
