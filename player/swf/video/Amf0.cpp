/*
 * Decodes one AMF0 value by recursive descent: Value reads a marker byte and dispatches on it, and
 * Props and the strict array case call Value again for their members. One In carries the read
 * position, the end and the entry count through all levels, and the first failure unwinds them
 * all.
 */
#include "player/swf/video/Amf0.h"

#include <cstring>

namespace lumadex::swf::video {

namespace {

// Bounds the recursion, and so the stack: the outermost value is at depth 0, and one at depth 33
// is refused.
constexpr int kMaxDepth = 32;
// Entries across one value: a damaged count must not make us loop for long.
constexpr size_t kMaxEntries = 100000;

enum Marker : uint8_t {
  kNumberMarker = 0, kBoolMarker = 1, kStringMarker = 2, kObjectMarker = 3, kNullMarker = 5, kUndefinedMarker = 6,
  kReferenceMarker = 7, kEcmaArrayMarker = 8, kObjectEndMarker = 9, kStrictArrayMarker = 10, kDateMarker = 11,
  kLongStringMarker = 12,
};

struct In {
  // A reference to the caller's pointer, so it can have moved even when reading fails.
  const uint8_t*& p;
  const uint8_t* end;
  size_t entries = 0;
  bool Has(size_t n) const { return static_cast<size_t>(end - p) >= n; }
  // Big-endian, up to four bytes: 01 02 gives 258. It checks no bounds, so Has must come first.
  uint32_t U(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | *p++;
    return v;
  }
  bool Double(double& d) {
    if (!Has(8)) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | *p++;
    std::memcpy(&d, &bits, 8);
    return true;
  }
  bool String(std::string& s, bool isLong) {
    const int lenBytes = isLong ? 4 : 2;
    if (!Has(lenBytes)) return false;
    const uint32_t n = U(lenBytes);
    if (!Has(n)) return false;
    s.assign(reinterpret_cast<const char*>(p), n);
    p += n;
    return true;
  }
  // Name/value pairs up to the empty name and end marker.
  bool Props(AmfValue& out, int depth) {
    while (true) {
      std::string name;
      if (!String(name, false)) return false;
      // An empty name ends the object only when the end marker follows; otherwise it is an
      // ordinary property name.
      if (name.empty() && Has(1) && *p == kObjectEndMarker) {
        ++p;
        return true;
      }
      if (++entries > kMaxEntries) return false;
      AmfValue v;
      const bool ok = Value(v, depth + 1);
      // Stored before the result is checked, so a half-read member stays in the tree.
      out.props.push_back({std::move(name), std::move(v)});
      if (!ok) return false;
    }
  }
  bool Value(AmfValue& out, int depth) {
    if (depth > kMaxDepth || !Has(1)) return false;
    const uint8_t marker = *p++;
    switch (marker) {
      case kNumberMarker: out.type = AmfValue::kNumber; return Double(out.number);
      case kBoolMarker:
        if (!Has(1)) return false;
        out.type = AmfValue::kBool;
        out.number = *p++ ? 1 : 0;
        return true;
      case kStringMarker: case kLongStringMarker:
        out.type = AmfValue::kString;
        return String(out.text, marker == kLongStringMarker);
      case kObjectMarker: out.type = AmfValue::kObject; return Props(out, depth);
      case kEcmaArrayMarker:
        if (!Has(4)) return false;
        U(4);  // a count that writers often get wrong: the end marker is what ends it
        out.type = AmfValue::kObject;
        return Props(out, depth);
      case kStrictArrayMarker: {
        if (!Has(4)) return false;
        const uint32_t n = U(4);
        out.type = AmfValue::kArray;
        // The count is not used to reserve memory: a huge one fails as soon as the data or the
        // entry budget runs out.
        for (uint32_t i = 0; i < n; ++i) {
          if (++entries > kMaxEntries) return false;
          AmfValue v;
          const bool ok = Value(v, depth + 1);
          out.items.push_back(std::move(v));
          if (!ok) return false;
        }
        return true;
      }
      case kDateMarker:
        out.type = AmfValue::kDate;
        if (!Double(out.number) || !Has(2)) return false;
        p += 2;  // time zone: unused, as in the players
        return true;
      case kNullMarker: out.type = AmfValue::kNull; return true;
      case kUndefinedMarker: out.type = AmfValue::kUndefined; return true;
      case kReferenceMarker:
        // A reference to an earlier object: given as undefined rather than shared.
        if (!Has(2)) return false;
        p += 2;
        out.type = AmfValue::kUndefined;
        return true;
      default: return false;
    }
  }
};

}  // namespace

// Props and items are appended to, so `out` should be a fresh value. The entry budget starts anew
// with each call.
bool ReadAmf0(const uint8_t*& p, const uint8_t* end, AmfValue& out) {
  if (!p || p >= end) return false;
  In in{p, end};
  return in.Value(out, 0);
}

}  // namespace lumadex::swf::video
