// SPDX-License-Identifier: GPL-3.0-or-later
// Documents, the document registry and file-kind detection, on files the
// tests make: WAV from the synthesiser, MP3 from lame, MIDI from the writer.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>
#include <tuple>

#include <QFile>

#include "app/documents.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "model/wavexpand.h"
#include "tests/app/app_fixture.h"
#include "tests/model/midi_bytes.h"

using ruvo::test::errorOf;
using ruvo::test::ShellTest;

namespace {

using DocumentsTest = ShellTest;

// A result of a transcription of `source`, not yet in the registry.
std::shared_ptr<TMidData> result(const std::string& source = "song.wav")
{
    auto notes = std::make_shared<TNotes>();
    notes->InsertNote(0, 22050, 45, 0, 0, 1, 1);
    std::shared_ptr<TMidData> out;
    TMidData::New(nullptr, notes, nullptr, source, out);
    return out;
}

}  // namespace

// Kinds by extension (any letter case), by the audio probe, and what a probe
// that fails leaves: the reader's text, and whether the extension is listed.
TEST_F(DocumentsTest, FileKindsByExtensionAndProbe)
{
    const std::string wav = makeWav("tone.wav");
    const std::string mp3 = makeMp3("tone.mp3");
    const std::string text = dir + "text";
    writeText(text, "not audio at all, only some words of text\n");
    struct Case
    {
        std::string path;
        int kind;
        bool known;
        bool expand;
        bool errorText;
    };
    const std::vector<Case> cases = {
        {dir + "x.MID", 1, true, false, false},
        {dir + "x.midi", 1, true, false, false},
        {dir + "x.rmi", 1, false, false, false},
        {dir + "x.gs", 2, false, false, false},
        {dir + "x.nt", 3, false, false, false},
        {dir + "x.rvne", 4, true, false, false},
        {dir + "x.RVNE", 4, true, false, false},
        {dir + "x.sce", 5, false, false, false},
        {wav, 6, true, false, false},
        {mp3, 7, true, true, false},
        {text, 0, false, false, true},
    };
    for (const Case& c : cases) {
        const hFileInfo info = hFileInfo::Init(c.path);
        EXPECT_EQ(info.kind, c.kind) << c.path;
        EXPECT_EQ(info.knownExtension, c.known) << c.path;
        EXPECT_EQ(info.needsExpansion, c.expand) << c.path;
        EXPECT_EQ(!info.errorText.empty(), c.errorText) << c.path;
        EXPECT_EQ(info.path, c.path);
    }

    // Undecodable content under listed and unlisted extensions; a real WAV
    // under a note-editor or score-editor name is never probed.
    for (const char* name : {"bad.wav", "bad.xyz", "bad.wma", "real.sce", "real.rvne", "real.Wav"}) {
        const std::string path = dir + name;
        hfile::remove(path);
        if (std::string(name).rfind("bad", 0) == 0)
            writeText(path, "RIFF but nothing after it");
        else
            ASSERT_TRUE(QFile::copy(QString::fromStdString(wav), QString::fromStdString(path)));
    }
    const hFileInfo badWav = hFileInfo::Init(dir + "bad.wav");
    EXPECT_EQ(badWav.kind, 0);
    EXPECT_TRUE(badWav.knownExtension);
    EXPECT_FALSE(badWav.errorText.empty());
    const hFileInfo badOther = hFileInfo::Init(dir + "bad.xyz");
    EXPECT_EQ(badOther.kind, 0);
    EXPECT_FALSE(badOther.knownExtension);
    const hFileInfo badWma = hFileInfo::Init(dir + "bad.wma");
    EXPECT_EQ(badWma.kind, 10);
    EXPECT_TRUE(badWma.knownExtension);
    EXPECT_EQ(hFileInfo::Init(dir + "real.sce").kind, 5);
    EXPECT_EQ(hFileInfo::Init(dir + "real.rvne").kind, 4);
    EXPECT_EQ(hFileInfo::Init(dir + "real.Wav").kind, 6);
    EXPECT_TRUE(hFileInfo::Init(dir + "real.Wav").knownExtension);
}

