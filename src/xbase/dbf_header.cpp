#include "xbase/dbf_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "xbase/coding.h"
#include "xbase/error.h"
#include "xbase/file_io.h"

namespace vx::xbase {

namespace {

std::string hexByte(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
  return b;
}

std::string printableName(const std::string& n) {
  std::string out;
  for (unsigned char c : n) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out.empty() ? std::string("(no name)") : out;
}

// Lengths that are fixed by the type; 0 = any length from 1 to 255.
bool lengthFits(char type, int len, std::string& expected) {
  switch (type) {
    case 'D': expected = "8"; return len == 8;
    case 'L': expected = "1"; return len == 1;
    case 'I': expected = "4"; return len == 4;
    case 'T':
    case 'Y': expected = "8"; return len == 8;
    case 'B': expected = "8 or 10"; return len == 8 || len == 10;
    case 'M':
    case 'G':
    case 'W':
    case 'P': expected = "4 or 10"; return len == 4 || len == 10;
    default: return true;
  }
}

// Why a descriptor cannot be a field (`index` counts from 0), or nullopt when it can.
std::optional<std::string> descriptorProblem(const Descriptor& d, size_t index) {
  size_t nlen = 0;
  while (nlen < 11 && d[nlen] != 0) ++nlen;
  std::string fname(reinterpret_cast<const char*>(d.data()), nlen);
  if (fname.empty()) return "field descriptor " + std::to_string(index + 1) + " has no name";
  const char type = static_cast<char>(d[11]);
  static const std::string known = "CNFLDMGIBTYVQW0P";
  if (known.find(type) == std::string::npos || type == '\0') {
    unsigned tc = d[11];
    std::string shown = (tc >= 0x20 && tc < 0x7F) ? std::string{'\'', type, '\''} : hexByte(tc);
    return "field " + printableName(fname) + " has an unknown type " + shown;
  }
  if (d[16] == 0) return "field " + printableName(fname) + " has length 0";
  std::string expected;
  if (!lengthFits(type, d[16], expected))
    return "field " + printableName(fname) + " of type " + std::string(1, type) + " must be " + expected +
           " bytes long, not " + std::to_string(d[16]);
  return std::nullopt;
}

FieldDef fieldOf(const Descriptor& d, bool vfp) {
  FieldDef f;
  size_t nlen = 0;
  while (nlen < 11 && d[nlen] != 0) ++nlen;
  f.name.assign(reinterpret_cast<const char*>(d.data()), nlen);
  f.type = static_cast<char>(d[11]);
  f.length = d[16];
  f.decimals = d[17];
  f.flags = vfp ? d[18] : 0;
  return f;
}

}  // namespace

DbfHeader readDbfHeader(const File& file) {
  const std::string name = file.name();
  auto fail = [&](const std::string& problem) -> XbaseError { return XbaseError(name, problem); };
  const uint64_t size = file.size();
  if (size < 32) throw fail("file is too short for a table header (" + std::to_string(size) + " bytes)");

  std::string h = file.readExact(0, 32, "cannot read the table header");
  const auto* b = reinterpret_cast<const uint8_t*>(h.data());
  DbfHeader out;
  TableInfo& info = out.info;
  info.version = b[0];
  switch (info.version) {
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0xF5:
    case 0xFB:
    case 0x30:
    case 0x31:
    case 0x32: break;
    case 0x02: throw fail("dBASE II tables (version byte 0x02) are not supported");
    case 0x04:
    case 0x8C: throw fail("dBASE 7 tables (version byte " + hexByte(info.version) + ") are not supported");
    default: throw fail("not a FoxPro or dBASE table (version byte " + hexByte(info.version) + ")");
  }
  int yy = b[1];
  info.lastUpdateYear = yy < 80 ? 2000 + yy : 1900 + yy;
  info.lastUpdateMonth = b[2];
  info.lastUpdateDay = b[3];
  out.count = getLe32(b + 4);
  info.headerLength = getLe16(b + 8);
  info.recordLength = getLe16(b + 10);
  info.tableFlags = b[28];
  info.codePage = b[29];

  if (info.headerLength < 33)
    throw fail("header length " + std::to_string(info.headerLength) + " is too small");
  if (info.headerLength > size)
    throw fail("header length " + std::to_string(info.headerLength) + " does not fit the file size " +
               std::to_string(size));
  if (info.recordLength == 0) throw fail("record length is 0");

  std::string head = file.readExact(0, info.headerLength, "cannot read the field descriptors");
  const auto* hb = reinterpret_cast<const uint8_t*>(head.data());
  const bool vfp = isVfpVersion(info.version);
  const size_t backlink = vfp ? 263 : 0;
  auto damaged = [&](const std::string& problem) -> TableDamaged { return TableDamaged(name, problem); };
  auto headerDisagrees = [&](size_t descriptorsEnd) {
    return damaged("the header says " + std::to_string(info.headerLength) +
                   " bytes but its field descriptors end at byte " + std::to_string(descriptorsEnd));
  };
  auto recordDisagrees = [&](int need) {
    return damaged("the fields need " + std::to_string(need) + " bytes but the record length is " +
                   std::to_string(info.recordLength));
  };

  // Descriptors run until the 0x0D terminator. A line-end conversion can leave 0x0A in its
  // place. Without any terminator we stop at the header length.
  // A VFP header without its terminator still holds the backlink after the descriptors.
  const size_t hl = info.headerLength;
  const size_t maxFields = (vfp && hl >= 32 + 1 + 263) ? (hl - 32 - 1 - 263) / 32 : (hl - 33) / 32;
  size_t pos = 32;
  size_t tailStart = info.headerLength;
  bool terminated = false;
  int offset = 1;
  for (;;) {
    if (pos >= info.headerLength) break;
    uint8_t c = hb[pos];
    if (c == 0x0D || c == 0x0A) {
      tailStart = pos + 1;
      terminated = true;
      break;
    }
    if (out.fields.size() >= maxFields) break;
    if (pos + 32 > info.headerLength) break;
    Descriptor d;
    std::memcpy(d.data(), hb + pos, 32);
    if (auto problem = descriptorProblem(d, out.fields.size())) {
      // Fields that fill the record exactly, then no terminator: the descriptors ended there
      // and the terminator was lost. Anything else is a broken descriptor.
      if (!out.fields.empty() && offset == info.recordLength) break;
      throw fail(*problem);
    }
    FieldDef f = fieldOf(d, vfp);
    f.offset = offset;
    offset += f.length;
    out.fields.push_back(std::move(f));
    out.descriptors.push_back(d);
    pos += 32;
  }
  if (terminated) {
    // The backlink of a VFP table has a fixed size; other tables may keep more bytes before
    // their first record (the file size below tells whether the header length is right).
    if (vfp && tailStart + backlink != hl) throw headerDisagrees(tailStart + backlink);
    if (offset != info.recordLength) throw recordDisagrees(offset);
  } else if (offset == info.recordLength) {
    if (pos + 1 + backlink != hl) throw headerDisagrees(pos + 1 + backlink);
  } else {
    // The header length cut the descriptors short when more of them follow it and fill the
    // record: then the header length is what is wrong, not the record length.
    size_t p = pos;
    int sum = offset;
    const uint64_t limit = std::min<uint64_t>(size, 32 + 32 * 255);
    std::string more;
    if (offset < info.recordLength && p + 32 <= limit)
      more = file.readExact(p, static_cast<size_t>(limit - p), "cannot read the field descriptors");
    while (sum < info.recordLength && p + 32 <= limit) {
      Descriptor d;
      std::memcpy(d.data(), more.data() + (p - pos), 32);
      if (descriptorProblem(d, 0)) break;
      sum += d[16];
      p += 32;
    }
    if (sum == info.recordLength && p > pos) throw headerDisagrees(p + 1 + backlink);
    throw recordDisagrees(offset);
  }
  if (tailStart < info.headerLength) out.tail = head.substr(tailStart);

  const uint64_t need = uint64_t(info.headerLength) + uint64_t(out.count) * info.recordLength;
  if (need > size)
    throw damaged("record count " + std::to_string(out.count) + " does not fit the file size " +
                  std::to_string(size) + " (header " + std::to_string(info.headerLength) + " + " +
                  std::to_string(out.count) + " records of " + std::to_string(info.recordLength) + " bytes)");
  // After the counted records: nothing, or the end-of-file mark. Whole records there are what
  // a killed append leaves (the caller decides); anything else is damage that a write past the
  // last record would bury.
  const uint64_t extra = size - need;
  if (extra != 0) {
    const bool mark = file.readExact(size - 1, 1, "cannot read the end of the table")[0] == '\x1A';
    const uint64_t body = mark ? extra - 1 : extra;
    bool whole =
        body != 0 && body % info.recordLength == 0 && body / info.recordLength <= 0xFFFFFFFFu - out.count;
    for (uint64_t r = 0; whole && r < body / info.recordLength; ++r) {
      char flag = file.readExact(need + r * info.recordLength, 1, "cannot read the end of the table")[0];
      // Our own bulk append writes its first record with the end-of-file mark in place of the
      // deletion flag until it publishes the batch (readers that stop at the mark must not see
      // it), so a run killed before that leaves whole records that begin with the mark.
      whole = flag == ' ' || flag == '*' || (r == 0 && flag == '\x1A');
    }
    // A batch of ours killed in the middle of a write: its first record whole and beginning
    // with the mark, the last one torn. A few bytes after the mark are no such batch.
    const char first = file.readExact(need, 1, "cannot read the end of the table")[0];
    const bool staged = !whole && extra > info.recordLength && first == '\x1A';
    // One record killed in the middle of its write: the kernel stops a write to a file between
    // two pages, so less than a record (and its mark) stands where the end-of-file mark was,
    // beginning with the record's deletion flag.
    const bool torn = !whole && !staged && extra <= info.recordLength && (first == ' ' || first == '*');
    if (whole) out.beyondCount = static_cast<uint32_t>(body / info.recordLength);
    else if (torn) out.beyondCount = 1;
    else if (staged)
      out.beyondCount = static_cast<uint32_t>(
          std::min<uint64_t>((extra + info.recordLength - 1) / info.recordLength, 0xFFFFFFFFu - out.count));
    else if (body != 0)
      out.damage = std::to_string(extra) + " bytes follow the " + std::to_string(out.count) +
                   " records the header counts: more than the end-of-file mark, and not whole "
                   "records of " +
                   std::to_string(info.recordLength) + " bytes";
  }
  return out;
}

std::string buildDbfHeader(TableInfo& info, uint32_t count, const std::vector<FieldDef>& fields,
                           const std::vector<Descriptor>& descriptors, const std::string& tail) {
  int recLen = 1;
  for (const auto& f : fields) recLen += f.length;
  const size_t hl = 32 + 32 * fields.size() + 1 + tail.size();
  info.headerLength = static_cast<uint16_t>(hl);
  info.recordLength = static_cast<uint16_t>(recLen);

  std::string h(hl, '\0');
  h[0] = static_cast<char>(info.version);
  auto date = todayDateBytes();
  h[1] = static_cast<char>(date[0]);
  h[2] = static_cast<char>(date[1]);
  h[3] = static_cast<char>(date[2]);
  info.lastUpdateYear = 2000 + date[0];
  info.lastUpdateMonth = date[1];
  info.lastUpdateDay = date[2];
  putLe32(&h[4], count);
  putLe16(&h[8], static_cast<uint16_t>(hl));
  putLe16(&h[10], static_cast<uint16_t>(recLen));
  h[28] = static_cast<char>(info.tableFlags);
  h[29] = static_cast<char>(info.codePage);

  int offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    char* d = &h[32 + 32 * i];
    if (i < descriptors.size()) std::memcpy(d, descriptors[i].data(), 32);
    std::memset(d, 0, 11);
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[11] = f.type;
    putLe32(d + 12, static_cast<uint32_t>(offset));
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    d[18] = static_cast<char>(f.flags);
    offset += f.length;
  }
  h[32 + 32 * fields.size()] = 0x0D;
  std::memcpy(&h[33 + 32 * fields.size()], tail.data(), tail.size());
  return h;
}

std::array<uint8_t, 3> todayDateBytes() {
  // Every append stamps the header, and localtime() looks at the time zone file each time:
  // within one second of the clock the answer is the same.
  thread_local std::time_t lastTime = static_cast<std::time_t>(-1);
  thread_local std::array<uint8_t, 3> lastDate{};
  std::time_t t = std::time(nullptr);
  if (t == lastTime && t != static_cast<std::time_t>(-1)) return lastDate;
  std::tm* lt = std::localtime(&t);
  if (!lt) return {0, 1, 1};
  lastDate = {static_cast<uint8_t>(lt->tm_year % 100), static_cast<uint8_t>(lt->tm_mon + 1),
              static_cast<uint8_t>(lt->tm_mday)};
  lastTime = t;
  return lastDate;
}

}  // namespace vx::xbase
