// The program's entry.
//
// Until the application shell with its windows lands, the program does its
// main job from the command line: every audio file named is transcribed with
// the recognition settings' defaults into a Standard MIDI File beside it
// (FILE.mid). Without files it reports its version and the audio devices it
// finds.
#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "foundation/binarystream.h"
#include "foundation/hfile.h"
#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/version.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "platform/audiohw.h"
#include "recognition/recognition.h"

namespace {

// The reasons a file cannot be loaded, as the audio document reports them.
const char* loadErrorText(int result)
{
    if (result == 1 || result == 2)
        return LLL("Error opening audio file", 10250);
    return LLL("This audio file type is not supported", 10251);
}

// Transcribes one file; false (with a message on stderr) when it fails.
bool transcribe(const std::string& path)
{
    hwav wave(22050);
    if (const int result = wave.readWave(path); result != 0) {
        // The program's message, then the cause when the reader knows it.
        const std::string& cause = wave.loadErrorCause();
        std::fprintf(stderr, "%s: %s%s%s\n", path.c_str(), loadErrorText(result), cause.empty() ? "" : ": ",
                     cause.c_str());
        return false;
    }
    wave.setSelection(0, -1);
    const halgdat parameters;
    std::shared_ptr<TNotes> notes;
    Notes::createNewNotes(parameters, notes);
    TFeatures features;
    HSpectralMatrix display;
    Recognition::processWaveToNotes(wave, &display, *notes, parameters, features, false);

    const std::string out = path + ".mid";
    Stream::TMemoryStreamOut midi;
    Notes::transmid(*notes, midi);
    if (!midi.saveToFile(out)) {
        std::fprintf(stderr, "%s %s\n", LLL("Cannot write to", 10222), out.c_str());
        return false;
    }
    std::printf("%s: %zu notes -> %s\n", path.c_str(), notes->getNoteCount(), out.c_str());
    return true;
}

void reportDevices()
{
    std::vector<pal::AudioDeviceInfo> devices;
    pal::audioDevices(devices);
    for (const pal::AudioDeviceInfo& device : devices)
        std::printf("audio device: %s (%s), %d in, %d out\n", device.name.c_str(), device.typeName.c_str(),
                    device.inputChannels, device.outputChannels);
}

}  // namespace

int main(int argc, char** argv)
{
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    QCoreApplication app(argc, argv);
    attachTranslatorToApplication();
    hfile::setTempDir(SystemFolders::getTempFolder());

    if (argc < 2) {
        std::printf("%s %s\n", Version::ProgramName, Version::VersionString);
        reportDevices();
        return 0;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            if (!transcribe(argv[i]))
                ++failures;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            ++failures;
        }
    }
    GlobalShutdown = true;
    return failures == 0 ? 0 : 1;
}
