/*
 * Prepares authored content: text becomes GBK, info values become an INI-style section, and a
 * picture's number and format become a kind byte.
 */
#include "payload/Authoring.h"

#include "base/Gbk.h"
#include "payload/Payload.h"

namespace lumadex::payload {

std::string AuthorText(std::string_view text) {
  // Bytes that are not valid UTF-8 pass through unconverted.
  if (!base::IsValidUtf8(text)) return std::string(text);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return base::Utf8ToGbk(text);
}

std::string ComposeInfo(const TInfoValues& v) {
  std::string s = "[other]\r\n";
  auto put = [&](const char* key, const std::string& value) {
    s += key;
    s += '=';
    s += value;
    s += "\r\n";
  };
  put("hint1", v.Hint1);
  put("hint2", v.Hint2);
  put("title", v.Title);
  put("url1", v.Url1);
  put("url2", v.Url2);
  put("url3", v.Url3);
  s += "\r\n";
  return s;
}

// Every number other than 1 selects the second image's kind; an unknown format yields 0.
std::uint8_t PictureKind(int number, TPictureFormat format) {
  switch (format) {
    case TPictureFormat::Jpeg: return number == 1 ? pekImage1Jpeg : pekImage2Jpeg;
    case TPictureFormat::Gif: return number == 1 ? pekImage1Gif : pekImage2Gif;
    case TPictureFormat::Unknown: break;
  }
  return 0;
}

}  // namespace lumadex::payload
