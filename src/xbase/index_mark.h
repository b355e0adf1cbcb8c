// The "open for writing" mark of a structural index.
//
// A .dbf and its .cdx are two files, written one after the other for every change: a process
// killed between the record write and the index write leaves them out of step, and nothing in
// either file says so. While a work area has the index open for writing, bytes 32..35 of the
// .cdx file header hold the four letters "VXOP"; a clean close clears them. Finding the mark
// when opening means the last writer did not close the file, and the index is rebuilt from
// the table.
//
// Why those bytes: the file header (the header of the tag bag, not of a tag) has 20 bytes of
// statistics at 16..35 that every reader ignores and every FoxPro-family writer leaves zero
// in that header (every fixture shows zero there). Bytes 8..11 are out: Visual FoxPro counts
// changes there. 16..23 are out: Harbour keeps page sizes there in its own files. The mark is
// set before the index is opened and cleared after it is closed, so that the index code, which
// writes the file header again only from what it read, keeps it for the whole session.
//
// Why a mark for the session and not one per change: it also covers a restructure or purge,
// which replaces the table before the index hears of it, and it costs nothing per change. The
// price is a rebuild after any crash of a program that had the file open, which is rare.
#pragma once

#include <filesystem>

namespace vx::xbase {

inline constexpr char kOpenMark[4] = {'V', 'X', 'O', 'P'};
inline constexpr unsigned kOpenMarkOffset = 32;

// True when the file carries the mark. False for a file too short to hold a header.
bool hasOpenMark(const std::filesystem::path& cdx);
// Sets or clears the mark; does nothing to a file too short to hold a header. Throws
// XbaseError when the file cannot be written.
void setOpenMark(const std::filesystem::path& cdx, bool on);

}  // namespace vx::xbase
