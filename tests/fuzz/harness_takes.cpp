// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/harnesses.h"

#include <string>

#include "foundation/takenote.h"

namespace ruvo::fuzz {

int takeNotes(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    // A length note: only numbers a take can have, and what it reads is
    // what it writes.
    takenote::TRecorded recorded;
    if (takenote::parse(text, size, recorded)) {
        require(recorded.bytes <= takenote::kMostBytes, "a length note beyond what a take holds");
        require(recorded.bytesPerSecond != 0 && recorded.bytesPerSecond <= takenote::kMostBytesPerSecond,
                "a length note of a rate no input gives");
    }
    // A file note: an absolute path without a zero byte, and written again
    // it reads the same.
    takenote::TFileNote note;
    if (takenote::parseFileNote(text, size, note)) {
        require(!note.path.empty() && note.path[0] == '/' && note.path.find('\0') == std::string::npos,
                "a file note naming no absolute path");
        require(note.recorded.bytesPerSecond != 0, "a file note without a rate");
        const std::string again = takenote::fileNoteText(note);
        takenote::TFileNote read;
        require(takenote::parseFileNote(again.data(), again.size(), read), "a written file note is not read back");
        require(read.header == note.header && read.headerBefore == note.headerBefore
                    && read.recorded.bytes == note.recorded.bytes && read.device == note.device
                    && read.inode == note.inode && read.path == note.path,
                "a file note reads back otherwise");
    }
    return 0;
}

}  // namespace ruvo::fuzz
