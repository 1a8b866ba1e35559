// The video decoders over FFmpeg's libavcodec: Sorenson H.263 ("flv"), On2 VP6 ("vp6f"),
// VP6 with alpha ("vp6a") and Screen Video 1 and 2 ("flashsv", "flashsv2"). The Windows
// and 32-bit Linux builds link a libavcodec built with these decoders only (scripts/setup).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "player/swf/video/Picture.h"
#include "player/swf/video/VideoDecoder.h"

namespace lumadex::swf::video {

namespace {

AVCodecID CodecId(VideoCodec c) {
  switch (c) {
    case VideoCodec::kSorensonH263: return AV_CODEC_ID_FLV1;
    case VideoCodec::kVp6: return AV_CODEC_ID_VP6F;
    case VideoCodec::kVp6Alpha: return AV_CODEC_ID_VP6A;
    case VideoCodec::kScreenVideo: return AV_CODEC_ID_FLASHSV;
    case VideoCodec::kScreenVideo2: return AV_CODEC_ID_FLASHSV2;
    default: return AV_CODEC_ID_NONE;
  }
}

class AvDecoder final : public VideoDecoder {
 public:
  ~AvDecoder() override {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&ctx_);
  }

  bool Open(VideoCodec codec) {
    codec_ = codec;
    const AVCodec* c = avcodec_find_decoder(CodecId(codec));
    if (!c) return false;
    ctx_ = avcodec_alloc_context3(c);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!ctx_ || !packet_ || !frame_) return false;
    ctx_->max_pixels = kMaxVideoPixels;
    ctx_->thread_count = 1;
    // Damaged data is concealed from what decoded, never reported to the user.
    ctx_->err_recognition = 0;
    return avcodec_open2(ctx_, c, nullptr) == 0;
  }

  bool Decode(const uint8_t* data, size_t size, Image& out, int cropRight, int cropBottom) override {
    if (!data || size == 0 || size > (1u << 26)) return false;
    // The bitstream readers look a little past the end: the copy is padded with zeros.
    buf_.assign(data, data + size);
    buf_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet_->data = buf_.data();
    packet_->size = static_cast<int>(size);
    // Screen Video 2 keeps its key frames: the blocks of later frames start from them
    // (their unchanged rows, and the data their compression is primed with).
    packet_->flags = IsKeyFrame(codec_, data, size) ? AV_PKT_FLAG_KEY : 0;
    bool got = false;
    if (avcodec_send_packet(ctx_, packet_) == 0) {
      while (avcodec_receive_frame(ctx_, frame_) == 0) {
        got = Convert(cropRight, cropBottom, out) || got;
        av_frame_unref(frame_);
      }
    }
    packet_->data = nullptr;
    packet_->size = 0;
    return got;
  }

  void Reset() override { avcodec_flush_buffers(ctx_); }

 private:
  bool Convert(int cropRight, int cropBottom, Image& out) {
    const int w = frame_->width - std::max(0, cropRight), h = frame_->height - std::max(0, cropBottom);
    if (w <= 0 || h <= 0 || w > kMaxVideoSide || h > kMaxVideoSide) return false;
    switch (frame_->format) {
      case AV_PIX_FMT_YUV420P:
      case AV_PIX_FMT_YUVA420P: {
        Planes p;
        p.y = frame_->data[0];
        p.u = frame_->data[1];
        p.v = frame_->data[2];
        p.yStride = frame_->linesize[0];
        p.uStride = frame_->linesize[1];
        p.vStride = frame_->linesize[2];
        if (frame_->format == AV_PIX_FMT_YUVA420P) {
          p.a = frame_->data[3];
          p.aStride = frame_->linesize[3];
        }
        YuvToBgra(p, w, h, out);
        return true;
      }
      case AV_PIX_FMT_BGR24: Bgr24ToBgra(frame_->data[0], frame_->linesize[0], w, h, out); return true;
      default: return false;
    }
  }

  VideoCodec codec_ = VideoCodec::kSorensonH263;
  AVCodecContext* ctx_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::vector<uint8_t> buf_;
};

}  // namespace

std::unique_ptr<VideoDecoder> CreateVideoDecoder(VideoCodec codec, Deblocking deblocking) {
  (void)deblocking;
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
  auto d = std::make_unique<AvDecoder>();
  if (CodecId(codec) == AV_CODEC_ID_NONE || !d->Open(codec)) return nullptr;
  return d;
}

}  // namespace lumadex::swf::video
