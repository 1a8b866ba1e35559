#include "player/swf/video/StreamPlayback.h"

#include <algorithm>
#include <cmath>

namespace lumadex::swf::video {

namespace {
// After a seek, audio tags that began up to this long before the new clock still go to
// the sink: one of them may hold the sound of the moment seeked to.
constexpr double kAudioSpanMs = 500;
}  // namespace

void StreamPlayback::Status(const char* code, const char* level) {
  StreamEvent e;
  e.kind = StreamEvent::kStatus;
  e.code = code;
  e.level = level;
  events_.push_back(std::move(e));
}

void StreamPlayback::Play(std::shared_ptr<const std::vector<uint8_t>> file) {
  Close();
  file_ = std::move(file);
  if (!file_ || !ParseFlv(file_->data(), file_->size(), flv_)) {
    file_.reset();
    flv_ = FlvFile();
    Status("NetStream.Play.StreamNotFound", "error");
    return;
  }
  state_ = kPlaying;
  size_t videoTags = 0;
  for (const FlvTag& t : flv_.tags) videoTags += t.type == FlvTagType::kVideo;
  const uint32_t end = EndMs();
  fps_ = end > 0 && videoTags > 1 ? (videoTags - 1) * 1000.0 / end : 0;
}

void StreamPlayback::Close() {
  if (audio_) audio_->Flush();
  file_.reset();
  flv_ = FlvFile();
  state_ = kIdle;
  started_ = false;
  timeMs_ = 0;
  next_ = 0;
  audioNext_ = 0;
  decoder_.reset();
  decoderCodec_ = 0;
}

uint32_t StreamPlayback::EndMs() const {
  uint32_t end = 0;
  for (const FlvTag& t : flv_.tags) end = std::max(end, t.timeMs);
  return end;
}

bool StreamPlayback::IsKeyTag(const FlvTag& t) const {
  if (t.type != FlvTagType::kVideo || t.size < 1) return false;
  const uint8_t frameType = (*file_)[t.offset] >> 4;
  return frameType == static_cast<uint8_t>(FlvFrameType::kKey) ||
         frameType == static_cast<uint8_t>(FlvFrameType::kGeneratedKey);
}

double StreamPlayback::BufferLength(double bufferTime) const {
  if (state_ != kPlaying && state_ != kPaused) return 0;
  const double ahead = std::max(0.0, EndMs() - timeMs_);
  return std::min(ahead, std::max(bufferTime, 0.1) * 1000) / 1000.0;
}

void StreamPlayback::Advance(double ms) {
  if (state_ != kPlaying && state_ != kPaused) return;
  if (state_ == kPlaying) {
    if (!started_) {
      Status("NetStream.Play.Start");
      Status("NetStream.Buffer.Full");
      started_ = true;
    } else {
      timeMs_ += ms;
    }
  }
  const auto& tags = flv_.tags;
  // Fallen behind by more than a key frame: the pictures before the last one due are
  // skipped (data and sound before it still go out).
  size_t key = next_;
  for (size_t i = next_; i < tags.size() && tags[i].timeMs <= timeMs_; ++i)
    if (IsKeyTag(tags[i])) key = i;
  for (; audioNext_ < tags.size() && tags[audioNext_].timeMs <= timeMs_ + kAudioLeadMs; ++audioNext_)
    if (tags[audioNext_].type == FlvTagType::kAudio) HandAudio(tags[audioNext_]);
  for (; next_ < key; ++next_) {
    if (tags[next_].type == FlvTagType::kVideo) continue;
    Process(next_);
  }
  for (; next_ < tags.size() && tags[next_].timeMs <= timeMs_; ++next_) Process(next_);
  if (state_ == kPlaying && next_ >= tags.size() && timeMs_ >= EndMs()) {
    timeMs_ = EndMs();
    Status("NetStream.Play.Stop");
    Status("NetStream.Buffer.Empty");
    state_ = kStopped;
    if (audio_) audio_->Finished();
  }
}

void StreamPlayback::Process(size_t index) {
  const FlvTag& t = flv_.tags[index];
  const uint8_t* d = file_->data() + t.offset;
  switch (t.type) {
    case FlvTagType::kVideo: DecodeVideo(t); break;
    case FlvTagType::kAudio: break;  // handed ahead of the clock (HandAudio)
    case FlvTagType::kScript: {
      const uint8_t* p = d;
      AmfValue name;
      if (!ReadAmf0(p, d + t.size, name) || name.type != AmfValue::kString || name.text.empty()) break;
      StreamEvent e;
      e.kind = StreamEvent::kData;
      e.handler = name.text;
      ReadAmf0(p, d + t.size, e.data);  // a damaged value gives what could be read
      events_.push_back(std::move(e));
      break;
    }
  }
}

void StreamPlayback::HandAudio(const FlvTag& t) {
  if (!audio_ || t.size < 1) return;
  const uint8_t* d = file_->data() + t.offset;
  FlvAudioFormat f;
  f.codec = d[0] >> 4;
  f.rateCode = (d[0] >> 2) & 3;
  f.sixteenBit = d[0] & 2;
  f.stereo = d[0] & 1;
  audio_->Audio(f, d + 1, t.size - 1, t.timeMs, timeMs_);
}

void StreamPlayback::DecodeVideo(const FlvTag& t) {
  if (t.size < 2) return;
  const uint8_t* d = file_->data() + t.offset;
  if ((d[0] >> 4) == static_cast<uint8_t>(FlvFrameType::kCommand)) return;
  const uint8_t codec = d[0] & 15;
  if (!decoder_ || codec != decoderCodec_) {
    decoder_ = CreateVideoDecoder(static_cast<VideoCodec>(codec));
    decoderCodec_ = codec;
  }
  if (!decoder_) return;
  size_t skip = 1;
  int cropRight = 0, cropBottom = 0;
  if (codec == static_cast<uint8_t>(VideoCodec::kVp6) || codec == static_cast<uint8_t>(VideoCodec::kVp6Alpha)) {
    // VP6 in FLV: a byte of how many pixels to cut off the right and bottom comes first.
    cropRight = d[1] >> 4;
    cropBottom = d[1] & 15;
    skip = 2;
  }
  if (t.size <= skip) return;
  // The picture is decoded into the last one's storage unless someone still holds it.
  std::shared_ptr<Image> out;
  if (picture_ && picture_.use_count() == 1) out = std::const_pointer_cast<Image>(picture_);
  else out = std::make_shared<Image>();
  if (decoder_->Decode(d + skip, t.size - skip, *out, cropRight, cropBottom)) {
    out->serial = NewImageSerial();  // new pixels, even in the old storage
    picture_ = std::move(out);
    ++serial_;
  }
}

void StreamPlayback::Seek(double seconds) {
  if (!file_) return;
  const double target = std::isfinite(seconds) ? std::max(0.0, seconds * 1000) : 0;
  const auto& tags = flv_.tags;
  size_t at = tags.size();
  bool anyVideo = false;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].type != FlvTagType::kVideo) continue;
    anyVideo = true;
    if (tags[i].timeMs > target) break;
    if (IsKeyTag(tags[i])) at = i;
  }
  if (!anyVideo || at == tags.size()) {
    at = 0;
    while (at < tags.size() && tags[at].timeMs < target) ++at;
  }
  next_ = at;
  timeMs_ = at < tags.size() ? std::min<double>(tags[at].timeMs, target) : target;
  if (anyVideo && at < tags.size()) timeMs_ = tags[at].timeMs;
  // Sound from the new clock on (the part of a tag before it is the sink's to skip).
  audioNext_ = 0;
  while (audioNext_ < tags.size() && tags[audioNext_].timeMs + kAudioSpanMs < timeMs_) ++audioNext_;
  if (decoder_) decoder_->Reset();
  if (audio_) audio_->Flush();
  if (state_ == kStopped) state_ = kPlaying;
  started_ = true;
  Status("NetStream.Seek.Notify");
}

void StreamPlayback::Pause(int mode) {
  if (state_ != kPlaying && state_ != kPaused) return;
  const bool pause = mode < 0 ? state_ == kPlaying : mode > 0;
  state_ = pause ? kPaused : kPlaying;
  if (audio_) audio_->SetPaused(pause);
}

}  // namespace lumadex::swf::video
