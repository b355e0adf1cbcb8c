#include "interchange/dos_fields.h"

#include <algorithm>

#include "interchange/text.h"
#include "xbase/cp1252.h"
#include "xbase/expr.h"

namespace vx::interchange {

namespace {

constexpr char kDegree = '\xB0';     // the degree sign of code page 1252
constexpr char kPlusMinus = '\xB1';  // the plus-minus sign

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ElevConv(std::string_view elevstr, bool separators) {
  std::string e(elevstr.substr(0, std::min<size_t>(elevstr.size(), 12)));
  e.resize(12, ' ');
  const char unit = e[10];
  const char qualifier = e[11];
  if (unit == ' ') return {};
  std::string out;
  if (qualifier == '?') out = "?";
  else if (qualifier == 'c') out = "ca. ";
  out += text::wholeNumber(xbase::foxVal(e.substr(0, 5)), separators);
  const std::string second = e.substr(5, 5);
  if (!text::isBlank(second)) {
    // A "+" is the sign of the tolerance, which VAL reads as part of the number.
    if (second[0] == '+') out += std::string(" ") + kPlusMinus;
    else out += "-";
    out += text::wholeNumber(xbase::foxVal(second), separators);
  }
  out += ' ';
  switch (unit) {
    case 'f': out += "ft."; break;
    case 'm': out += "m."; break;
    case '?': out += "?"; break;
    default: out += unit; break;
  }
  return text::trim(out);
}

std::string SplitLatLong(std::string_view s) {
  size_t x = std::string_view::npos;
  bool digitSeen = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (isDigit(s[i])) digitSeen = true;
    else if (digitSeen && xbase::cp1252::isAlpha(s[i])) {
      x = i;
      break;
    }
  }
  if (x == std::string_view::npos) return {};
  std::string_view first, second;
  const std::string_view before = s.substr(0, x);
  if (before.find_first_of("NSEWO") != std::string_view::npos) {
    // The hemisphere letters stand before their numbers: the letter found starts the second.
    first = before;
    second = s.substr(x);
  } else {
    if (x + 1 >= s.size()) return {};
    first = s.substr(0, x + 1);
    second = s.substr(x + 1);
  }
  for (std::string_view part : {first, second}) {
    if (std::count(part.begin(), part.end(), '.') > 1) return {};
    if (std::count(part.begin(), part.end(), kDegree) > 1) return {};
  }
  std::string out(first);
  out += '$';
  out += second;
  return out;
}

InfraParts SplitInfraInfo(std::string_view infrainfo) {
  InfraParts r;
  if (text::isBlank(infrainfo)) return r;
  std::string t = text::trim(text::removeChars(text::trimView(infrainfo), "^~"));
  // Rank: a first word of at most 7 characters.
  size_t blank = t.find(' ');
  if (blank != std::string::npos && blank < 8) {
    r.rank1 = t.substr(0, blank);
    t = text::trim(std::string_view(t).substr(blank + 1));
  }
  // Epithet: a word of at most 22 characters, or a whole short text.
  blank = t.find(' ');
  if (blank != std::string::npos && blank < 23) {
    r.infra1 = t.substr(0, blank);
    t = text::trim(std::string_view(t).substr(blank + 1));
  } else if (t.size() < 23) {
    r.infra1 = t;
    t.clear();
  }
  // Authority: 80 characters fit infra1auth; the rest runs on into infra2auth.
  if (!t.empty()) {
    if (t.size() <= 80) {
      r.infra1auth = t;
    } else {
      r.infra1auth = text::trim(std::string_view(t).substr(0, 80));
      r.infra2auth = text::trim(std::string_view(t).substr(80));
    }
  }
  return r;
}

namespace {

// One hemisphere: the first of the cases (letter, side of the "$") that holds. Returns false
// when the split text holds none of the letters.
bool takeHemisphere(const std::string& c, std::string_view letters, std::string& coord,
                    std::string& hemisphere) {
  const size_t dollar = c.find('$');
  for (int after = 0; after < 2; ++after) {
    for (char letter : letters) {
      const size_t at = c.find(letter);
      if (at == std::string::npos) continue;
      if ((after == 0 && at < dollar) || (after == 1 && at > dollar)) {
        std::string_view part =
            after == 0 ? std::string_view(c).substr(0, dollar) : std::string_view(c).substr(dollar + 1);
        coord = text::trim(text::removeChars(part, std::string(1, letter)));
        hemisphere = std::string(1, letter);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

CoordParts DistributeLocaCoord(std::string_view locacoord) {
  CoordParts r;
  const std::string t = text::trim(locacoord);
  if (t.find('T') != std::string::npos) {
    r.str = t;  // section, township and range
    return r;
  }
  const std::string c = SplitLatLong(t);
  if (c.empty()) {
    r.str = t;
    return r;
  }
  if (!takeHemisphere(c, "NS", r.latcoord, r.latns)) r.str = t;
  if (!takeHemisphere(c, "WOE", r.longcoord, r.longew)) r.str = t;
  return r;
}

CollectorParts SplitCollector(std::string_view collector) {
  CollectorParts r;
  const std::string c = text::trim(collector);
  size_t split = c.rfind(' ');
  if (split != std::string::npos &&
      (c.find(", Jr.") != std::string::npos || c.find(", III") != std::string::npos)) {
    split = split == 0 ? std::string::npos : c.rfind(' ', split - 1);
  }
  if (split == std::string::npos) {
    r.coll_last = c;
    return r;
  }
  r.coll_first = text::trim(std::string_view(c).substr(0, split));
  r.coll_last = text::trim(std::string_view(c).substr(split));
  return r;
}

}  // namespace vx::interchange
