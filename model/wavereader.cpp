// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/wavereader.h"

#include "foundation/hfile.h"
#include "foundation/translation.h"
#include "platform/status.h"


#include <algorithm>
#include <cmath>

const TDeferredText wvr_szFileNotIdentified([] { return LLL("File is not identified.", 10213); });
const TDeferredText wvr_szOpenFileFailed([] { return LLL("Attempt to open file failed.", 10214); });
const TDeferredText wvr_szNoMemory([] { return LLL("No memory.", 10597); });
const TDeferredText wvr_szUnknownExt([] { return LLL("Unknown audio file extension.", 10215); });
const TDeferredText wvr_szBadFile([] { return LLL("Bad audio file.", 10216); });
const TDeferredText wvr_szUnsupportedFormat([] { return LLL("Unsupported audio file format.", 10217); });

// What a file status says of its file, in the interface language; "" for
// a status that is no file's.
static std::string fileCauseText(int status)
{
    namespace st = pal::status;
    switch (status) {
    case st::kFileNotFound: return LLL("No such file", 95690);
    case st::kFilePermission: return LLL("Permission denied", 95691);
    case st::kFileUnsupportedType: return LLL("Not an audio file", 95692);
    case st::kFileUnsupportedDataFormat: return LLL("Audio format not supported", 95693);
    case st::kFileUnsupportedSampleRate: return LLL("Sample rate not supported (1000 Hz to 768 kHz)", 95694);
    case st::kFileInvalid: return LLL("The audio file is damaged", 95695);
    case st::kFileNoAudio: return LLL("The audio file holds no audio, only its headers", 95870);
    case st::kFileCutAfterHeaders:
        return LLL("The audio file holds no audio, only its headers: it is cut short after them", 95871);
    case st::kFileNoReadableAudio: return LLL("The audio file holds no audio that can be read: it is damaged", 95872);
    case st::kFileUnspecified: return LLL("The audio file cannot be read", 95696);
    case st::kEndOfFile: return LLL("Unexpected end of file", 95697);
    case st::kMemFull: return LLL("Out of memory", 95698);
    case st::kExtFileInvalidSeek: return LLL("Position beyond the end of the audio file", 95699);
    default: return pal::fileStatusText(status);
    }
}

TWaveReader::TWaveReader() = default;

TWaveReader::~TWaveReader()
{
    closeFile();
    clearState();
}

bool TWaveReader::checkErr(int status)
{
    lastStatus = status;
    if (status == pal::status::kOk)
        return false;
    // File statuses say their cause; others keep the program's status text.
    const std::string cause = fileCauseText(status);
    errorText = cause.empty() ? pal::audioStatusText(status) : cause;
    return true;
}

void TWaveReader::closeFile()
{
    fileRef.reset();
    damageTaken = 0;
    isOpen = false;
}

void TWaveReader::takeDamage()
{
    if (!fileRef)
        return;
    // A stretch is never taken out of the list, so a list no longer than at
    // the last look holds nothing new.
    const std::vector<pal::AudioDamage>& met = fileRef->damage();
    if (met.size() == damageTaken)
        return;
    for (const pal::AudioDamage& stretch : met)
        pal::noteDamage(damage, stretch);
    damageTaken = met.size();
}

void TWaveReader::clearClientState()
{
    clientFrames = 0;
    curSample = 0;
    bytesPerSecond = 0;
    clientSampleRate = 0;
    clientChannels = 0;
    clientBits = 0;
    clientBytesPerFrame = 0;
    readableEnd = -1;
    heldFrame.clear();
}

void TWaveReader::clearState()
{
    infoValid = false;
    isOpen = false;
    fileSize = 0;
    fileFrames = 0;
    fileSampleRate = 0;
    fileChannels = 0;
    fileBits = 0;
    fileKind = 0;
    clearClientState();
    errorText.clear();
    isCompressed = false;
    lastStatus = 0;
    fileFormat = pal::AudioFileFormat{};
    clientFormat = TStreamFormat{};
    passedOver.clear();
    damage.clear();
}

