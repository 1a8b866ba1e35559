/*
 * Checks which strings links and the send-to-a-friend command hand to the shell, and how short
 * path names are expanded. RecordingShell keeps the strings instead of opening them. FakeFinder
 * answers from a fixed table and logs each query, so the order of lookups can be compared as well
 * as the result. SendToFriend joins both: it expands the path through the finder, then opens the
 * finished mail text through the shell.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <vector>

#include "app/core/Links.h"
#include "base/Gbk.h"

using namespace lumadex::app;

namespace {

struct RecordingShell : IShell {
  std::vector<std::string> opened;
  void Open(const std::string& file) override { opened.push_back(file); }
};

// A file system that knows some entries by their long and short spellings, matching
// ASCII letters without regard to case as Windows does.
class FakeFinder : public IFileFinder {
 public:
  explicit FakeFinder(std::map<std::string, std::string> entries) {
    for (auto& [path, name] : entries) entries_[Lower(path)] = name;
  }
  std::vector<std::string> queries;

  std::optional<std::string> FindStoredName(const std::string& path) override {
    queries.push_back(path);
    auto it = entries_.find(Lower(path));
    // An unknown path gives no name, and LongPathName then keeps that component as it was written.
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

 private:
  static std::string Lower(std::string s) {
    for (auto& c : s)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
  }
  std::map<std::string, std::string> entries_;
};

// The folder is listed under both spellings because lookups go on with the expanded form: after
// C:\PROGRA~1 the next query already starts with C:\Program Files.
FakeFinder Disk() {
  return FakeFinder({
      {"C:\\PROGRA~1", "Program Files"},
      {"C:\\Program Files", "Program Files"},
      {"C:\\Program Files\\MYSAVE~1.SCR", "My Saver.scr"},
      {"C:\\windows", "WINDOWS"},
      {"C:\\WINDOWS\\system32", "system32"},
      {"C:\\WINDOWS\\system32\\sea.scr", "Sea.scr"},
      {"C:\\\x81\x5C", "\x81\x5C"},
      {"C:\\\x81\x5C\\A~1.SCR", "Alpha.scr"},
  });
}

}  // namespace

TEST(OpenLink, OnlyWebAddressesGoToTheShellAsTheyStand) {
  struct Case { const char* link; const char* opened; };
  const Case cases[] = {
      {"http://example.com/a", "http://example.com/a"},
      {"https://example.com", "https://example.com"},
      {"someone@example.com", "mailto:someone@example.com"},
      {"www.example.com", "mailto:www.example.com"},
      {"HTTP://example.com", "mailto:HTTP://example.com"},
      {"httpd.exe", "mailto:httpd.exe"},
      {"http\\..\\x.exe", "mailto:http\\..\\x.exe"},
      {"http:/x", "mailto:http:/x"},
      {"http", "mailto:http"},
      {"htt", "mailto:htt"},
      {"a", "mailto:a"},
      {"C:\\Windows\\notepad.exe", "mailto:C:\\Windows\\notepad.exe"},
  };
  for (const auto& c : cases) {
    RecordingShell shell;
    OpenLink(c.link, shell);
    EXPECT_EQ(shell.opened, (std::vector<std::string>{c.opened})) << c.link;
  }
  RecordingShell shell;
  // An empty link opens nothing at all, not even a bare "mailto:".
  OpenLink("", shell);
  EXPECT_TRUE(shell.opened.empty());
}

TEST(SendToFriend, MailTextByteForByte) {
  const std::string path = "C:\\Program Files\\My Saver.scr";
  // The Chinese parts are converted from this file's UTF-8 to GBK, while the path goes in byte for
  // byte.
  const std::string expect =
      "mailto:?body=" + lumadex::base::Utf8ToGbk("如果要发送本屏保,请将 ") + path +
      lumadex::base::Utf8ToGbk(" 作为附件。") +
      lumadex::base::Utf8ToGbk("收到邮件后将附件中的scr文件保存到本地后用鼠标右键点击即可安装。");
  EXPECT_EQ(SendToFriendText(path), expect);

  auto disk = Disk();
  RecordingShell shell;
  SendToFriend("C:\\PROGRA~1\\MYSAVE~1.SCR", disk, shell);
  EXPECT_EQ(shell.opened, (std::vector<std::string>{expect}));
}

TEST(LongPathName, ResolvesEachComponentFromTheLeft) {
  struct Case { const char* in; const char* out; std::vector<std::string> queries; };
  // Each query contains the components expanded so far. A failed lookup keeps its component and
  // the walk goes on, a trailing backslash adds no query, and the "*" component is not looked up.
  // In the row with "\x81\x5C" the byte 0x5C is the second half of a GBK character, so it must not
  // split the path.
  const std::vector<Case> cases = {
      {"C:\\PROGRA~1\\MYSAVE~1.SCR", "C:\\Program Files\\My Saver.scr",
       {"C:\\PROGRA~1", "C:\\Program Files\\MYSAVE~1.SCR"}},
      {"c:\\WINDOWS\\SYSTEM32\\SEA.SCR", "c:\\WINDOWS\\system32\\Sea.scr",
       {"c:\\WINDOWS", "c:\\WINDOWS\\SYSTEM32", "c:\\WINDOWS\\system32\\SEA.SCR"}},
      {"C:\\PROGRA~1\\NOSUCH~1\\X.SCR", "C:\\Program Files\\NOSUCH~1\\X.SCR",
       {"C:\\PROGRA~1", "C:\\Program Files\\NOSUCH~1", "C:\\Program Files\\NOSUCH~1\\X.SCR"}},
      {"C:\\PROGRA~1\\", "C:\\Program Files\\", {"C:\\PROGRA~1"}},
      {"C:\\", "C:\\", {}},
      {"C:", "C:", {}},
      {"", "", {}},
      {"\\\\server\\share\\DIR~1\\a.scr", "\\\\server\\share\\DIR~1\\a.scr",
       {"\\", "\\\\server\\share\\DIR~1", "\\\\server\\share\\DIR~1\\a.scr"}},
      {"C:\\\x81\x5C\\A~1.SCR", "C:\\\x81\x5C\\Alpha.scr", {"C:\\\x81\x5C", "C:\\\x81\x5C\\A~1.SCR"}},
      {"C:\\PROGRA~1\\*", "C:\\Program Files\\*", {"C:\\PROGRA~1"}},
  };
  for (const auto& c : cases) {
    // The query log grows with each lookup, so each case needs its own disk.
    auto disk = Disk();
    EXPECT_EQ(LongPathName(c.in, disk), c.out) << c.in;
    EXPECT_EQ(disk.queries, c.queries) << c.in;
  }
}
