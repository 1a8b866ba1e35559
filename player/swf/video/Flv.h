#pragma once
// The FLV file format: a header and tags of audio, video and script data, each with its
// time. Reading keeps offsets into the caller's data; a truncated file gives the tags
// that are whole, damaged tag sizes end the list.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumadex::swf::video {

enum class FlvTagType : uint8_t { kAudio = 8, kVideo = 9, kScript = 18 };

// FLV video tags: the frame type in the upper four bits of the first byte.
enum class FlvFrameType : uint8_t { kKey = 1, kInter = 2, kDisposable = 3, kGeneratedKey = 4, kCommand = 5 };

struct FlvTag {
  FlvTagType type = FlvTagType::kScript;
  uint32_t timeMs = 0;
  size_t offset = 0, size = 0;   // the tag's data in the file
};

struct FlvFile {
  bool hasAudio = false, hasVideo = false;   // as the header declares
  bool truncated = false;                    // the data ended inside a tag
  std::vector<FlvTag> tags;
};

// False when the data is not an FLV file.
bool ParseFlv(const uint8_t* data, size_t size, FlvFile& out);

}  // namespace lumadex::swf::video
