/*
 * Reads TOML text into a tree of TomlValue nodes and looks values up in it by dotted path.
 * ParseToml clears the root and runs a recursive-descent parser whose methods share one cursor,
 * which they move past the text they take. Table headers choose the table that later pairs are
 * stored in, and inline tables go through the same key and value readers as those pairs. When a
 * reader fails, the cursor stays where it stopped, and the error message takes its line number
 * from there.
 */
#include "tests/conformance/runner/Toml.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace lumadex::conformance {

// Each round looks up one part of the path: for "a.b" the first takes "a" and sets i to 2, the
// second takes "b" and sets i to 4, past the size of 3, which ends the loop. A quoted key that
// itself contains a dot can't be reached this way.
const TomlValue& TomlValue::At(const std::string& path) const {
  static const TomlValue kNoValue;
  const TomlValue* v = this;
  size_t i = 0;
  while (i <= path.size()) {
    size_t dot = path.find('.', i);
    if (dot == std::string::npos) dot = path.size();
    if (v->kind != kTable) return kNoValue;
    auto it = v->table.find(path.substr(i, dot - i));
    if (it == v->table.end()) return kNoValue;
    v = &it->second;
    i = dot + 1;
  }
  return *v;
}

namespace {

class TomlParser {
 public:
  explicit TomlParser(const std::string& s) : s_(s) {}

  bool Parse(TomlValue& root, std::string& error) {
    root.kind = TomlValue::kTable;
    TomlValue* current = &root;
    while (true) {
      SkipBlankLines();
      if (p_ >= s_.size()) return true;
      if (s_[p_] == '[') {
        bool arrayTable = p_ + 1 < s_.size() && s_[p_ + 1] == '[';
        p_ += arrayTable ? 2 : 1;
        std::vector<std::string> keys;
        if (!Keys(keys)) return Fail(error, "bad table name");
        SkipSpaces();
        if (!Take(']') || (arrayTable && !Take(']'))) return Fail(error, "unclosed table header");
        current = &root;
        for (size_t k = 0; k < keys.size(); ++k) {
          // operator[] adds a missing key as a kNone value, so a parent table needs no header of
          // its own.
          TomlValue& next = current->table[keys[k]];
          if (k + 1 == keys.size() && arrayTable) {
            next.kind = TomlValue::kArray;
            // Each [[a]] header appends a fresh element, so the pairs below it don't land in the
            // previous one.
            next.items.emplace_back().kind = TomlValue::kTable;
            current = &next.items.back();
          } else if (next.kind == TomlValue::kArray && !next.items.empty()) {
            current = &next.items.back();  // a table inside the last element
          } else {
            if (next.kind == TomlValue::kNone) next.kind = TomlValue::kTable;
            current = &next;
          }
        }
      } else {
        if (!KeyValue(*current)) return Fail(error, "bad key or value");
      }
      SkipSpaces();
      SkipComment();
      // Only a comment or the line end may follow, so "a = 1 b = 2" fails here. A '\r' passes
      // because SkipBlankLines steps over it.
      if (p_ < s_.size() && s_[p_] != '\n' && s_[p_] != '\r') return Fail(error, "text after a value");
    }
  }