void TWaveReader::CloseAll()
{
    closeFile();
    clearState();
}

void TWaveReader::Close()
{
    closeFile();
    clearClientState();
}

bool TWaveReader::initWithFile(const hfilename& path)
{
    fileName = path;
    fileSize = hfile::getSize(path);

    bool isFolder = false;
    if (checkErr(pal::AudioFile::checkPath(path.str(), isFolder)))
        return false;
    if (isFolder)
        return false;  // silently: status 0, errorText unchanged

    closeFile();
    auto file = std::make_unique<pal::AudioFile>();
    if (checkErr(file->open(path.str())))
        return false;
    fileRef = std::move(file);
    isOpen = true;

    std::int64_t length = 0;
    if (checkErr(fileRef->fileFormat(fileFormat)))
        return false;
    if (checkErr(fileRef->lengthFrames(length)))
        return false;

    infoValid = true;
    passedOver = fileRef->passedOver();
    takeDamage();
    fileFrames = static_cast<std::uint64_t>(length);
    fileSampleRate = static_cast<std::uint64_t>(fileFormat.sampleRate);
    fileChannels = static_cast<std::uint16_t>(fileFormat.channels);
    fileBits = static_cast<std::int16_t>(fileFormat.bitsPerChannel);
    fileKind = fileFormat.mpegLayer3 ? 2 : 1;
    isCompressed = !fileFormat.linearPCM;
    clientFrames = fileFrames;
    curSample = 0;
    bytesPerSecond = fileSampleRate * static_cast<std::uint64_t>(fileFormat.bytesPerFrame);

    clientSampleRate = fileSampleRate;
    clientChannels = fileChannels;
    clientBits = ownClientBits();
    clientBytesPerFrame = static_cast<std::uint16_t>(clientChannels * (clientBits / 8));
    return true;
}

std::uint16_t TWaveReader::ownClientBits() const
{
    // Compressed files come as 16 bits; 64-bit floating point as 32-bit
    // integers, the widest the client side takes.
    if (fileBits <= 0)
        return 16;
    return static_cast<std::uint16_t>(fileBits > 32 ? 32 : fileBits);
}

bool TWaveReader::setClientProperties()
{
    if (!fileRef)
        return false;

    TStreamFormat format;
    format.sampleRate = static_cast<double>(clientSampleRate);
    format.formatID = TStreamFormat::kLinearPCM;
    format.formatFlags = clientBits == 8 ? 0 : TStreamFormat::kFlagIsSignedInteger;
    format.bytesPerFrame = clientBits != 0 ? clientChannels * ((clientBits + 7u) / 8u)
                                           : clientChannels * 2u;
    format.bytesPerPacket = format.bytesPerFrame;
    format.framesPerPacket = 1;
    format.channelsPerFrame = clientChannels;
    format.bitsPerChannel = clientBits != 0 ? clientBits : 16;
    clientFormat = format;
    clientBytesPerFrame = static_cast<std::uint16_t>(format.bytesPerFrame);

    if (checkErr(fileRef->setClientFormat(format.sampleRate, static_cast<int>(format.channelsPerFrame),
                                          static_cast<int>(format.bitsPerChannel))))
        return false;

    // The length in client frames. (At the file's own rate it is the file's
    // length again, also after an earlier client format at another rate.)
    if (fileSampleRate != 0 && fileSampleRate != clientSampleRate)
        clientFrames = static_cast<std::uint64_t>(static_cast<unsigned __int128>(clientSampleRate)
                                                  * fileFrames / fileSampleRate);
    else
        clientFrames = fileFrames;
    bytesPerSecond = clientSampleRate * format.bytesPerFrame;

    pal::AudioClientFormat actual;
    if (checkErr(fileRef->clientFormat(actual)))
        return false;
    if (checkErr(fileRef->resetConverter()))
        return false;
    if (checkErr(fileRef->clientFormat(actual)))
        return false;
    return true;
}

