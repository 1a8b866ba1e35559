/*
 * Converts script values to and from AMF0 bytes, and wraps them in the .sol file layout of shared
 * objects. Writer appends to a byte vector and Reader walks one with a bounds-checked position;
 * both recurse through nested objects and carry a depth that limits the recursion. Each keeps a
 * table of objects for the reference type, which lets shared and cyclic structures be expressed.
 * WriteSol puts a header and length around the records from WriteAmfRecords, and ReadSol checks
 * the header before storing the records one by one. Reading functions return false on malformed or
 * short input, and callers give up at once.
 */
#include "player/swf/avm1/builtins/Amf0.h"

#include <cstring>
#include <unordered_map>

#include "player/swf/avm1/builtins/Boxed.h"
#include "player/swf/avm1/builtins/XmlNode.h"

namespace lumadex::swf::avm1 {

namespace {

enum AmfType : uint8_t {
  kAmfNumber = 0x00,
  kAmfBoolean = 0x01,
  kAmfString = 0x02,
  kAmfObject = 0x03,
  kAmfNull = 0x05,
  kAmfUndefined = 0x06,
  kAmfReference = 0x07,
  kAmfEcmaArray = 0x08,
  kAmfObjectEnd = 0x09,
  kAmfStrictArray = 0x0A,
  kAmfDate = 0x0B,
  kAmfLongString = 0x0C,
  kAmfXml = 0x0F,
  kAmfTypedObject = 0x10,
};

// Values that are not stored at all.
bool Skipped(const Value& v) {
  Object* o = v.AsObject();
  return o && (o->Kind() == ObjectKind::kFunction || o->Kind() == ObjectKind::kDisplay ||
               o->Kind() == ObjectKind::kSuper);
}

class Writer {
 public:
  Writer(Vm& vm, std::vector<uint8_t>& out) : vm_(vm), out_(out) {}

  void U8(uint8_t b) { out_.push_back(b); }
  // Multi-byte numbers go out high byte first, whatever the host's order; U32 and Double build on
  // this.
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v >> 8));
    U8(static_cast<uint8_t>(v));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v >> 16));
    U16(static_cast<uint16_t>(v));
  }
  // Copies the bit pattern unchanged: 1.0 becomes 3F F0 followed by six zero bytes.
  void Double(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    U32(static_cast<uint32_t>(bits >> 32));
    U32(static_cast<uint32_t>(bits));
  }
  // A bare name without a type byte. The length field has 16 bits, so longer names are cut to
  // 65535 bytes to keep length and content in step.
  void Key(const std::string& k) {
    size_t n = std::min<size_t>(k.size(), 0xFFFF);
    U16(static_cast<uint16_t>(n));
    out_.insert(out_.end(), k.begin(), k.begin() + static_cast<long>(n));
  }
  // The short form holds up to 65535 bytes; one byte more needs the long form with its 32-bit
  // length.
  void String(const std::string& s) {
    if (s.size() <= 0xFFFF) {
      U8(kAmfString);
      Key(s);
    } else {
      U8(kAmfLongString);
      U32(static_cast<uint32_t>(s.size()));
      out_.insert(out_.end(), s.begin(), s.end());
    }
  }

  // The enumerable stored properties, as name/value pairs.
  template <class F>
  void ForEachStored(Object* o, F&& f) {
    for (const Property& p : o->Properties()) {
      // Accessor properties hold no plain value to store, so they are passed over.
      if ((p.flags & kDontEnum) || p.isAccessor || Skipped(p.value)) continue;
      f(p.name, p.value);
    }
  }

  void Write(const Value& v, int depth) {
    switch (v.type) {
      case Value::kUndefined: U8(kAmfUndefined); return;
      case Value::kNull: U8(kAmfNull); return;
      case Value::kBool:
        U8(kAmfBoolean);
        U8(v.b ? 1 : 0);
        return;
      case Value::kNumber:
        U8(kAmfNumber);
        Double(v.n);
        return;
      case Value::kString: String(v.s->str()); return;
      case Value::kObject: break;
    }
    Object* o = v.o;
    // At the depth limit an undefined takes the object's place, so the surrounding data stays well
    // formed. Reader accepts values up to and including that depth.
    if (Skipped(v) || depth >= kMaxAmfDepth) {
      U8(kAmfUndefined);
      return;
    }
    // A boxed primitive is written as the primitive inside it. This comes before the reference
    // lookup, so it takes no table entry and the depth stays the same.
    if (o->Kind() == ObjectKind::kString || o->Kind() == ObjectKind::kNumber || o->Kind() == ObjectKind::kBoolean) {
      Write(static_cast<BoxedObject*>(o)->value, depth);
      return;
    }
    if (auto it = refs_.find(o); it != refs_.end()) {
      U8(kAmfReference);
      U16(it->second);
      return;
    }
    // Entered before its members are written, so a member pointing back to this object becomes a
    // reference instead of endless recursion. Indices have 16 bits; once the table is full,
    // further objects are written out in full each time.
    if (refs_.size() < 0xFFFF) refs_.emplace(o, static_cast<uint16_t>(refs_.size()));
    if (XmlNode* x = AsXmlNode(v); x && x->doc) {
      std::string markup = SerializeXml(vm_, x);
      U8(kAmfXml);
      U32(static_cast<uint32_t>(markup.size()));
      out_.insert(out_.end(), markup.begin(), markup.end());
      return;
    }
    if (o->Kind() == ObjectKind::kArray) {
      auto* a = static_cast<ArrayObject*>(o);
      // One enumerable stored property is enough to need the name/value form, since a strict array
      // has no room for names.
      bool named = false;
      ForEachStored(o, [&](const std::string&, const Value&) { named = true; });
      if (!named) {
        U8(kAmfStrictArray);
        U32(a->Length());
        for (uint32_t i = 0; i < a->Length(); ++i) {
          Value e = a->Get(i);
          Write(Skipped(e) ? Value() : e, depth + 1);
        }
        return;
      }
      U8(kAmfEcmaArray);
      U32(a->Length());
      for (uint32_t i = 0; i < a->Length(); ++i) {
        // Holes and skipped elements are simply absent here, because each remaining element
        // carries its index as its key.
        if (!a->Has(i) || Skipped(a->Get(i))) continue;
        Key(std::to_string(i));
        Write(a->Get(i), depth + 1);
      }
    } else {
      U8(kAmfObject);
    }
    ForEachStored(o, [&](const std::string& k, const Value& e) {
      Key(k);
      Write(e, depth + 1);
    });
    // An empty name followed by the end marker closes both objects and ECMA arrays; Members looks
    // for exactly this pair.
    U16(0);
    U8(kAmfObjectEnd);
  }

 private:
  Vm& vm_;
  std::vector<uint8_t>& out_;
  std::unordered_map<const Object*, uint16_t> refs_;
};

