// The web look-ups of the entry pages: the six links after "Search->" that open a search of an
// outside botanical or map service for the name or the place of the shown record.
//
// An address is the service's base address (a setting) + a fixed path + the record's values.
// Values are Windows-1252 bytes in the record; in the address they become UTF-8 and every byte
// that is not an RFC 3986 "unreserved" character is percent-encoded, whatever its place (query
// or path). That is stricter than the RFC needs in a path, but a genus holding "&", "#", "?" or
// "+" must never end a query, start a fragment or read as a blank, and a service decodes
// "%2C" as well as ",". The literal parts ("%3A" of the IPNI field prefix, the "+" between
// genus and species) are written as they stand.
//
// Settings. The base addresses live in a small text file in the program-data directory,
// VXLookups.txt, one "name=address" line per service ("#" starts a comment line), so that a
// herbarium can follow a service that moved without a new program. A search path of a
// service that moved its search page can be set too ("name.search=/path?q="). The file is
// written with the defaults when it is missing. Only http and https addresses are used: any
// other scheme (a "file:" or "javascript:" address put into the file) is refused when the
// link is clicked, and nothing opens.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::labels {

enum class Lookup { IPNI, FLAtlas, ThePlantList, Tropicos, Google, GoogleMaps };

inline constexpr std::array<Lookup, 6> kAllLookups = {Lookup::IPNI,     Lookup::FLAtlas, Lookup::ThePlantList,
                                                      Lookup::Tropicos, Lookup::Google,  Lookup::GoogleMaps};

inline constexpr const char* kLookupSettingsFile = "VXLookups.txt";

// What a look-up reads from the record (Windows-1252, as stored).
struct LookupRecord {
  std::string genus, species, latcoord, latns, longcoord, longew;
};

struct LookupService {
  std::string base;    // scheme and host, no trailing "/"
  std::string search;  // the path before the name, for the services whose path is one piece
};

struct LookupSettings {
  std::array<LookupService, 6> services;
  const LookupService& of(Lookup l) const { return services[static_cast<size_t>(l)]; }
  LookupService& of(Lookup l) { return services[static_cast<size_t>(l)]; }
  static LookupSettings defaults();
};

// The setting's name in the file ("IPNI", "FLAtlas", "ThePlantList", "TROPICOS", "Google",
// "GoogleMaps"), and the link's caption.
std::string settingName(Lookup l);
std::string linkCaption(Lookup l);
// The link's control name (`IPNIHyperlink`, ...).
std::string linkName(Lookup l);

// The bytes of `cp1252` as UTF-8, every byte outside A-Z a-z 0-9 - . _ ~ written as %XX.
std::string percentEncode(std::string_view cp1252);

// The address a click opens, or the message that refuses it (a base address that is not http
// or https, named by its setting).
struct LookupAddress {
  std::string url;
  std::string refusal;  // non-empty: nothing is to be opened
};
LookupAddress lookupAddress(Lookup l, const LookupSettings& s, const LookupRecord& r);

// Whether an address may be handed to the URL opener: http or https with a host.
bool isWebAddress(std::string_view url);

// Reads the settings file; a missing file is written with the defaults. A file that cannot be
// read, or that holds a line that is not "name=address" for a known name, gives the defaults
// and a message naming the file (and the line).
struct LookupSettingsRead {
  LookupSettings settings;
  std::string message;  // empty when the file was read as it stands
};
LookupSettingsRead readLookupSettings(const std::string& path);
// The file's text with these settings.
std::string lookupSettingsText(const LookupSettings& s);

}  // namespace vx::labels