// Unsaved results are numbered per kind from 1; a new number is one more than
// the largest in use, so a freed number comes back only when nothing higher
// is in use; a document keeps its number across captions.
TEST_F(DocumentsTest, UnsavedDocumentsAreNumberedPerKind)
{
    auto first = result();
    registry.addChild(first);
    EXPECT_EQ(first->generateCaption(), "Unsaved \"song.mid\" #1");
    auto second = result("other.mp3");
    registry.addChild(second);
    EXPECT_EQ(second->generateCaption(), "Unsaved \"other.mid\" #2");
    EXPECT_EQ(second->generateCaption(), "Unsaved \"other.mid\" #2");

    registry.removeChild(first.get());
    auto third = result();
    registry.addChild(third);
    EXPECT_EQ(third->generateCaption(), "Unsaved \"song.mid\" #3");

    // A spectrogram document counts on its own.
    std::shared_ptr<TGSData> gs;
    TGSData::New(nullptr, nullptr, "song", 0, 100, gs);
    registry.addChild(gs);
    EXPECT_EQ(gs->generateCaption(), "Unsaved \"song.gs\" #1");

    // A number another listed document of the kind shows is not kept.
    auto copy = result();
    copy->id = 3;
    registry.addChild(copy);
    EXPECT_EQ(copy->generateCaption(), "Unsaved \"song.mid\" #4");

    registry.removeChild(second.get());
    registry.removeChild(third.get());
    registry.removeChild(copy.get());
    auto fresh = result();
    registry.addChild(fresh);
    EXPECT_EQ(fresh->generateCaption(), "Unsaved \"song.mid\" #1");

    // Saving shows the path and drops the number.
    fresh->setFilePath(dir + "fresh.mid");
    EXPECT_EQ(fresh->generateCaption(), dir + "fresh.mid");
    EXPECT_EQ(fresh->id, 0u);
    EXPECT_TRUE(fresh->saved);
    EXPECT_EQ(fresh->name, "fresh.mid");
}

// A transcription result copies the notes with fresh flag words, shares the
// features and is named after the audio without its extension.
TEST_F(DocumentsTest, ResultCopiesNotesWithFreshFlags)
{
    auto notes = std::make_shared<TNotes>();
    TNote* note = notes->InsertNote(0, 22050, 45, 0, 0, 1, 1);
    note->flags = NoteFlags::Playing | NoteFlags::Mark1;
    auto features = std::make_shared<TFeatures>();
    std::shared_ptr<TMidData> doc;
    TMidData::New(nullptr, notes, features, "take.one.wav", doc);
    ASSERT_EQ(doc->notes->getNoteCount(), 1u);
    EXPECT_NE(doc->notes.get(), notes.get());
    TNoteArray copied;
    doc->notes->getAllNotes(copied);
    EXPECT_EQ(copied[0]->flags, NoteFlags::Default);
    EXPECT_EQ(note->flags, NoteFlags::Playing | NoteFlags::Mark1);
    EXPECT_EQ(doc->features, features);
    EXPECT_EQ(doc->name, "take.one");
    EXPECT_TRUE(doc->filePath.empty());
    EXPECT_FALSE(doc->saved);
    EXPECT_EQ(doc->getType(), dtMidi);

    std::shared_ptr<TMidData> empty;
    TMidData::New(nullptr, nullptr, nullptr, "x.wav", empty);
    EXPECT_EQ(empty->notes->getNoteCount(), 0u);
}

// A MIDI file opens saved under its path; a damaged one is refused; saving
// writes a file that reads back, and a write that fails says where.
TEST_F(DocumentsTest, MidiFilesOpenAndSave)
{
    std::shared_ptr<TMidData> doc;
    TMidData::New(makeMidi("three.mid"), doc);
    EXPECT_EQ(doc->notes->getNoteCount(), 3u);
    EXPECT_EQ(doc->filePath.str(), dir + "three.mid");
    EXPECT_EQ(doc->name, "three.mid");
    EXPECT_TRUE(doc->saved);

    writeText(dir + "broken.mid", "MThd but broken");
    std::shared_ptr<TMidData> broken;
    EXPECT_EQ(errorOf<std::runtime_error>([&] { TMidData::New(dir + "broken.mid", broken); }),
              "Error reading MIDI file");
    EXPECT_FALSE(broken);

    doc->saveAs(dir + "copy.mid");
    std::shared_ptr<TMidData> back;
    TMidData::New(dir + "copy.mid", back);
    EXPECT_EQ(back->notes->getNoteCount(), 3u);

    const std::string nowhere = dir + "missing/folder/out.mid";
    EXPECT_EQ(errorOf<std::runtime_error>([&] { doc->saveAs(nowhere); }),
              "Cannot save " + nowhere + ": No such file or directory");
}

