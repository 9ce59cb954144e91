#pragma once
// An encrypted NTFS file in the raw backup form that the system's import of encrypted files
// reads: a "ROBS" header, the file's $EFS metadata as the first marshaled "NTFS" stream, then
// each data stream marshaled in "GURE" segments that carry the stored (still encrypted) bytes
// with an encryption header each. The bytes are never decrypted here; the import needs the
// keys in the $EFS metadata and the user's certificate to make sense of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Model.h"
#include "Source.h"

namespace undel {

class EncryptedExport {
 public:
  // Lays out the export of `entry`. False when it cannot be exported faithfully: no $EFS
  // metadata, or a data stream kept inside the record, compressed, or with stretches whose
  // clusters are unknown (the import would take zeros for encrypted data).
  bool Start(const Entry& entry, uint32_t clusterSize);

  // Copies up to `room` further bytes to `out` and sets `produced` (0 once all is out) and
  // `dataBytes` (how many of them are bytes of the unnamed stream within its size, for
  // progress). False on a read failure.
  bool Next(ISource& source, uint8_t* out, size_t room, size_t& produced, uint64_t& dataBytes);

  uint64_t TotalBytes() const { return total_; }

  // Bytes per data segment: 64 KiB, or one cluster where clusters are larger.
  static uint32_t SegmentBytes(uint32_t clusterSize) { return clusterSize > 65536 ? clusterSize : 65536; }

 private:
  struct Piece {
    size_t literalAt = 0;          // in literals_, when `stream` is null
    const Stream* stream = nullptr;
    uint64_t from = 0;             // stream bytes [from, from + length)
    uint64_t length = 0;
    uint64_t counted = 0;          // of them, bytes of the unnamed stream within its size
  };
  void Literal(const std::vector<uint8_t>& bytes);
  void StreamHeader(uint32_t flag, const std::vector<uint8_t>& name);
  std::vector<uint8_t> literals_;
  std::vector<Piece> pieces_;
  size_t piece_ = 0;       // the piece being copied
  uint64_t inPiece_ = 0;   // bytes of it copied already
  uint64_t total_ = 0;
};

// Reads stored bytes of a stream as the disk holds them, ignoring its initialized size (for
// encrypted data, whose last encryption block reaches past the stream's size). False for a
// range outside the stream's stored clusters or in a sparse or unknown stretch.
bool ReadStored(ISource& source, const Stream& stream, uint64_t offset, uint8_t* out, size_t length);

}  // namespace undel
