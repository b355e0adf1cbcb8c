/*
 * Builds the address a search link opens, and keeps the services' base addresses in a text file
 * the user can edit. readLookupSettings lays the lines of the file over the defaults;
 * lookupAddress then joins a service's base, its path and the record's percent-encoded values. The
 * writer and the reader both take their names from settingName, so a file written here reads back.
 * A base address is checked when a link is used, not when the file is read, so one with another
 * scheme stops only its own link.
 */
#include "ui/labels/lookups.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "xbase/cp1252.h"
#include "xbase/file_io.h"
#include "xbase/strings.h"

namespace vx::labels {

namespace {

// Carriage returns count as blanks because the settings file is read in binary, where lines ending
// in CR LF keep the CR. A text of blanks alone gives an empty string.
std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

using xbase::lowerAscii;

// Plain ASCII ranges keep the test independent of the locale; the bytes of a UTF-8 sequence, all
// above 0x7F, fall outside them.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A base address as written in the file, without the trailing "/" the paths bring themselves.
std::string baseOf(std::string_view s) {
  std::string b = trim(s);
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}

// The name, G and S joined by a blank and trimmed: just G when S is empty.
std::string nameOf(const std::string& g, const std::string& s) { return trim(g + " " + s); }

}  // namespace

LookupSettings LookupSettings::defaults() {
  LookupSettings s;
  // The Plant List has been closed since 2021 and sends its visitors to Plants of the World
  // Online; the link keeps its caption, its search goes to POWO's.
  s.of(Lookup::IPNI) = {"https://www.ipni.org", ""};
  s.of(Lookup::FLAtlas) = {"https://florida.plantatlas.usf.edu", "/Results.aspx?q="};
  s.of(Lookup::ThePlantList) = {"https://powo.science.kew.org", "/results?q="};
  s.of(Lookup::Tropicos) = {"https://www.tropicos.org", "/NameSearch.aspx?name="};
  s.of(Lookup::Google) = {"https://www.google.com", "/search?q="};
  s.of(Lookup::GoogleMaps) = {"https://www.google.com", ""};
  return s;
}

// These names are also the keys of files already written: after a change here, a file with the old
// name would be refused as a whole.
std::string settingName(Lookup l) {
  switch (l) {
    case Lookup::IPNI: return "IPNI";
    case Lookup::FLAtlas: return "FLAtlas";
    case Lookup::ThePlantList: return "ThePlantList";
    case Lookup::Tropicos: return "TROPICOS";
    case Lookup::Google: return "Google";
    case Lookup::GoogleMaps: return "GoogleMaps";
  }
  return {};
}

std::string linkCaption(Lookup l) {
  switch (l) {
    case Lookup::IPNI: return "IPNI";
    case Lookup::FLAtlas: return "FL Atlas";
    case Lookup::ThePlantList: return "ThePlantList";
    case Lookup::Tropicos: return "TROPICOS";
    case Lookup::Google: return "Google";
    case Lookup::GoogleMaps: return "(GoogleMaps)";
  }
  return {};
}

std::string linkName(Lookup l) {
  switch (l) {
    case Lookup::IPNI: return "IPNIHyperlink";
    case Lookup::FLAtlas: return "FLAtlasHyperlink";
    case Lookup::ThePlantList: return "TPLHyperlink";
    case Lookup::Tropicos: return "TROPICOShyperlink";
    case Lookup::Google: return "GoogleHyperlink";
    case Lookup::GoogleMaps: return "GoogleMapHyperlink";
  }
  return {};
}

// An é is the single byte E9 in the record, C3 A9 in UTF-8, and "%C3%A9" in the result.
std::string percentEncode(std::string_view cp1252) {
  static const char hex[] = "0123456789ABCDEF";
  const std::string utf8 = xbase::cp1252::toUtf8(cp1252);
  std::string out;
  out.reserve(utf8.size() * 3);
  // The bytes must be unsigned: a negative char shifted right would index outside hex.
  for (unsigned char c : utf8) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

bool isWebAddress(std::string_view url) {
  const std::string l = lowerAscii(url);
  size_t host = 0;
  if (l.rfind("https://", 0) == 0) host = 8;
  else if (l.rfind("http://", 0) == 0) host = 7;
  else return false;
  if (host >= l.size() || l[host] == '/' || l[host] == '?' || l[host] == '#') return false;
  // Nothing a browser or a shell could read as something else: printable ASCII, no blanks.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

LookupAddress lookupAddress(Lookup l, const LookupSettings& settings, const LookupRecord& r) {
  const LookupService& svc = settings.of(l);
  const std::string& b = svc.base;
  if (!isWebAddress(b))
    return {"", "The look-up address \"" + settingName(l) + "=" + b + "\" in " + kLookupSettingsFile +
                    " is not an http or https address, so it is not opened."};
  const std::string g = trim(r.genus), s = trim(r.species);
  std::string url;
  switch (l) {
    case Lookup::IPNI:
      // Genus Quercus and species alba give "/?q=genus%3AQuercus&species=alba"; without a genus
      // the species is ignored and the start page opens.
      if (g.empty()) url = b + "/";
      else {
        url = b + "/?q=genus%3A" + percentEncode(g);
        if (!s.empty()) url += "&species=" + percentEncode(s);
      }
      break;
    case Lookup::FLAtlas:
      url = g.empty() ? b + "/" : b + svc.search + percentEncode(g) + "+" + percentEncode(s);
      break;
    case Lookup::ThePlantList:
    case Lookup::Tropicos: url = g.empty() ? b : b + svc.search + percentEncode(nameOf(g, s)); break;
    case Lookup::Google:
      if (g.empty()) url = b;
      else {
        // Every blank of the name becomes "+"; a "+" of the name itself stays "%2B".
        std::string q = percentEncode(nameOf(g, s));
        // The replacement has to follow the encoding: a "+" put in earlier would come out as
        // "%2B".
        q = xbase::strtran(q, "%20", "+");
        url = b + svc.search + q;
      }
      break;
    case Lookup::GoogleMaps: {
      const std::string la = trim(r.latcoord), ns = trim(r.latns), lo = trim(r.longcoord),
                        ew = trim(r.longew);
      // Both coordinates are needed, else the plain map opens. 30.5 N and 84.25 W give
      // "/maps/place/30.5N,84.25W"; the comma is literal because it parts the two values.
      url = !la.empty() && !lo.empty()
                ? b + "/maps/place/" + percentEncode(la + ns) + "," + percentEncode(lo + ew)
                : b + "/maps";
      break;
    }
  }
  return {url, ""};
}

std::string lookupSettingsText(const LookupSettings& s) {
  std::string out =
      "# Vellox for Windows: the web look-ups of the Search-> links, one name=address line each.\n"
      "# Only http and https addresses are opened. NAME.search= sets the path before the name\n"
      "# for the services whose search page moves now and then.\n";
  for (Lookup l : kAllLookups) {
    out += settingName(l) + "=" + s.of(l).base + "\n";
    // An empty search path gets no line, since the reader takes a name without a value as
    // malformed and would drop the whole file.
    if (!s.of(l).search.empty()) out += settingName(l) + ".search=" + s.of(l).search + "\n";
  }
  return out;
}

LookupSettingsRead readLookupSettings(const std::string& path) {
  namespace fs = std::filesystem;
  const LookupSettings defaults = LookupSettings::defaults();
  std::error_code ec;
  const fs::path file = xbase::pathFromUtf8(path);
  // Only a file known to be missing is written; when the check itself fails, the code goes on to
  // the read below and its message.
  if (!fs::exists(file, ec) && !ec) {
    // The first opening writes the defaults, so that the user has a file to edit. Written
    // beside and renamed into place: a half-written file would read as malformed next time.
    // A directory we may not write in leaves the defaults in force without a word: the links
    // work all the same.
    const fs::path temp = xbase::pathFromUtf8(xbase::pathToUtf8(file) + ".new");
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << lookupSettingsText(defaults);
      // Closing before the test brings out errors that appear only when the buffer is flushed, and
      // lets the file be renamed on Windows, where an open one usually cannot be.
      out.close();
      if (!out) {
        fs::remove(temp, ec);
        return {defaults, ""};
      }
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return {defaults, ""};
  }
  std::ifstream in(file, std::ios::binary);
  if (!in || !fs::is_regular_file(file, ec))
    return {defaults,
            "The look-up settings " + path + " could not be read; the standard addresses are used."};
  // Starting from the defaults lets a file name only some services; the others keep their standard
  // addresses.
  LookupSettings s = defaults;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines are counted too, so the number in the message is the one an editor
    // shows.
    ++n;
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    const size_t eq = t.find('=');
    bool known = false;
    // Only the first "=" parts name and value: "Google.search=/search?q=" keeps the "=" at the end
    // of its path.
    if (eq != std::string::npos && !trim(t.substr(eq + 1)).empty()) {
      const std::string name = lowerAscii(trim(t.substr(0, eq)));
      const std::string value = trim(t.substr(eq + 1));
      for (Lookup l : kAllLookups) {
        const std::string own = lowerAscii(settingName(l));
        if (name == own) {
          s.of(l).base = baseOf(value);
          known = true;
        } else if (name == own + ".search") {
          s.of(l).search = value;
          known = true;
        }
      }
    }
    // One bad line discards the lines already taken over, so settings are never half applied.
    if (!known)
      return {defaults, "The look-up settings " + path + " have a line that is not name=address (line " +
                            std::to_string(n) + ": " + t + "); the standard addresses are used."};
  }
  // getline ends the loop on a read error as well as at the end of the file; bad() tells the two
  // apart.
  if (in.bad())
    return {defaults,
            "The look-up settings " + path + " could not be read; the standard addresses are used."};
  return {s, ""};
}

}  // namespace vx::labels