// A MIDI file with a dense tempo map, opened as a MIDI window opens it and
// saved under another name: the saved file, read byte by byte, holds every
// tempo event at its tick with its value and every note at its tick with
// its key. So at the slowest tempo the reader takes, at tempos whose bars
// are too long (20 to 25 quarter notes a minute in 4/4) or too short for a
// grid, up to the fastest whose ticks the document's samples tell apart (a
// tick of the saved file longer than a sample at 22050 Hz: 5443
// microseconds per quarter note and up), and at divisions other than the
// saved file's 120 ticks per quarter note (changes and notes on ticks the
// saved file has).
TEST_F(DocumentsTest, DenseTempoMapsSaveEveryTempoEventAndNoteAtItsTick)
{
    using namespace ruvo::test::midi;
    struct Case
    {
        const char* what;
        std::uint32_t division;
        std::uint32_t step;  // ticks from one tempo change to the next
        std::uint32_t changes;
        std::uint32_t slowest, fastest;  // microseconds per quarter note
        std::uint8_t numerator, denominatorExponent;
    };
    const Case cases[] = {
        {"20 to 25 per minute, 4/4, a change on each tick", 120, 1, 2000, 3000000, 2400000, 4, 2},
        {"20 to 300 per minute, 3/4", 120, 1, 2000, 3000000, 200000, 3, 2},
        {"3.6 to 3.8 per minute, the slowest", 120, 1, 1000, 0xFFFFFF, 15800000, 4, 2},
        {"300 to 1000 per minute, 1/16: bars of 15 to 50 ms", 120, 1, 2000, 200000, 60000, 1, 4},
        {"10,700 to 11,000 per minute: a tick just over a sample", 120, 1, 2000, 5600, 5443, 1, 4},
        {"division 96, 20 to 25 per minute, a change each 4 ticks", 96, 4, 1000, 3000000, 2400000, 4, 2},
        {"division 960, 20 to 25 per minute, a change each 8 ticks", 960, 8, 1000, 3000000, 2400000, 4, 2},
        {"division 1, 3.6 to 5 per minute, a change each quarter note", 1, 1, 200, 0xFFFFFF, 12000000, 4, 2},
        {"division 24000, 300 to 1000 per minute, a change each 200 ticks", 24000, 200, 1000, 200000, 60000, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t seed = 75;
        const auto next = [&seed](std::uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % range;
        };
        // Ticks of the saved file (120 per quarter note) for ticks of this one.
        const auto saved = [&c](std::uint64_t tick) { return tick * 120 / c.division; };
        std::vector<std::pair<std::uint64_t, std::uint32_t>> tempos;
        Bytes conductor = meta(0, 0x58, {c.numerator, c.denominatorExponent, 24, 8});
        for (std::uint32_t i = 0; i < c.changes; ++i) {
            const std::uint32_t value = c.fastest + next(c.slowest - c.fastest + 1);
            tempos.push_back({saved(std::uint64_t(i) * c.step), value});
            conductor = cat({conductor, tempo(i == 0 ? 0 : c.step, value)});
        }
        // Notes one after another, gaps of 0 to 19 steps, 1 to 15 steps long,
        // up to some 300 steps beyond the last tempo change.
        std::vector<std::tuple<std::uint64_t, bool, int>> notes;  // saved tick, on, key
        Bytes events;
        std::uint64_t tick = 0, last = 0;
        while (tick < std::uint64_t(c.changes + 300) * c.step) {
            tick += next(20) * c.step;
            const std::uint64_t length = (1 + next(15)) * c.step;
            const std::uint8_t key = std::uint8_t(30 + next(70));
            notes.push_back({saved(tick), true, key});
            notes.push_back({saved(tick + length), false, key});
            events = cat({events, event(std::uint32_t(tick - last), {0x90, key, 100}),
                          event(std::uint32_t(length), {0x80, key, 0})});
            tick += length;
            last = tick;
        }
        writeText(dir + "dense.mid", str(cat({header(1, 2, int(c.division)), track(conductor), track(events)})));

        std::shared_ptr<TMidData> doc;
        TMidData::New(dir + "dense.mid", doc);
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->notes->getNoteCount(), notes.size() / 2);
        doc->saveAs(dir + "saved.mid");

        const std::string bytes = ruvo::test::readText(dir + "saved.mid");
        bool ok = false;
        const std::vector<FileEvent> read = fileEvents(Bytes(bytes.begin(), bytes.end()), ok);
        ASSERT_TRUE(ok) << "the saved file reads to its end";
        std::vector<std::pair<std::uint64_t, std::uint32_t>> savedTempos;
        std::vector<std::tuple<std::uint64_t, bool, int>> savedNotes;
        for (const FileEvent& e : read) {
            if (e.status == 0xFF && e.data.size() == 4 && e.data[0] == 0x51)
                savedTempos.push_back({e.tick, std::uint32_t((e.data[1] << 16) | (e.data[2] << 8) | e.data[3])});
            const unsigned kind = e.status & 0xF0;
            if (kind == 0x80 || kind == 0x90)
                savedNotes.push_back({e.tick, kind == 0x90 && e.data[1] > 0, e.data[0]});
        }
        // Counted, so that a failure says how many were lost or moved.
        int temposMissing = 0;
        for (const auto& t : tempos)
            temposMissing += std::find(savedTempos.begin(), savedTempos.end(), t) == savedTempos.end();
        EXPECT_EQ(temposMissing, 0) << "of " << tempos.size() << " tempo events not at their tick with their value; "
                                    << savedTempos.size() << " saved";
        EXPECT_EQ(savedTempos, tempos);
        // The notes follow one another, so the file holds their events in
        // the same order: a note moved when its note-on or its note-off did.
        ASSERT_EQ(savedNotes.size(), notes.size());
        int notesMoved = 0;
        for (size_t i = 0; i < notes.size(); i += 2)
            notesMoved += savedNotes[i] != notes[i] || savedNotes[i + 1] != notes[i + 1];
        EXPECT_EQ(notesMoved, 0) << "of " << notes.size() / 2 << " notes not at their tick";
    }
}

