// Editing a field as its user does (TextEditing.cpp): typing through restrict and
// maxChars, the editing keys, paste, copy and cut, and the caret a click places. Fields
// use the test font (TextTestUtil.h): a letter is 120 twips wide at size 12, and the text
// starts 40 twips into the box.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "player/swf/text/Encoding.h"
#include "tests/unit/text/TextTestUtil.h"

namespace lumadex::swf::test {
namespace {

class Editing : public ::testing::Test {
 protected:
  std::shared_ptr<FontLibrary> lib = std::make_shared<FontLibrary>(FontMovie(), nullptr);

  std::unique_ptr<TextField> InputField() {
    auto f = TestField(lib, 400, 100);
    f->SetEditable(true);
    f->SetSelection(0, 0);
    return f;
  }
};

TEST_F(Editing, TypedInputRespectsMaxCharsAndTheCaret) {
  auto f = InputField();
  f->SetMaxChars(4);
  for (char32_t c : U"abcdef") f->Type(c);
  EXPECT_EQ(f->Text(), "abcd");
  f->Press(TextField::Key::kLeft);
  f->Press(TextField::Key::kBackspace);
  EXPECT_EQ(f->Text(), "abd");
  f->Type(U'中');
  EXPECT_EQ(f->Text(), "ab中d");
  f->SetSelection(1, 3);
  f->Type(U'x');
  EXPECT_EQ(f->Text(), "axd");
  f->Press(TextField::Key::kEnter);
  EXPECT_EQ(f->Text(), "axd") << "a single-line field takes no line break";
  f->SetMultiline(true);
  f->Press(TextField::Key::kEnter);
  EXPECT_EQ(f->Text(), "ax\rd");
  f->SetEditable(false);
  f->Type(U'y');
  EXPECT_EQ(f->Text(), "ax\rd");
}

TEST_F(Editing, RestrictLetsThroughWhatItListsAndFoldsCase) {
  struct Case {
    std::optional<std::string> restrict;
    std::u32string typed;
    std::string kept;
  } cases[] = {
      {std::nullopt, U"aZ9 ~", "aZ9 ~"},
      {"bc", U"aAbBcCdD", "bbcc"},       // B and C come in as the letters allowed
      {"A-Z", U"abC1", "ABC"},
      {"^0-9", U"a1b2", "ab"},
      {"a-z^x", U"xyz", "yz"},           // "^" excludes from what came before
      {"\\-0-9", U"-5a^", "-5"},         // an escaped dash is a character, not a range
      {"\\^", U"a^", "^"},
      {"", U"abc", ""},                  // an empty pattern allows nothing
  };
  for (const auto& c : cases) {
    auto f = InputField();
    f->SetRestrict(c.restrict);
    for (char32_t cp : c.typed) f->Type(cp);
    EXPECT_EQ(f->Text(), c.kept) << (c.restrict ? *c.restrict : "(none)");
  }
}

TEST_F(Editing, PasteTypesTheClipboardIntoTheSelection) {
  auto f = InputField();
  f->SetRestrict("bc");
  f->SetMaxChars(3);
  EXPECT_TRUE(f->Paste("abcabc"));
  EXPECT_EQ(f->Text(), "bcb");
  f->SetSelection(0, 3);
  EXPECT_FALSE(f->Paste("")) << "an empty paste leaves the selected text";
  EXPECT_EQ(f->Text(), "bcb");
  EXPECT_TRUE(f->Paste("cc"));
  EXPECT_EQ(f->Text(), "cc");

  auto lines = InputField();
  EXPECT_TRUE(lines->Paste("a\r\nb\nc"));
  EXPECT_EQ(lines->Text(), "abc") << "a single-line field drops line breaks";
  lines->SetText("");
  lines->SetMultiline(true);
  lines->SetSelection(0, 0);
  EXPECT_TRUE(lines->Paste("a\r\nb\nc"));
  EXPECT_EQ(lines->Text(), "a\rb\rc");
  EXPECT_EQ(lines->SelectionBegin(), 5);
}

TEST_F(Editing, CopyAndCutTakeTheSelectionButNotFromAPasswordField) {
  for (bool password : {false, true}) {
    auto f = InputField();
    f->SetPassword(password);
    f->SetText("secret");
    f->SetSelection(1, 4);
    std::string clip = "before";
    EXPECT_EQ(f->Copy(clip), !password);
    EXPECT_EQ(clip, password ? "before" : "ecr");
    clip = "before";
    EXPECT_EQ(f->Cut(clip), !password);
    EXPECT_EQ(clip, password ? "before" : "ecr");
    EXPECT_EQ(f->Text(), password ? "secret" : "set");
  }
}

TEST_F(Editing, TheSelectionStartsAtTheStartAndStaysInsideTheText) {
  auto f = TestField(lib, 400, 100);
  f->SetText("abcd");
  f->ReplaceSel("|");
  EXPECT_EQ(f->Text(), "|abcd") << "a field never focused has its caret at the start";
  f->SetSelection(3, 5);
  f->SetText("ab");
  f->ReplaceSel("x");
  EXPECT_EQ(f->Text(), "abx") << "a selection past a shortened text ends at its end";
  f->SetEditable(true);
  f->SetSelection(1, 9);
  f->SetText("");
  EXPECT_FALSE(f->Press(TextField::Key::kBackspace));
  std::string clip;
  EXPECT_FALSE(f->Copy(clip));
}

TEST_F(Editing, ACaretGoesToTheGapNearestTheClick) {
  auto f = InputField();
  f->SetMultiline(true);
  f->SetText("abc\rde");
  const int32_t left = 40, firstLine = 100, secondLine = 100 + 239;
  struct Case {
    int32_t x, y;
    int caret;
  } cases[] = {
      {0, firstLine, 0},                 // left of the text
      {left + 50, firstLine, 0},         // the left half of "a"
      {left + 70, firstLine, 1},         // its right half
      {left + 250, firstLine, 2},
      {left + 2000, firstLine, 3},       // past the end of the line: before its break
      {left + 130, secondLine, 5},
      {left + 2000, 5000, 6},            // below the text: the last line
  };
  for (const auto& c : cases) EXPECT_EQ(f->CaretIndexAt(c.x, c.y), c.caret) << c.x << "," << c.y;
}

TEST_F(Editing, ComposedTextShowsAtTheCaretUntilCommittedOrTakenAway) {
  auto f = InputField();
  f->SetText("ab");
  f->SetSelection(1, 1);
  // Each preedit replaces the one before it; the caret goes where the input method says.
  EXPECT_TRUE(f->SetComposition("x", -1));
  EXPECT_TRUE(f->SetComposition("xyz", 1));
  EXPECT_EQ(f->Text(), "axyzb");
  EXPECT_EQ(f->SelectionBegin(), 2);
  EXPECT_TRUE(f->Composing());
  // An empty preedit takes the composed text away again.
  EXPECT_TRUE(f->SetComposition("", -1));
  EXPECT_EQ(f->Text(), "ab");
  EXPECT_EQ(f->SelectionEnd(), 1);
  EXPECT_FALSE(f->Composing());
  EXPECT_FALSE(f->SetComposition("", -1)) << "nothing to take away";

  // A composition replaces the selection; committing keeps the text, caret where it began.
  f->SetSelection(0, 2);
  f->SetComposition("中\n文", -1);
  EXPECT_EQ(f->Text(), "中文") << "no line break enters a preedit";
  EXPECT_TRUE(f->CommitComposition());
  EXPECT_FALSE(f->CommitComposition());
  EXPECT_EQ(f->Text(), "中文");
  EXPECT_EQ(f->SelectionBegin(), 0);
  EXPECT_EQ(f->SelectionEnd(), 0);

  // Setting the text ends a composition; a field the user cannot edit takes none.
  f->SetComposition("q", -1);
  f->SetText("new");
  EXPECT_FALSE(f->Composing());
  f->SetEditable(false);
  EXPECT_FALSE(f->SetComposition("q", -1));
  EXPECT_EQ(f->Text(), "new");
}

}  // namespace
}  // namespace lumadex::swf::test
