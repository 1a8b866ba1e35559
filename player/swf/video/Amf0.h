#pragma once
// AMF0, the encoding of FLV script data (onMetaData, onCuePoint): numbers, booleans,
// strings, objects, ECMA and strict arrays, dates, null and undefined. Read into a plain
// tree that the script layer turns into objects.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumadex::swf::video {

struct AmfProp;

struct AmfValue {
  enum Type : uint8_t { kUndefined, kNull, kNumber, kBool, kString, kObject, kArray, kDate };
  Type type = kUndefined;
  double number = 0;                                    // numbers, booleans, dates (ms)
  std::string text;
  std::vector<AmfProp> props;                           // objects and ECMA arrays, in file order
  std::vector<AmfValue> items;                          // strict arrays
};

struct AmfProp {
  std::string name;
  AmfValue value;
};

// Reads one value at `p`, advancing it. False when the data is damaged or nested too
// deeply; what was read so far stays in `out`.
bool ReadAmf0(const uint8_t*& p, const uint8_t* end, AmfValue& out);

}  // namespace lumadex::swf::video