// The registry refuses to save a document over a file another window shows,
// but lets a document save over its own file.
TEST_F(DocumentsTest, RegistryRefusesAFileAnotherWindowShows)
{
    std::shared_ptr<TMidData> shown, other;
    TMidData::New(makeMidi("shown.mid", 2), shown);
    TMidData::New(makeMidi("other.mid", 5), other);
    auto* shownWindow = reinterpret_cast<TMDIChild*>(&mainWindow);  // any non-null pointer
    auto* otherWindow = reinterpret_cast<TMDIChild*>(&manager);
    shown->window = shownWindow;
    other->window = otherWindow;
    registry.addChild(shown);
    registry.addChild(other);

    EXPECT_EQ(registry.findWindow(dir + "shown.mid"), shownWindow);
    EXPECT_EQ(registry.findWindow(""), nullptr);
    const std::string refusal = "Some other window is associated with this file. Please close it first.";
    EXPECT_EQ(errorOf<std::runtime_error>([&] { TRUVOState::saveAs(*other, dir + "shown.mid"); }), refusal);
    // Under another spelling of the same file too.
    hfile::makePath(dir + "sub");
    ASSERT_EQ(::symlink(dir.c_str(), (dir + "alias").c_str()), 0);
    for (const std::string& spelling : {dir + "sub/../shown.mid", dir + "alias/shown.mid", dir + "./shown.mid"})
        EXPECT_EQ(errorOf<std::runtime_error>([&] { TRUVOState::saveAs(*other, spelling); }), refusal) << spelling;
    std::shared_ptr<TMidData> unchanged;
    TMidData::New(dir + "shown.mid", unchanged);
    EXPECT_EQ(unchanged->notes->getNoteCount(), 2u);

    EXPECT_EQ(errorOf([&] { TRUVOState::saveAs(*other, dir + "other.mid"); }), "<no error>");
    EXPECT_EQ(errorOf([&] { TRUVOState::saveAs(*other, dir + "new.mid"); }), "<no error>");
    EXPECT_TRUE(hfile::exists(dir + "new.mid"));

    // Unsaved documents have no file to be found by.
    auto unsaved = result();
    unsaved->window = otherWindow;
    registry.addChild(unsaved);
    EXPECT_EQ(registry.findWindow(""), nullptr);
    shown->window = nullptr;
    other->window = nullptr;
    unsaved->window = nullptr;
}

