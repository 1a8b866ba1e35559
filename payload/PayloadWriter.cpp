/*
 * Serialises a list of typed byte blocks into a head holding a marker, the total size and one word
 * per item, then the item bytes back to back, a closing marker and a fixed-length footer. The
 * footer repeats the size and carries the notice. The limits are checked before the first byte
 * goes out, and the later narrowing casts rely on them. The in-memory variant runs the same writer
 * over a string stream.
 */
#include "payload/PayloadWriter.h"

#include <sstream>

#include "payload/Payload.h"

namespace lumadex::payload {

namespace {

// Shifting out the lowest byte first makes the result independent of the host's byte order:
// 0x01020304 becomes 04 03 02 01.
void PutLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::uint64_t PayloadSize(std::span<const TPayloadItem> items) {
  std::uint64_t s = kPayloadHeadSize + 4ull * items.size() + kPayloadTailSize;
  for (const auto& it : items) s += it.Bytes.size();
  return s;
}

bool CheckPayloadItems(std::span<const TPayloadItem> items, std::string_view notice,
                       std::string& error) {
  if (items.empty()) {
    error = "a payload needs at least one entry";
    return false;
  }
  if (items.size() > kMaxEntries) {
    error = "a payload holds at most 9999 entries, not " + std::to_string(items.size());
    return false;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].Bytes.size() > kMaxEntrySize) {
      error = "entry " + std::to_string(i + 1) + " has " + std::to_string(items[i].Bytes.size()) +
              " bytes; an entry must be smaller than 16 MiB (16777216 bytes)";
      return false;
    }
  }
  if (notice.size() > kNoticeSize) {
    error = "the notice has " + std::to_string(notice.size()) + " bytes; at most 200 fit";
    return false;
  }
  // The sum is kept in 64 bits so that many large entries exceed the limit here instead of
  // wrapping to a small 32-bit size.
  if (PayloadSize(items) > 0xFFFFFFFFull) {
    error = "the payload would be 4 GiB or larger";
    return false;
  }
  return true;
}

bool WritePayload(std::span<const TPayloadItem> items, std::string_view notice,
                  std::ostream& out, std::string& error) {
  if (!CheckPayloadItems(items, notice, error)) return false;
  const auto size = static_cast<std::uint32_t>(PayloadSize(items));

  std::string head(kPayloadMarker);
  PutLe32(head, size);
  PutLe32(head, static_cast<std::uint32_t>(items.size()));
  // The size fills the low 24 bits and Kind the top byte, so the entry size limit keeps them from
  // overlapping: kind 2 with 5 bytes gives 0x02000005.
  for (const auto& it : items)
    PutLe32(head, static_cast<std::uint32_t>(it.Bytes.size()) | std::uint32_t{it.Kind} << 24);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  for (const auto& it : items)
    out.write(reinterpret_cast<const char*>(it.Bytes.data()),
              static_cast<std::streamsize>(it.Bytes.size()));
  out.write(kPayloadMarker.data(), static_cast<std::streamsize>(kPayloadMarker.size()));

  std::string footer(kFooterTag);
  PutLe32(footer, size);
  footer.append(notice);
  // Zero padding keeps the footer length constant; the subtraction cannot wrap because the notice
  // length was checked first.
  footer.append(kNoticeSize - notice.size(), '\0');
  footer.append(kFooterTag);
  out.write(footer.data(), static_cast<std::streamsize>(footer.size()));
  // A failed write leaves the stream in a failed state, so one test after the last write covers
  // them all.
  if (!out) {
    error = "writing the payload failed";
    return false;
  }
  return true;
}

std::vector<std::uint8_t> EncodePayload(std::span<const TPayloadItem> items,
                                        std::string_view notice, std::string& error) {
  std::ostringstream out(std::ios::binary);
  if (!WritePayload(items, notice, out, error)) return {};
  const std::string s = std::move(out).str();
  return {s.begin(), s.end()};
}

}  // namespace lumadex::payload