 private:
  bool Fail(std::string& error, const char* what) {
    size_t line = 1;
    for (size_t i = 0; i < p_ && i < s_.size(); ++i) line += s_[i] == '\n';
    error = std::string(what) + " on line " + std::to_string(line);
    return false;
  }
  bool Take(char c) {
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  void SkipSpaces() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  void SkipComment() {
    if (p_ < s_.size() && s_[p_] == '#')
      while (p_ < s_.size() && s_[p_] != '\n') ++p_;
  }
  void SkipBlankLines() {
    while (p_ < s_.size()) {
      SkipSpaces();
      SkipComment();
      if (p_ < s_.size() && (s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
      else break;
    }
  }
  // Inside arrays and inline tables newlines and comments count as space.
  void SkipAllSpace() {
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') ++p_;
      else if (c == '#') SkipComment();
      else break;
    }
  }
  bool Key(std::string& out) {
    SkipSpaces();
    if (p_ < s_.size() && (s_[p_] == '"' || s_[p_] == '\'')) return String(out);
    size_t start = p_;
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_' || s_[p_] == '-')) ++p_;
    out = s_.substr(start, p_ - start);
    return !out.empty();
  }
  bool Keys(std::vector<std::string>& keys) {
    do {
      std::string k;
      if (!Key(k)) return false;
      keys.push_back(std::move(k));
      SkipSpaces();
    } while (Take('.'));
    return true;
  }
  bool KeyValue(TomlValue& table) {
    std::vector<std::string> keys;
    if (!Keys(keys)) return false;
    SkipSpaces();
    if (!Take('=')) return false;
    SkipSpaces();
    TomlValue* t = &table;
    // For "a.b.c = 1" this walks through a and b, making them tables if they are new, and leaves c
    // for the value.
    for (size_t k = 0; k + 1 < keys.size(); ++k) {
      t = &t->table[keys[k]];
      if (t->kind == TomlValue::kNone) t->kind = TomlValue::kTable;
    }
    return Value(t->table[keys.back()]);
  }
  bool String(std::string& out) {
    char q = s_[p_++];
    out.clear();
    // The opening quote is already taken, so two more of the same kind make it a triple quote; a
    // plain "" stays an empty string.
    bool multi = s_.compare(p_, 2, std::string(2, q)) == 0;
    if (multi) {
      p_ += 2;
      if (p_ < s_.size() && s_[p_] == '\n') ++p_;
    }
    while (p_ < s_.size()) {
      char c = s_[p_++];
      if (c == q && (!multi || s_.compare(p_, 2, std::string(2, q)) == 0)) {
        if (multi) p_ += 2;
        return true;
      }
      // Backslashes are escapes in double-quoted strings only; between single quotes they are
      // ordinary text.
      if (c == '\\' && q == '"' && p_ < s_.size()) {
        char e = s_[p_++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case 'u':
          case 'U': {
            size_t n = e == 'u' ? 4 : 8;
            unsigned long cp = std::strtoul(s_.substr(p_, n).c_str(), nullptr, 16);
            p_ += n;
            AppendUtf8(out, static_cast<uint32_t>(cp));
            break;
          }
          default: out += e; break;
        }
        continue;
      }
      if (c == '\n' && !multi) return false;
      out += c;
    }
    return false;
  }
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool Value(TomlValue& v) {
    if (p_ >= s_.size()) return false;
    char c = s_[p_];
    if (c == '"' || c == '\'') {
      v.kind = TomlValue::kString;
      return String(v.str);
    }
    if (c == '[') {
      ++p_;
      v.kind = TomlValue::kArray;
      SkipAllSpace();
      // Testing for the bracket before each element accepts both [] and a trailing comma as in [1,
      // 2,]. At the end of the text Value returns false, which ends the loop.
      while (!Take(']')) {
        if (!Value(v.items.emplace_back())) return false;
        SkipAllSpace();
        if (Take(',')) {
          SkipAllSpace();
          continue;
        }
        SkipAllSpace();
        if (!Take(']')) return false;
        break;
      }
      return true;
    }
    if (c == '{') {
      ++p_;
      v.kind = TomlValue::kTable;
      SkipAllSpace();
      while (!Take('}')) {
        if (!KeyValue(v)) return false;
        SkipAllSpace();
        if (Take(',')) SkipAllSpace();
      }
      return true;
    }
    // The two words must be tested before the number scan, which accepts letters and would take
    // them as a number.
    if (s_.compare(p_, 4, "true") == 0) {
      p_ += 4;
      v.kind = TomlValue::kBool;
      v.boolean = true;
      return true;
    }
    if (s_.compare(p_, 5, "false") == 0) {
      p_ += 5;
      v.kind = TomlValue::kBool;
      v.boolean = false;
      return true;
    }
    size_t start = p_;
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.' || s_[p_] == '+' ||
                              s_[p_] == '-' || s_[p_] == '_'))
      ++p_;
    std::string num;
    // Underscores only group digits: 1_000 becomes 1000 here, since strtod would stop at the first
    // one.
    for (size_t i = start; i < p_; ++i)
      if (s_[i] != '_') num += s_[i];
    if (num.empty()) return false;
    char* end = nullptr;
    v.kind = TomlValue::kNumber;
    if (num == "inf" || num == "+inf") v.num = HUGE_VAL;
    else if (num == "-inf") v.num = -HUGE_VAL;
    else if (num.compare(0, 2, "0x") == 0) v.num = static_cast<double>(std::strtoll(num.c_str() + 2, &end, 16));
    else v.num = std::strtod(num.c_str(), &end);
    return true;
  }

  // A reference, not a copy: the text must outlive the parser, as it does within ParseToml.
  const std::string& s_;
  size_t p_ = 0;
};

}  // namespace

bool ParseToml(const std::string& text, TomlValue& root, std::string& error) {
  // Without this reset, values from an earlier parse would mix with the new ones.
  root = TomlValue{};
  return TomlParser(text).Parse(root, error);
}

}  // namespace lumadex::conformance
