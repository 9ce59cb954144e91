#include "EfsRaw.h"

#include <algorithm>
#include <cstring>

namespace undel {

namespace {

constexpr uint64_t kEncryptionBlock = 512;  // encrypted data is stored in whole blocks of this

void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, (uint16_t)x);
  Put16(v, (uint16_t)(x >> 16));
}
void Put64(std::vector<uint8_t>& v, uint64_t x) {
  Put32(v, (uint32_t)x);
  Put32(v, (uint32_t)(x >> 32));
}
// Four characters as UTF-16, the form of the format's signatures.
void PutTag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) Put16(v, (uint8_t)tag[i]);
}

uint8_t Log2(uint64_t x) {
  uint8_t n = 0;
  while (x > 1) x >>= 1, ++n;
  return n;
}

bool Storable(const Stream& s) {
  if (s.resident) return s.size == 0;  // an empty stream may stay in the record
  if (s.compressed) return false;
  uint64_t covered = 0;
  for (const Extent& e : s.extents) {
    if (e.sparse) return false;
    covered += e.length;
  }
  return covered >= (s.size + kEncryptionBlock - 1) / kEncryptionBlock * kEncryptionBlock;
}

}  // namespace

bool ReadStored(ISource& source, const Stream& stream, uint64_t offset, uint8_t* out, size_t length) {
  if (stream.resident) {
    if (offset > stream.data.size() || length > stream.data.size() - offset) return false;
    if (length) std::memcpy(out, stream.data.data() + offset, length);
    return true;
  }
  uint64_t pos = 0;
  size_t done = 0;
  for (const Extent& e : stream.extents) {
    if (done == length) break;
    const uint64_t at = offset + done;
    if (at < pos + e.length) {
      if (e.sparse) return false;
      const size_t n = (size_t)std::min<uint64_t>(length - done, pos + e.length - at);
      if (!source.Read(e.offset + (at - pos), out + done, n)) return false;
      done += n;
    }
    pos += e.length;
  }
  return done == length;
}

void EncryptedExport::Literal(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  if (!pieces_.empty() && !pieces_.back().stream && pieces_.back().literalAt + pieces_.back().length == literals_.size()) {
    pieces_.back().length += bytes.size();  // follows the previous literal directly
  } else {
    Piece p;
    p.literalAt = literals_.size();
    p.length = bytes.size();
    pieces_.push_back(p);
  }
  literals_.insert(literals_.end(), bytes.begin(), bytes.end());
  total_ += bytes.size();
}

// A marshaled stream's header: its length counts up to the end of the name.
void EncryptedExport::StreamHeader(uint32_t flag, const std::vector<uint8_t>& name) {
  std::vector<uint8_t> h;
  Put32(h, (uint32_t)(4 + 8 + 4 + 8 + 4 + name.size()));
  PutTag(h, "NTFS");
  Put32(h, flag);
  Put64(h, 0);
  Put32(h, (uint32_t)name.size());
  h.insert(h.end(), name.begin(), name.end());
  Literal(h);
}

bool EncryptedExport::Start(const Entry& entry, uint32_t clusterSize) {
  literals_.clear();
  pieces_.clear();
  piece_ = 0;
  inPiece_ = 0;
  total_ = 0;
  if (entry.efs.empty() || !clusterSize || (clusterSize & (clusterSize - 1))) return false;
  const Stream& efs = entry.efs.front();
  if (efs.size == 0 || efs.size > (16u << 20) || efs.compressed) return false;
  if (efs.resident ? efs.data.size() < efs.size : !Storable(efs)) return false;
  for (const Stream& s : entry.streams)
    if (!Storable(s)) return false;

  std::vector<uint8_t> h;
  Put32(h, 0x00000100);  // 00 01 00 00
  PutTag(h, "ROBS");
  Put64(h, 0);
  Literal(h);

  // The metadata: a stream named by the number 0x1910, its bytes in plain segments.
  StreamHeader(0, {0x10, 0x19});
  const uint32_t unit = SegmentBytes(clusterSize);
  for (uint64_t at = 0; at < efs.size; at += unit) {
    const uint64_t n = std::min<uint64_t>(unit, efs.size - at);
    h.clear();
    Put32(h, (uint32_t)(4 + 8 + 4 + n));
    PutTag(h, "GURE");
    Put32(h, 0);
    Literal(h);
    Piece p;
    p.stream = &efs;
    p.from = at;
    p.length = n;
    pieces_.push_back(p);
    total_ += n;
  }

  // The data streams, encrypted: one data block per segment, whole encryption blocks stored.
  for (const Stream& s : entry.streams) {
    std::vector<uint8_t> name;
    auto putText = [&](std::u16string_view t) {
      for (char16_t c : t) Put16(name, (uint16_t)c);
    };
    putText(u":");
    putText(s.name);
    putText(u":$DATA");
    Put16(name, 0);
    StreamHeader(0, name);
    const uint64_t stored = (s.size + kEncryptionBlock - 1) / kEncryptionBlock * kEncryptionBlock;
    for (uint64_t at = 0; at < stored; at += unit) {
      const uint64_t n = std::min<uint64_t>(unit, stored - at);
      const uint32_t headerLength = 8 + 4 + 4 + 4 + 2 + 1 + 1 + 1 + 1 + 2 + 4;
      h.clear();
      Put32(h, (uint32_t)(4 + 8 + 4 + headerLength + n));
      PutTag(h, "GURE");
      Put32(h, 0);
      Put64(h, at);                                                          // starting offset
      Put32(h, headerLength);
      Put32(h, (uint32_t)std::min<uint64_t>(unit, s.size - at));             // within the size
      Put32(h, (uint32_t)(s.initialized > at ? std::min<uint64_t>(unit, s.initialized - at) : 0));
      Put16(h, 0);                                                           // not compressed
      h.push_back(Log2(unit));                                               // data unit
      h.push_back(Log2(unit));                                               // chunk
      h.push_back(Log2(clusterSize));
      h.push_back(1);                                                        // encryption format
      Put16(h, 1);                                                           // one data block
      Put32(h, (uint32_t)n);
      Literal(h);
      Piece p;
      p.stream = &s;
      p.from = at;
      p.length = n;
      p.counted = s.name.empty() ? std::min<uint64_t>(n, s.size - at) : 0;
      pieces_.push_back(p);
      total_ += n;
    }
  }
  return true;
}

bool EncryptedExport::Next(ISource& source, uint8_t* out, size_t room, size_t& produced, uint64_t& dataBytes) {
  produced = 0;
  dataBytes = 0;
  while (produced < room && piece_ < pieces_.size()) {
    const Piece& p = pieces_[piece_];
    const size_t n = (size_t)std::min<uint64_t>(room - produced, p.length - inPiece_);
    if (!p.stream) {
      std::memcpy(out + produced, literals_.data() + p.literalAt + inPiece_, n);
    } else {
      if (!ReadStored(source, *p.stream, p.from + inPiece_, out + produced, n)) return false;
      // The counted bytes come first in a piece: only its padding lies beyond the size.
      if (inPiece_ < p.counted) dataBytes += std::min<uint64_t>(n, p.counted - inPiece_);
    }
    produced += n;
    inPiece_ += n;
    if (inPiece_ == p.length) {
      ++piece_;
      inPiece_ = 0;
    }
  }
  return true;
}

}  // namespace undel
