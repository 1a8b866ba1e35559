#pragma once
// A reader for the part of TOML that the cases' test.toml files use: comments, tables
// ([a.b], [[a.b]]), dotted and quoted keys, strings (basic and literal), integers,
// floats, booleans, arrays and inline tables.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumadex::conformance {

struct TomlValue {
  enum Kind { kNone, kString, kNumber, kBool, kArray, kTable } kind = kNone;
  std::string str;
  double num = 0;
  bool boolean = false;
  std::vector<TomlValue> items;                    // kArray
  std::map<std::string, TomlValue> table;          // kTable

  bool Is(Kind k) const { return kind == k; }
  // Member of a table by a dotted path ("approximations.epsilon"); a kNone value when
  // missing.
  const TomlValue& At(const std::string& dottedPath) const;
  double Number(double otherwise) const { return kind == kNumber ? num : otherwise; }
  bool Bool(bool otherwise) const { return kind == kBool ? boolean : otherwise; }
  std::string String(const std::string& otherwise = "") const { return kind == kString ? str : otherwise; }
};

// Parses a document into its root table. False with `error` set on text it cannot read.
bool ParseToml(const std::string& text, TomlValue& root, std::string& error);

}  // namespace lumadex::conformance
