#pragma once
// The authoring side's rules for what goes into a payload: how texts are encoded, how
// the information entry is written, how a picture is typed.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "payload/Picture.h"

namespace lumadex::payload {

// Text given by the author, as the saver shows it (GBK): valid UTF-8 (a leading UTF-8
// byte-order mark dropped) is converted; anything else is taken to be GBK already.
std::string AuthorText(std::string_view text);

// The information entry as the authoring tool writes it: "[other]", then hint1, hint2,
// title, url1, url2, url3, each "key=value" (empty where not given), CR LF line ends,
// and one empty line at the end. The values are GBK already.
struct TInfoValues {
  std::string Hint1, Hint2, Title, Url1, Url2, Url3;
};
std::string ComposeInfo(const TInfoValues& v);

// Entry kind of picture `number` (1 or 2) in the given format; 0 for an unknown format.
std::uint8_t PictureKind(int number, TPictureFormat format);

// The notice the tool writes into the footer unless the author gives one.
inline constexpr std::string_view kDefaultNotice =
    "Lumadex screen saver content, appended by the lumadex authoring tool.";

}  // namespace lumadex::payload
