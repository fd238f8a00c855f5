// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/harnesses.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/binarystream.h"
#include "model/midireader.h"
#include "model/midiwriter.h"
#include "model/notes.h"

namespace ruvo::fuzz {

namespace {

// The reader sees every input whole, whatever its size, so that costs that
// grow with what the file holds (events, tracks) are reached; the XML round
// trip and the write (whose cost grows with the notes and bars of the
// document, and a few bytes can describe a day of bars) are fuzzed on
// documents of up to 200 of them and ten minutes. Larger documents are
// covered by the model tests.
constexpr std::size_t kMaxDocumentItems = 200;
constexpr long long kMaxWrittenSamples = 600LL * 22050;

// However long the time a file's events span, its bar grid holds no more
// beats than some tens of thousands and a few per byte of the file.
constexpr std::size_t kGridBeatsForAnyFile = 65536;
constexpr std::size_t kGridBeatsPerByte = 8;

}  // namespace

int midiReader(const std::uint8_t* data, std::size_t size)
{
    TNotes doc;
    if (MIDIParser::importmid(doc, data, static_cast<unsigned long>(size)) != MIDIParser::RESULT_OK)
        return 0;

    std::size_t beats = 0;
    for (const TBar& bar : doc.bars)
        beats += bar.offbeats.size() + 1;
    require(beats <= kGridBeatsForAnyFile + kGridBeatsPerByte * size,
            "the bar grid grows with the time the file spans, not with what it holds");

    if (doc.getNoteCount() + doc.bars.size() > kMaxDocumentItems)
        return 0;

    // What was imported saves as XML that loads.
    {
        const std::string xml = doc.toXMLString();
        TNotes again;
        try {
            again.fromXMLString(xml);
        } catch (const std::exception&) {
            require(false, "an imported document's XML does not load");
        }
    }

    if (doc.GetEndTime() > kMaxWrittenSamples)
        return 0;
    Stream::TMemoryOut out;
    try {
        Notes::transmid(doc, out);
    } catch (const std::runtime_error&) {
        return 0;  // refused with a message: nothing written
    }
    TNotes reread;
    const std::vector<char>& bytes = out.bytes();
    require(MIDIParser::importmid(reread, bytes) == MIDIParser::RESULT_OK, "a written MIDI file does not import");
    return 0;
}

}  // namespace ruvo::fuzz
