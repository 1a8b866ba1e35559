#pragma once
// Playing an FLV file as NetStream does: a clock that the movie's frames advance, the
// video tags decoded up to it, script data tags (onMetaData, onCuePoint, ...) and status
// changes given out as events for the script layer to deliver, and audio tags handed to
// a sink. Pause, seek (to the key frame at or before the time asked for) and close.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/swf/video/Amf0.h"
#include "player/swf/video/Flv.h"
#include "player/swf/video/FlvAudio.h"
#include "player/swf/video/VideoDecoder.h"

namespace lumadex::swf::video {

struct StreamEvent {
  enum Kind : uint8_t { kStatus, kData } kind = kStatus;
  std::string code, level;   // kStatus: "NetStream.Play.Start", "status"
  std::string handler;       // kData: the method to call ("onMetaData", "onCuePoint", ...)
  AmfValue data;             // kData: its argument
};

class StreamPlayback {
 public:
  // Starts playing `file` from its beginning; a file that is not FLV (or none: null)
  // reports NetStream.Play.StreamNotFound.
  void Play(std::shared_ptr<const std::vector<uint8_t>> file);
  // How far ahead of the clock audio tags go to the sink.
  static constexpr double kAudioLeadMs = 500;

  // Moves the clock on by `ms` (unless paused or stopped) and processes every tag due
  // (audio tags up to kAudioLeadMs ahead).
  void Advance(double ms);
  // To the key frame at or before `seconds`.
  void Seek(double seconds);
  // 1 pause, 0 resume, -1 toggle.
  void Pause(int mode);
  void Close();

  double Time() const { return timeMs_ / 1000.0; }
  // Seconds of the file ahead of the clock that count as buffered (at most bufferTime,
  // the whole file being at hand).
  double BufferLength(double bufferTime) const;
  size_t BytesTotal() const { return file_ ? file_->size() : 0; }
  bool Active() const { return state_ == kPlaying || state_ == kPaused || !events_.empty(); }
  double CurrentFps() const { return state_ == kPlaying ? fps_ : 0; }

  std::vector<StreamEvent> TakeEvents() { return std::move(events_); }
  // The picture to show (null before the first decoded frame) and a number that changes
  // with it.
  const std::shared_ptr<const Image>& Picture() const { return picture_; }
  uint64_t PictureSerial() const { return serial_; }

  void SetAudioSink(std::shared_ptr<FlvAudioSink> sink) { audio_ = std::move(sink); }

 private:
  enum State : uint8_t { kIdle, kPlaying, kPaused, kStopped };
  void Status(const char* code, const char* level = "status");
  void Process(size_t index);
  void HandAudio(const FlvTag& t);
  void DecodeVideo(const FlvTag& t);
  bool IsKeyTag(const FlvTag& t) const;
  uint32_t EndMs() const;

  std::shared_ptr<const std::vector<uint8_t>> file_;
  FlvFile flv_;
  State state_ = kIdle;
  bool started_ = false;       // Play.Start went out
  double timeMs_ = 0;
  size_t next_ = 0;            // the first tag not processed yet (audio tags aside)
  size_t audioNext_ = 0;       // the first audio tag not handed to the sink yet
  std::vector<StreamEvent> events_;
  std::unique_ptr<VideoDecoder> decoder_;
  uint8_t decoderCodec_ = 0;
  std::shared_ptr<const Image> picture_;
  uint64_t serial_ = 0;
  double fps_ = 0;
  std::shared_ptr<FlvAudioSink> audio_;
};

}  // namespace lumadex::swf::video