bool TWaveReader::Identify(const hfilename& path)
{
    const bool ok = initWithFile(path);
    closeFile();
    return ok;
}

bool TWaveReader::Open(const hfilename& path)
{
    CloseAll();
    if (!initWithFile(path))
        return false;
    clientSampleRate = fileSampleRate;
    clientChannels = fileChannels;
    clientBits = ownClientBits();
    return setClientProperties();
}

bool TWaveReader::Open(const hfilename& path, unsigned long rate, unsigned short channels,
                       unsigned short bits)
{
    CloseAll();
    if (!initWithFile(path))
        return false;
    clientSampleRate = rate;
    clientChannels = channels;
    clientBits = bits;
    return setClientProperties();
}

bool TWaveReader::Open(unsigned long rate, unsigned short channels, unsigned short bits)
{
    if (!fileRef) {
        if (fileName.empty())
            return false;
        const hfilename path = fileName;
        if (!initWithFile(path))
            return false;
    }
    clientSampleRate = rate;
    clientChannels = channels;
    clientBits = bits;
    return setClientProperties();
}

unsigned int TWaveReader::ReadSamples(void* buffer, unsigned int frames)
{
    if (!fileRef || frames == 0)
        return 0;
    // The audio that can be read ends where a read failed: nothing from
    // there on is delivered, also after a seek past it (a decoder may
    // find audio there again, which the reader that stopped never had).
    if (readableEnd >= 0) {
        if (static_cast<std::int64_t>(curSample) >= readableEnd)
            return 0;
        frames = static_cast<unsigned int>(
            std::min<std::int64_t>(frames, readableEnd - static_cast<std::int64_t>(curSample)));
    }
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned int total = 0;
    if (!heldFrame.empty()) {
        std::copy(heldFrame.begin(), heldFrame.end(), out);
        heldFrame.clear();
        total = 1;
    }
    bool failed = false;
    if (total < frames) {
        std::uint32_t got = frames - total;
        failed = checkErr(fileRef->read(out + static_cast<std::size_t>(total) * clientBytesPerFrame, got));
        total += got;
        if (got > 0 && total < frames) {
            std::uint32_t more = frames - total;
            failed = checkErr(fileRef->read(out + static_cast<std::size_t>(total) * clientBytesPerFrame, more))
                     || failed;
            total += more;
        }
    }
    curSample += total;
    takeDamage();
    // A failed read delivers what could be read before the damage.
    bool endsHere = failed && total < frames;
    // A read that reaches the length: the file may end there damaged, which
    // only a read beyond it tells when this one did not.
    if (!endsHere && total == frames && readableEnd < 0 && clientFrames > 0 && curSample >= clientFrames) {
        endsHere = failed;
        if (!failed) {
            heldFrame.resize(clientBytesPerFrame);
            std::uint32_t one = 1;
            endsHere = checkErr(fileRef->read(heldFrame.data(), one)) && one == 0;
            if (one == 0)
                heldFrame.clear();
            takeDamage();
        }
    }
    if (endsHere) {
        const auto end = static_cast<std::int64_t>(curSample);
        readableEnd = readableEnd < 0 ? end : std::min(readableEnd, end);
    }
    return total;
}

bool TWaveReader::SetCurSample(unsigned long frame)
{
    if (!fileRef)
        return false;
    if (frame == curSample)
        return true;
    curSample = frame;
    heldFrame.clear();

    std::int64_t position = 0;
    if (fileRef->tell(position) != pal::status::kOk)
        return false;
    if (position == static_cast<std::int64_t>(frame))
        fileRef->seek(0);
    // The client frame itself: at another rate it may lie between two file
    // frames, and is read the same however it is reached.
    const bool failed = checkErr(fileRef->seekClient(static_cast<std::int64_t>(curSample)));
    // A seek decodes forward to its frame: what it passes is read too.
    takeDamage();
    return !failed;
}
