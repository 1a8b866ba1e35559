#pragma once
// Writing a payload and its footer (the authoring side of payload/Payload.h).
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumadex::payload {

struct TPayloadItem {
  std::uint8_t Kind = 0;
  std::span<const std::uint8_t> Bytes;  // must stay valid until written
};

// Checks the writer's rules: 1..9999 entries, each smaller than 16 MiB, a notice of at
// most 200 bytes, and a payload whose size fits the footer's 32-bit field. On failure
// `error` names the problem and nothing should be written.
bool CheckPayloadItems(std::span<const TPayloadItem> items, std::string_view notice,
                       std::string& error);

// Size S of the payload that the items give (without the footer).
std::uint64_t PayloadSize(std::span<const TPayloadItem> items);

// Writes the payload followed by its 220-byte footer. Checks the rules first and writes
// nothing when they fail; false also when the stream fails.
bool WritePayload(std::span<const TPayloadItem> items, std::string_view notice,
                  std::ostream& out, std::string& error);

// The same bytes in memory (payload + footer); empty when the rules fail.
std::vector<std::uint8_t> EncodePayload(std::span<const TPayloadItem> items,
                                        std::string_view notice, std::string& error);

}  // namespace lumadex::payload
