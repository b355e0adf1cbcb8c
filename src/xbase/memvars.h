// The named-variable store: FoxPro memory-variable files (".mem", SAVE TO / RESTORE FROM),
// which also hold the ".vxwtemplate" files. Reads what FoxPro 2.6 and Visual FoxPro wrote;
// writes the short-name form both of them read.
//
// File layout: variable records back to back, then one byte 0x1A; no file header. A record is
// a 32-byte header, for a long name (Visual FoxPro) a 16-bit name length and the name, then
// the value:
//   0..10  name, NUL-padded (all zero: the long name follows the header)
//   11     type: C N L D T Y Q, A (array header), '0' (.NULL.; one value byte holds the declared
//          type). Visual FoxPro writes the letter in lower case for a long-name record;
//          Clipper-family programs set bit 7. Both are accepted on reading.
//   16..17 C/Q: value length (C: text plus one NUL); N: width, decimals; Y: 21, 4; L: 1
//   18..19 C/Q: high 16 bits of the length (see below); 0 otherwise
//   25     0 for FoxPro 2.6 and for array elements, 3 for a Visual FoxPro variable
// Values: C text + NUL; N, T little-endian double; D Julian day as double; Y int64 x 10000;
// L one byte; Q raw bytes; A uint16 rows, uint16 columns (0: one dimension) followed by
// rows x max(columns, 1) complete element records in row-major order.
//
// Long values. FoxPro's own files never carry a text of 255 bytes or more, but a template
// memo can be far longer. The length is the 16-bit number at 16..17 (what Clipper-family
// programs read too); a value of 65535 bytes or more also uses 18..19 as the high half, which
// are zero in every file FoxPro wrote, so the short form is unchanged for everything shorter.
//
// What we write: upper-case names; names of up to 10 characters in the short form that
// FoxPro 2.6 reads, longer ones in Visual FoxPro's long form (cutting them to 10 would merge
// nPMemFootingsPrRec and nPMemFootingsInRec into one variable). Reading a file we wrote gives
// back exactly the values written; names come back in upper case, as FoxPro stores them.
// Writing replaces the file whole: a new file beside it is renamed over the old one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace vx::xbase {

// What a record says of its value besides the value itself.
//   Reading: `letter` is the stored type (C N L D T Y Q, upper case); for a .NULL. value the
//   declared type (which may be I, B, ... too). T values read as Num (Julian day + fraction of
//   a day), Y values as Num, Q values as Char (the raw bytes).
//   Writing: `letter` picks among the encodings of the value's kind (Num: N by default, or Y
//   or T; Char: C by default, or Q; Null: the declared type, L by default) and is otherwise
//   ignored. An N with `width` 1..20 keeps the given width and decimals; without, a width of
//   10 (more for long numbers) and the decimals the value needs are written.
struct MemType {
  char letter = 0;
  int width = 0;
  int decimals = 0;
};

struct MemVar {
  std::string name;  // as stored (upper case in files FoxPro wrote)
  bool isArray = false;
  Value value;                        // scalars
  std::vector<Value> elements;        // arrays, row-major
  int rows = 0, cols = 0;             // arrays: cols 0 for a one-dimensional array
  MemType type;                       // scalars
  std::vector<MemType> elementTypes;  // arrays: one per element when read; may be empty to write
};

// Throws XbaseError naming the file and the problem for a file that cannot be read or is not a
// well-formed memory-variable file.
std::vector<MemVar> readMemFile(const std::filesystem::path& file);
// Throws XbaseError (and leaves any existing file alone) for a variable that cannot be stored:
// an empty or duplicate name, an array without elements or whose dimensions do not match its
// elements, a value of 4 GB or more.
// A one-dimensional array is written with rows = elements.size() and cols = 0; rows and cols
// are only taken when cols > 0.
void writeMemFile(const std::filesystem::path& file, const std::vector<MemVar>& vars);

// The variable of that name, compared without regard to case as FoxPro does; null when none.
const MemVar* findMemVar(const std::vector<MemVar>& vars, std::string_view name);

}  // namespace vx::xbase
