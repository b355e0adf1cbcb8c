// The DBF header and field descriptors: reading them without trusting them, and writing them.
//
//   [32-byte header] [32-byte descriptor per field] [0x0D] [tail: 263-byte backlink on VFP]
//   [records, each `recordLength` bytes, byte 0 the deletion flag] [0x1A, usually]
//
// Header: 0 version, 1..3 date of last update (YY MM DD), 4 uint32 record count, 8 uint16
// header length (= offset of record 1), 10 uint16 record length, 28 table flags, 29 code page.
// Descriptor: 0..10 name (NUL padded), 11 type, 12 uint32 displacement (VFP), 16 length,
// 17 decimals, 18 field flags (VFP), 19 int32 autoincrement next value, 23 step.
//
// Field offsets are always the sum of the lengths before them (FoxPro 2.x leaves garbage in
// the displacement bytes); field flags are only trusted in Visual FoxPro tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "xbase/field.h"
#include "xbase/table.h"

namespace vx::xbase {

class File;

using Descriptor = std::array<uint8_t, 32>;

struct DbfHeader {
  TableInfo info;
  uint32_t count = 0;
  std::vector<FieldDef> fields;
  std::vector<Descriptor> descriptors;  // as stored, one per field
  std::string tail;                     // bytes between the terminator and the first record
  // Damage that leaves the fields and the counted records certain (bytes after the last
  // counted record that are neither the end-of-file mark nor whole records); empty when none.
  std::string damage;
  // Whole records after the last counted one (with or without an end-of-file mark after
  // them): what an append leaves when it is killed after writing its records and before the
  // header counts them, or a record count that was damaged. The caller decides which.
  uint32_t beyondCount = 0;
};

// Visual FoxPro table family (4-byte memo pointers, backlink, trusted field flags).
inline bool isVfpVersion(uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }
// Field whose bytes are a pointer into the memo file.
inline bool isMemoField(const FieldDef& f) {
  switch (f.type) {
    case 'M':
    case 'G':
    case 'W':
    case 'P': return true;
    case 'B': return f.length == 10;  // dBASE binary memo; VFP B is an 8-byte double
    default: return false;
  }
}

// Reads and checks the header of an open table file. Throws XbaseError naming the file and
// the problem for anything that would make record access unsafe; TableDamaged when the
// header length, the descriptors' end, the record length (the fields' lengths + 1) and the
// file size (header + count x record length, plus an optional 0x1A) disagree so that the
// fields or the records' places are no longer certain. Descriptors without their 0x0D are
// accepted when the header length ends them exactly and their lengths fill the record.
DbfHeader readDbfHeader(const File& file);

// Header bytes (header, descriptors, 0x0D, tail) for `fields`. Name, type, displacement,
// length and decimals come from the FieldDefs; bytes 18..31 come from `descriptors` where
// one is given for that position (flags, autoincrement), else zero plus `flags`.
// info.headerLength and info.recordLength are set from the layout.
std::string buildDbfHeader(TableInfo& info, uint32_t count, const std::vector<FieldDef>& fields,
                           const std::vector<Descriptor>& descriptors, const std::string& tail);

// The three date bytes for today (year % 100, month, day), as Visual FoxPro writes them.
std::array<uint8_t, 3> todayDateBytes();

}  // namespace vx::xbase