TEST_F(DocumentsTest, SpectrogramDocumentsCannotBeSaved)
{
    std::shared_ptr<TGSData> gs;
    TGSData::New(std::make_shared<HSpectralMatrix>(), nullptr, "take", 10, 20, gs);
    EXPECT_EQ(gs->getExtention(), "gs");
    EXPECT_EQ(gs->begin, 10);
    EXPECT_EQ(gs->end, 20);
    EXPECT_EQ(errorOf<std::runtime_error>([&] { gs->saveAs(dir + "x.gs"); }), "Cannot save GS file");
}

// An audio file opens saved with the whole file selected (end inclusive);
// its settings are a copy of the global parameters.
TEST_F(DocumentsTest, AudioFileOpensWithTheWholeFileSelected)
{
    std::shared_ptr<TWavData> doc;
    TWavData::New(makeWav("tone.wav", 1.0), doc, false);
    EXPECT_EQ(doc->sampleCount, 22050);
    EXPECT_EQ(doc->sourceLength, 22050);
    EXPECT_EQ(doc->selectionBegin, 0);
    EXPECT_EQ(doc->selectionEnd, 22049);
    EXPECT_TRUE(doc->saved);
    EXPECT_EQ(doc->filePath.str(), dir + "tone.wav");
    EXPECT_EQ(doc->sourceFile.str(), dir + "tone.wav");
    EXPECT_FALSE(doc->temporarySource);
    EXPECT_EQ(doc->generateCaption(), dir + "tone.wav");
    EXPECT_NE(doc->settings.get(), &Data::AlgorithmSettings);
    EXPECT_EQ(doc->settings->toXMLString(), Data::AlgorithmSettings.toXMLString());
    doc.reset();
    EXPECT_TRUE(hfile::exists(dir + "tone.wav"));

    writeText(dir + "noise.wav", "RIFF....WAVEfmt nothing usable");
    std::shared_ptr<TWavData> bad;
    // The reader cannot open it: its cause is named.
    EXPECT_EQ(errorOf<std::runtime_error>([&] { TWavData::New(dir + "noise.wav", bad, false); }),
              "The audio file cannot be read");
    EXPECT_FALSE(bad);
    EXPECT_EQ(errorOf<std::runtime_error>([&] { TWavData::New(dir + "absent.wav", bad, false); }),
              "No such file");
}

// MP3 files whose names fill a file name (255 bytes, in ASCII and in a
// script of three bytes a character) open: the decoded copy's name is cut.
TEST_F(DocumentsTest, LongNamedMp3Opens)
{
    std::string wide;
    while (wide.size() + 3 <= 251)
        wide += "\xE9\x9F\xB3";
    for (const std::string& name : {std::string(251, 'n'), wide}) {
        const std::string mp3 = dir + name + ".mp3";
        ASSERT_EQ(std::rename(makeMp3("short.mp3", 0.3).c_str(), mp3.c_str()), 0);
        std::shared_ptr<TWavData> doc;
        TWavData::New(mp3, doc, false);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(hfile::exists(doc->sourceFile));
        EXPECT_LE(doc->sourceFile.getFullName().str().size(), 255u);
        EXPECT_GT(doc->sampleCount, 0);
    }
}

// An MP3 is decoded into a temporary WAV that lives as long as the document.
TEST_F(DocumentsTest, DecodedTemporaryFileGoesWithTheDocument)
{
    const std::string mp3 = makeMp3("tone.mp3", 1.0);
    std::shared_ptr<TWavData> doc;
    TWavData::New(mp3, doc, false);
    EXPECT_TRUE(doc->temporarySource);
    EXPECT_NE(doc->sourceFile.str(), mp3);
    EXPECT_EQ(doc->sourceFile.getDirectory().str(), hfile::getProcessTempDir().str());
    EXPECT_TRUE(hfile::exists(doc->sourceFile));
    EXPECT_EQ(doc->filePath.str(), mp3);
    // The decoder's length, about a second (the encoder pads).
    EXPECT_NEAR(double(doc->sourceLength), 22050.0, 2500.0);
    EXPECT_GT(doc->sampleCount, 0);
    const hfilename temporary = doc->sourceFile;
    doc.reset();
    EXPECT_FALSE(hfile::exists(temporary));
    EXPECT_TRUE(hfile::exists(mp3));
}

