// Texts of the main menu that are the maker's to choose: the two credit lines and the
// address of the maker's web page.
#pragma once

namespace vx::app {

inline constexpr const char* kMenuCaption = "VELLOX FOR WINDOWS, ver. 3.7 (24 Oct 2019)";
inline constexpr const char* kMenuCredit = "ver. 3.9a (29 Jan 2020), by the Vellox for Windows developers";
inline constexpr const char* kMenuInstitution =
    "Specimen labels for herbaria: a program of the Vellox for Windows project";
inline constexpr const char* kMakerWebPage = "https://vellox.example.org/";

}  // namespace vx::app
