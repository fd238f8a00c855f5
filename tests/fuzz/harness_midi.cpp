#include "tests/fuzz/harnesses.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/binarystream.h"
#include "model/midireader.h"
#include "model/midiwriter.h"
#include "model/notes.h"

namespace ruvo::fuzz {

int midiReader(const std::uint8_t* data, std::size_t size)
{
    TNotes doc;
    if (MIDIParser::importmid(doc, data, static_cast<unsigned long>(size)) != MIDIParser::RESULT_OK)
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

    // Writing a grid of hours of bars costs seconds under the sanitizers;
    // the write is fuzzed on documents of up to an hour (longer ones, up to
    // the 24-hour limit, are covered by the model tests).
    if (doc.GetEndTime() > 3600LL * 22050)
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