// A recording the program made in its temporary folder opens unsaved without
// a path and goes with the document; the same flag given for a file the
// program did not make is ignored, so the user's file is never deleted.
TEST_F(DocumentsTest, OnlyTheProgramsOwnTemporaryRecordingIsDeleted)
{
    const hfilename recording = hfile::getTemporary("Record", "wav");
    ruvo::test::synth::writeWav16(recording.str(), ruvo::test::synth::TSignal(0.25));
    std::shared_ptr<TWavData> doc;
    TWavData::New(recording, doc, true);
    EXPECT_TRUE(doc->filePath.empty());
    EXPECT_FALSE(doc->saved);
    EXPECT_TRUE(doc->temporarySource);
    EXPECT_EQ(doc->generateCaption(), "Unsaved \"" + recording.getFullName().str() + "\"");
    EXPECT_EQ(doc->id, 0u);
    // A take goes only once the person discarded it (its window closed).
    doc.reset();
    EXPECT_TRUE(hfile::exists(recording)) << "dropped without a decision: kept";
    TWavData::New(recording, doc, true);
    doc->closedByUser();
    doc.reset();
    EXPECT_FALSE(hfile::exists(recording));

    // The user's file, even one lying in the temporary folder under a name
    // like the program's.
    for (const std::string& path : {makeWav("mine.wav"), tempDir + "Record99.wav"}) {
        if (!hfile::exists(path))
            ruvo::test::synth::writeWav16(path, ruvo::test::synth::TSignal(0.25));
        std::shared_ptr<TWavData> user;
        TWavData::New(path, user, true);
        user->closedByUser();
        EXPECT_FALSE(user->temporarySource) << path;
        EXPECT_EQ(user->filePath.str(), path);
        EXPECT_TRUE(user->saved);
        user->temporarySource = true;  // even when set afterwards
        user.reset();
        EXPECT_TRUE(hfile::exists(path)) << path;
    }
}

// The slowed-down copy is made once per speed and removed with the document;
// without the slow-down program an audio file still opens. On the default
// settings the first copy is made in the background: the document is there
// at once, and asking for the copy waits for it.
TEST_F(DocumentsTest, SlowedDownCopyIsMadeOncePerSpeed)
{
    Data::Options.createSlowAudioImmediately = true;
    Data::Options.slowAudioSpeed = 50;
    std::shared_ptr<TWavData> doc;
    TWavData::New(makeWav("tone.wav", 0.5), doc, false);
    ASSERT_TRUE(doc->slowTask);
    const auto task = doc->slowTask;
    const hfilename first = doc->getSlowAudioFile(50);
    EXPECT_FALSE(doc->slowAudioPending());
    EXPECT_EQ(doc->slowFile, first);
    EXPECT_TRUE(hfile::exists(doc->slowFile));
    EXPECT_EQ(doc->slowFile.getFullName().str().rfind("tonesp", 0), 0u) << doc->slowFile.str();
    EXPECT_EQ(doc->slowPercent, 50);
    EXPECT_EQ(doc->getSlowAudioFile(50), first);
    EXPECT_EQ(doc->slowTask, task);
    const hfilename other = doc->getSlowAudioFile(75);
    EXPECT_NE(doc->slowTask, task);
    EXPECT_NE(other, first);
    EXPECT_FALSE(hfile::exists(first)) << "the copy for another speed goes";
    EXPECT_EQ(doc->slowPercent, 75);
    doc.reset();
    EXPECT_FALSE(hfile::exists(other));

    const QByteArray path = qgetenv("PATH");
    const std::string empty = dir + "no-programs";
    hfile::makePath(empty);
    qputenv("PATH", QByteArray::fromStdString(empty));
    std::shared_ptr<TWavData> without;
    const std::string error = errorOf([&] { TWavData::New(dir + "tone.wav", without, false); });
    EXPECT_EQ(error, "<no error>");
    ASSERT_TRUE(without);
    EXPECT_EQ(errorOf<std::runtime_error>([&] { without->getSlowAudioFile(50); }),
              "Cannot create slowed down audio");
    EXPECT_TRUE(without->slowFile.empty());
    qputenv("PATH", path);
}