class Reader {
 public:
  Reader(Vm& vm, const std::vector<uint8_t>& in, size_t pos) : vm_(vm), in_(in), pos_(pos) {}

  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= in_.size(); }

  bool U8(uint8_t& v) {
    if (pos_ + 1 > in_.size()) return false;
    v = in_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (pos_ + 2 > in_.size()) return false;
    v = static_cast<uint16_t>((in_[pos_] << 8) | in_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t hi, lo;
    if (!U16(hi) || !U16(lo)) return false;
    v = (static_cast<uint32_t>(hi) << 16) | lo;
    return true;
  }
  bool Double(double& d) {
    uint32_t hi, lo;
    if (!U32(hi) || !U32(lo)) return false;
    uint64_t bits = (static_cast<uint64_t>(hi) << 32) | lo;
    std::memcpy(&d, &bits, 8);
    return true;
  }
  bool Bytes(size_t n, std::string& s) {
    // Compares against what remains instead of adding n to pos_, so a huge length cannot overflow.
    // This relies on pos_ never passing the end.
    if (n > in_.size() - pos_) return false;
    s.assign(reinterpret_cast<const char*>(in_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  bool Key(std::string& k) {
    uint16_t n;
    return U16(n) && Bytes(n, k);
  }

  // Properties up to the end marker, into `o`.
  bool Members(Object* o, int depth) {
    for (;;) {
      std::string key;
      if (!Key(key)) return false;
      // An empty key ends the list only when the end marker follows; any other byte makes the
      // input malformed.
      if (key.empty()) {
        uint8_t end;
        return U8(end) && end == kAmfObjectEnd;
      }
      Value v;
      if (!Read(v, depth + 1)) return false;
      Store(o, key, v);
    }
  }

  // Array keys that parse as an index become elements again, undoing the decimal keys Writer gives
  // ECMA arrays; other keys become ordinary properties.
  void Store(Object* o, const std::string& key, const Value& v) {
    uint32_t index;
    if (o->Kind() == ObjectKind::kArray && ArrayObject::ParseIndex(key, index)) static_cast<ArrayObject*>(o)->Set(index, v);
    else o->Put(key, v);
  }

  bool Read(Value& out, int depth) {
    uint8_t type;
    if (depth > kMaxAmfDepth || !U8(type)) return false;
    // Each value costs one unit of the script budget, so large data counts as work.
    vm_.Charge(1);
    switch (type) {
      case kAmfNumber: {
        double d;
        if (!Double(d)) return false;
        out = Value::Number(d);
        return true;
      }
      case kAmfBoolean: {
        uint8_t b;
        if (!U8(b)) return false;
        out = Value::Bool(b != 0);
        return true;
      }
      case kAmfString: {
        std::string s;
        if (!Key(s)) return false;
        out = vm_.Str(std::move(s));
        return true;
      }
      case kAmfLongString:
      case kAmfXml: {
        uint32_t n;
        std::string s;
        if (!U32(n) || !Bytes(n, s)) return false;
        out = vm_.Str(std::move(s));
        if (type == kAmfXml) {
          Value ctor = vm_.GetProperty(vm_.global(), "XML");
          // The decoded markup is the constructor's only argument, and `out` is then replaced by
          // the constructed value.
          out = vm_.Construct(ctor, Args(&out, 1));
        }
        return true;
      }
      case kAmfNull: out = Value::Null(); return true;
      case kAmfUndefined: out = Value(); return true;
      case kAmfReference: {
        uint16_t i;
        // Only objects already entered in the table can be named. Containers are entered before
        // their contents are read, so a child may refer to its own parent.
        if (!U16(i) || i >= refs_.size()) return false;
        out = Value::Obj(refs_[i]);
        return true;
      }
      case kAmfDate: {
        double ms;
        uint16_t zone;
        // The zone must be present but is not used; the date is built from the milliseconds alone.
        // Without a Date constructor the plain number is returned.
        if (!Double(ms) || !U16(zone)) return false;
        Value t = Value::Number(ms);
        Value ctor = vm_.GetProperty(vm_.global(), "Date");
        out = ctor.IsObject() ? vm_.Construct(ctor, Args(&t, 1)) : t;
        return true;
      }
      case kAmfObject:
      case kAmfTypedObject: {
        if (type == kAmfTypedObject) {
          std::string className;
          // The class name is read only to move past it; the result is a plain object.
          if (!Key(className)) return false;
        }
        Object* o = vm_.NewObject();
        refs_.push_back(o);
        out = Value::Obj(o);
        return Members(o, depth);
      }
      case kAmfEcmaArray: {
        uint32_t count;
        // The count is not used: the end marker decides where the members stop.
        if (!U32(count)) return false;
        ArrayObject* a = vm_.NewArray();
        refs_.push_back(a);
        out = Value::Obj(a);
        return Members(a, depth);
      }
      case kAmfStrictArray: {
        uint32_t count;
        // Every element takes at least its type byte, so a count above the remaining bytes cannot
        // be valid. Checking first keeps a false count from driving the loop.
        if (!U32(count) || count > in_.size() - pos_) return false;
        ArrayObject* a = vm_.NewArray();
        refs_.push_back(a);
        out = Value::Obj(a);
        for (uint32_t i = 0; i < count; ++i) {
          Value e;
          if (!Read(e, depth + 1)) return false;
          a->Set(i, e);
        }
        return true;
      }
      default: return false;
    }
  }

 private:
  Vm& vm_;
  const std::vector<uint8_t>& in_;
  size_t pos_;
  std::vector<Object*> refs_;
};

constexpr uint8_t kSolMagic[] = {0x00, 0xBF};
constexpr uint8_t kSolSignature[] = {'T', 'C', 'S', 'O', 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};

}  // namespace

// One Writer serves all records, so an object shared by two properties is written once and then
// referenced. Each record is a name, a value and a zero byte; null `data` writes nothing.
void WriteAmfRecords(Vm& vm, Object* data, std::vector<uint8_t>& out) {
  Writer w(vm, out);
  if (!data) return;
  w.ForEachStored(data, [&](const std::string& k, const Value& v) {
    w.Key(k);
    w.Write(v, 1);
    w.U8(0);
  });
}

std::vector<uint8_t> WriteSol(Vm& vm, const std::string& name, Object* data) {
  std::vector<uint8_t> body(std::begin(kSolSignature), std::end(kSolSignature));
  {
    Writer w(vm, body);
    w.Key(name);
    w.U32(0);  // AMF version 0
  }
  WriteAmfRecords(vm, data, body);
  std::vector<uint8_t> file(std::begin(kSolMagic), std::end(kSolMagic));
  Writer w(vm, file);
  // The length covers everything after itself. With the name "ab" and no data that is 10 + 4 + 4 =
  // 18, and the file has 24 bytes.
  w.U32(static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

bool ReadSol(Vm& vm, const std::vector<uint8_t>& file, Object* data) {
  // 2 + 4 + 10 = 16 bytes. The size check comes first because the comparisons and Reader's
  // starting position depend on it.
  constexpr size_t kHeader = sizeof kSolMagic + 4 + sizeof kSolSignature;
  if (file.size() < kHeader || std::memcmp(file.data(), kSolMagic, sizeof kSolMagic) != 0 ||
      std::memcmp(file.data() + 6, kSolSignature, 4) != 0)
    return false;
  Reader r(vm, file, kHeader);
  std::string name;
  uint32_t version;
  if (!r.Key(name) || !r.U32(version) || version != 0) return false;
  while (!r.AtEnd()) {
    std::string key;
    Value v;
    uint8_t end;
    // A record is stored only once its closing byte has been read. After a failure the earlier
    // records remain in `data`, although the result is false.
    if (!r.Key(key) || !r.Read(v, 1) || !r.U8(end)) return false;
    r.Store(data, key, v);
  }
  return true;
}

}  // namespace lumadex::swf::avm1