namespace {

// A stand-in slow-down program on the PATH for the life of the object: a
// shell script whose body gets "-3 -t2 source dest" as $1..$4.
class FakeSlowDownProgram
{
public:
    FakeSlowDownProgram(const std::string& folder, const std::string& body)
        : saved(qgetenv("PATH"))
    {
        hfile::makePath(folder);
        const std::string script = folder + "/rubberband";
        ruvo::test::writeFile(script, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(QString::fromStdString(script), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QByteArray::fromStdString(folder) + ":" + saved);
    }
    ~FakeSlowDownProgram() { qputenv("PATH", saved); }

private:
    QByteArray saved;
};

void waitForFile(const std::string& path)
{
    while (!hfile::exists(hfilename(path)))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

// The background copy: the document is usable while the program runs;
// closing the document ends the program and removes what it wrote.
TEST_F(DocumentsTest, ClosingTheDocumentCancelsTheBackgroundCopy)
{
    Data::Options.createSlowAudioImmediately = true;
    FakeSlowDownProgram program(dir + "bin", "echo partial > \"$4\"; echo $$ > \"$4.tmp\"; mv \"$4.tmp\" \"$4.pid\"; "
                                             "exec sleep 1000");
    std::shared_ptr<TWavData> doc;
    TWavData::New(makeWav("tone.wav", 0.5), doc, false);
    EXPECT_TRUE(doc->slowAudioPending());
    EXPECT_TRUE(doc->slowFile.empty());
    EXPECT_EQ(doc->sampleCount, 11025);
    const std::string target = doc->slowTask->destFile.str();
    waitForFile(target + ".pid");
    const std::vector<char> pidText = ruvo::test::readFile(target + ".pid");
    const pid_t pid = std::atoi(std::string(pidText.begin(), pidText.end()).c_str());
    ASSERT_GT(pid, 0);
    doc.reset();
    EXPECT_FALSE(hfile::exists(hfilename(target)));
    // Killed at once; on a busy machine it may take a moment to be reaped.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(::kill(pid, 0), 0) << "the program has ended";
}

// Slow playback asked for before the copy is ready waits in the progress
// dialog, which says what it waits for; a user's Cancel of a copy made in
// the foreground is not swallowed.
TEST_F(DocumentsTest, AskingForTheCopyWaitsAndCancelIsReported)
{
    Data::Options.createSlowAudioImmediately = true;
    FakeSlowDownProgram program(dir + "bin",
                                "touch \"$(dirname \"$0\")/started\"; while [ ! -e \"$4.go\" ]; do sleep 0.02; done; "
                                "printf '40%% ' >&2; cp \"$3\" \"$4\"");
    std::shared_ptr<TWavData> doc;
    TWavData::New(makeWav("tone.wav", 0.5), doc, false);
    const std::string target = doc->slowTask->destFile.str();
    // The progress dialog's texts, seen from the wait's first cancel check;
    // then the program may finish.
    std::string title, description, comment;
    ProgressMeter::GlobalContext.cancelCheck = [&] {
        if (TLongTask* t = CurrentLongTask.load(); t && title.empty()) {
            title = t->title;
            description = t->description;
            comment = t->comment;
            ruvo::test::writeFile(target + ".go", "");
        }
        DefaultCancelChecker();
    };
    EXPECT_EQ(doc->getSlowAudioFile(50).str(), target);
    ProgressMeter::GlobalContext.cancelCheck = savedCheck;
    EXPECT_TRUE(hfile::exists(hfilename(target)));
    EXPECT_EQ(title, "Creating slowed down audio");
    EXPECT_EQ(description, "tone.wav");
    EXPECT_EQ(comment, "Waiting for the slowed-down audio...");

    // Made in the foreground for another speed, the program never ending:
    // the dialog's Cancel ends it and reaches the caller.
    const std::string started = dir + "bin/started";
    hfile::remove(hfilename(started));
    std::thread person([&] {
        waitForFile(started);
        if (TLongTask* t = CurrentLongTask.load())
            t->canceled = true;
    });
    EXPECT_EQ(errorOf<operation_canceled>([&] { doc->createSlowAudio(75); }),
              "The operation was canceled by user.");
    person.join();
    EXPECT_TRUE(doc->slowFile.empty());
    EXPECT_FALSE(hfile::exists(doc->slowTask->destFile));
}
