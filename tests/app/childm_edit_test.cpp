// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI window's edit commands driven through its actions, with the
// dialogs answered through their real widgets: transposition and instrument
// changes on a real transcription result, the composition analysis, the file
// properties, linking the notes to an audio file and opening that audio.
#include <functional>
#include <set>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>

#include "app/childm.h"
#include "app/childw.h"
#include "app/mdifactory.h"
#include "devices/ruvomidiout.h"
#include "dialogs/midipropertyform.h"
#include "dialogs/notepropertyform.h"
#include "dialogs/showfeaturesform.h"
#include "foundation/shellservices.h"
#include "model/algdat.h"
#include "model/midireader.h"
#include "model/spectralmatrix.h"
#include "tests/app/app_fixture.h"
#include "tests/model/midi_bytes.h"

using namespace ruvo::test;

namespace {

class MidiEditTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        useDefaultRecognition();
        MidiOut.GetPlayer().SelectDevice(1u);
        NotePropertyForm = new TNotePropertyForm;
        MidiPropertyForm = new TMidiPropertyForm;
        ShowFeaturesForm = new TShowFeaturesForm;
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        delete NotePropertyForm;
        delete MidiPropertyForm;
        delete ShowFeaturesForm;
        NotePropertyForm = nullptr;
        MidiPropertyForm = nullptr;
        ShowFeaturesForm = nullptr;
    }

    TChildM* midiWindow() const
    {
        for (TMDIChild* w : manager.getWindows())
            if (auto* m = qobject_cast<TChildM*>(w))
                return m;
        return nullptr;
    }

    // The next modal run: the dialog is shown and `body` drives it; a dialog
    // left open is cancelled.
    void script(std::function<void(QDialog*)> body) { answers.onShown(std::move(body)); }
    template <class T>
    static T* child(QWidget* parent, const char* name)
    {
        T* widget = parent->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void click(QWidget* dialog, const char* button)
    {
        QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
    }
    static void typeInto(QSpinBox* spin, const QString& text)
    {
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, text);
    }
    // The Transpose command answered with `semitones`, or cancelled.
    void transpose(TChildM* window, const char* action, int semitones, bool accept = true)
    {
        script([=](QDialog* dialog) {
            typeInto(child<QSpinBox>(dialog, "TransposeSpin"), QString::number(semitones));
            click(dialog, accept ? "OKBtn" : "CancelBtn");
        });
        window->findChild<QAction*>(action)->trigger();
    }

    static std::multiset<int> keysOf(const TNotes& notes)
    {
        std::multiset<int> keys;
        for (const TNote* n : notes.getNoteSet())
            keys.insert(n->key);
        return keys;
    }
};

// Harmonic tones from E1 to D7: a low, a middle and a high note.
constexpr int kLow = 28, kMiddle = 60, kHigh = 98;

// What a MIDI file holds, read back from its bytes: its tempo events and its
// note events, each with its tick and its time in microseconds (counted from
// the file's tempo events, not cut to milliseconds).
struct FileContents
{
    struct Note
    {
        std::uint64_t tick;
        double micros;
        int key;
        bool on;
    };
    std::uint64_t division = 0;
    std::vector<MIDIParser::TMidiParser::TempoEntry> tempos;
    std::vector<Note> notes;

    static FileContents read(const std::string& path)
    {
        FileContents out;
        MIDIParser::TMidiParser file;
        EXPECT_EQ(file.Open(hfilename(path)), 0u) << path;
        out.division = file.division();
        out.tempos = file.tempoEntries();
        if (out.tempos.empty())
            return out;
        MIDIParser::EVENT ev;
        while (file.GetNextEvent(ev, 0xFFFFFFFFul) == 0u) {
            const unsigned kind = ev.status & 0xF0u;
            if (ev.status < 0xF0 && (kind == 0x80 || kind == 0x90))
                out.notes.push_back({file.currentTick(), out.microsAt(file.currentTick()), ev.data1,
                                     kind == 0x90 && ev.data2 > 0});
        }
        return out;
    }
    double microsAt(std::uint64_t tick) const
    {
        const MIDIParser::TMidiParser::TempoEntry* at = &tempos.front();
        for (const auto& e : tempos)
            if (e.tick <= tick)
                at = &e;
        return double(at->micros) + double(tick - at->tick) * double(at->tempo) / double(division);
    }
};

}  // namespace

// On a real transcription result: transposition keeps keys within 0..83 and
// leaves the percussion channel alone; the instrument question offers
// "<Undefined>" for mixed programs and remembers a choice; the toolbar's
// Transpose and Set Instrument rest while the notes play, their menu copies
// do not; the composition analysis marks the document unsaved only for a
// change; Open Associated Audio reopens the source audio.
TEST_F(MidiEditTest, EditCommandsOnATranscription)
{
    const std::string wav = dir + "three.wav";
    synth::TSignal signal(2.0);
    signal.note(kLow, 0.1, 0.5, 0.4).note(kMiddle, 0.7, 0.5, 0.3).note(kHigh, 1.3, 0.5, 0.3);
    synth::writeWav16(wav, signal);
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(wav), false));
    auto* audio = qobject_cast<TChildW*>(registry.findWavWindow());
    ASSERT_NE(audio, nullptr);
    audio->getWavData()->selectionBegin = 0;
    audio->getWavData()->selectionEnd = audio->getWavData()->sampleCount - 1;
    ASSERT_TRUE(TGenUtil::processWaveWindow(audio)) << ::testing::PrintToString(texts());
    TChildM* midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    const std::shared_ptr<TMidData> document = midi->getMidData();
    TNotes& notes = *document->notes;
    // Each tone was found once.
    const std::multiset<int> found = keysOf(notes);
    ASSERT_EQ(found, (std::multiset<int>{kLow - 24, kMiddle - 24, kHigh - 24}));
    // The middle note becomes a drum note.
    for (TNote* n : notes.getNoteSet())
        if (n->key == kMiddle - 24)
            n->channel = 10;
    const TNotes original(notes);
    answers.fileAnswers.push_back({QString::fromStdString(dir + "three.mid")});
    ASSERT_TRUE(midi->saveAsWindow());
    ASSERT_TRUE(document->saved);
    answers.modalRuns.clear();  // the progress dialogs

    // Cancel or 0 leave the document saved and the notes as they were.
    transpose(midi, "doTranspose", 5, false);
    transpose(midi, "doTranspose", 0);
    EXPECT_TRUE(document->saved);
    EXPECT_EQ(keysOf(notes), found);
    EXPECT_EQ(answers.modalRuns, QStringList({"TNotePropertyForm", "TNotePropertyForm"}));

    struct Case
    {
        int semitones;
        std::multiset<int> keys;  // what remains
    };
    const int low = kLow - 24, drum = kMiddle - 24, high = kHigh - 24;
    const std::vector<Case> cases = {
        // The high note (key 74) leaves the top of the range.
        {12, {low + 12, drum}},
        // The low note (key 4) wraps below 0 and goes.
        {-12, {drum, high - 12}},
        {36, {low + 36, drum}},
        {-36, {drum, high - 36}},
        {9, {low + 9, drum, 83}},
        {-4, {0, drum, high - 4}},
        {-5, {drum, high - 5}},
    };
    // A note that would leave the range is not deleted without a word: the
    // question says how many go, and No leaves everything as it was.
    const QString question = "1 of the 3 notes would leave the range of notes (MIDI notes 24 to 107) and be "
                             "deleted.\n\nTranspose anyway?";
    int transposeRuns = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.semitones);
        const bool loses = c.keys.size() < original.getNoteCount();
        for (const int answer : {QMessageBox::No, QMessageBox::Yes}) {
            if (answer == QMessageBox::No && !loses)
                continue;
            notes.CopyFrom(original);
            document->saved = true;
            answers.messages.clear();
            if (loses)
                answers.messageAnswers.push_back(answer);
            transpose(midi, "doTranspose", c.semitones);
            ++transposeRuns;
            if (loses) {
                ASSERT_EQ(answers.messages.size(), 1u);
                EXPECT_EQ(answers.messages[0].title, "Transpose");
                EXPECT_EQ(answers.messages[0].text, question);
                EXPECT_EQ(answers.messages[0].defaultButton, QMessageBox::No);
            }
            if (answer == QMessageBox::No) {
                EXPECT_TRUE(document->saved);
                EXPECT_EQ(keysOf(notes), found);
                continue;
            }
            EXPECT_EQ(answers.messages.size(), loses ? 1u : 0u);
            EXPECT_FALSE(document->saved);
            EXPECT_EQ(keysOf(notes), c.keys);
            for (const TNote* n : notes.getNoteSet())
                EXPECT_EQ(n->channel == 10, n->key == drum);
        }
    }

    // Set Instrument on mixed programs: "<Undefined>" is preselected and
    // kept with OK changes nothing; then "5 Chorused Piano" is chosen, given
    // to every note and preselected next time.
    notes.CopyFrom(original);
    (*notes.getNoteSet().begin())->program = 40;
    document->saved = true;
    const auto programs = [&] {
        std::multiset<int> out;
        for (const TNote* n : notes.getNoteSet())
            out.insert(n->program);
        return out;
    };
    const std::multiset<int> mixed = programs();
    ASSERT_EQ(mixed.count(40), 1u);
    QAction* setInstrument = midi->findChild<QAction*>("doSetInstrument");
    script([](QDialog* dialog) {
        auto* box = child<QComboBox>(dialog, "GMPatchBox");
        EXPECT_EQ(box->count(), 129);
        EXPECT_EQ(box->currentIndex(), 128);
        EXPECT_EQ(box->currentText(), "<Undefined>");
        click(dialog, "OKBtn");
    });
    midi->findChild<QAction*>("doSetInstrument_2")->trigger();
    EXPECT_TRUE(document->saved);
    EXPECT_EQ(programs(), mixed);
    script([](QDialog* dialog) {
        auto* box = child<QComboBox>(dialog, "GMPatchBox");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentText(), "5 Chorused Piano");
        click(dialog, "OKBtn");
    });
    setInstrument->trigger();
    EXPECT_FALSE(document->saved);
    EXPECT_EQ(programs(), (std::multiset<int>{5, 5, 5}));
    document->saved = true;
    script([](QDialog* dialog) {
        auto* box = child<QComboBox>(dialog, "GMPatchBox");
        EXPECT_EQ(box->count(), 128);
        EXPECT_EQ(box->currentIndex(), 5);
    });
    setInstrument->trigger();
    EXPECT_TRUE(document->saved);
    EXPECT_EQ(answers.modalRuns.size(), 2 + transposeRuns + 3);

    // While the notes play the toolbar's buttons rest; the menu copies still
    // reach the command.
    QToolBar* bar = midi->findChild<QToolBar*>("toolBar");
    QAction* transposeAction = midi->findChild<QAction*>("doTranspose");
    midi->findChild<QAction*>("doPlay")->trigger();
    ASSERT_TRUE(midi->isPlaying());
    EXPECT_FALSE(transposeAction->isEnabled());
    EXPECT_FALSE(setInstrument->isEnabled());
    EXPECT_FALSE(bar->widgetForAction(transposeAction)->isEnabled());
    EXPECT_TRUE(midi->findChild<QAction*>("doTranspose_2")->isEnabled());
    EXPECT_TRUE(midi->findChild<QAction*>("doSetInstrument_2")->isEnabled());
    notes.CopyFrom(original);
    transpose(midi, "doTranspose_2", 1);
    EXPECT_EQ(keysOf(notes), (std::multiset<int>{low + 1, drum, high + 1}));
    midi->findChild<QAction*>("doStop")->trigger();
    EXPECT_TRUE(transposeAction->isEnabled());
    EXPECT_TRUE(setInstrument->isEnabled());

    // The composition analysis marks the document unsaved only when the key
    // candidates were analysed again or a key accepted.
    document->saved = true;
    script([](QDialog* dialog) { click(dialog, "OKBtn"); });
    midi->findChild<QAction*>("doShowFeatures")->trigger();
    EXPECT_TRUE(document->saved);
    script([](QDialog* dialog) {
        click(dialog, "RedeterminateBtn");
        click(dialog, "OKBtn");
    });
    midi->findChild<QAction*>("doShowFeatures_2")->trigger();
    EXPECT_FALSE(document->saved);

    // Open Associated Audio brings back the source's window once it has gone.
    QAction* openSource = midi->findChild<QAction*>("doOpenSource");
    EXPECT_TRUE(openSource->isEnabled());
    TMDIChild::noToAll = true;
    audio->close();
    settle();
    TMDIChild::noToAll = false;
    ASSERT_EQ(registry.findWavWindow(), nullptr);
    openSource->trigger();
    auto* reopened = qobject_cast<TChildW*>(registry.findWavWindow());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getWavData(), document->spectrogram->source);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.getActiveWindow() == reopened; }));
}

// Properties: a denominator change marks the document unsaved and leaves the
// bar grid; a numerator change tidies it; a tempo change lays it anew at the
// new tempo (bars of 58,800 samples at 90 per minute, from 0 over the grid's
// span).
TEST_F(MidiEditTest, PropertiesTidyBarsOnlyForANewNumerator)
{
    struct Case
    {
        const char* what;
        std::function<void(QDialog*)> edit;
        bool changed;
        size_t barsAfter;  // of two
    };
    const std::vector<Case> cases = {
        {"nothing", [](QDialog* d) { click(d, "OKBtn"); }, false, 2},
        {"cancel",
         [](QDialog* d) {
             typeInto(child<QSpinBox>(d, "SMidiMeterU"), "3");
             click(d, "CancelBtn");
         },
         false, 2},
        {"tempo",
         [](QDialog* d) {
             typeInto(child<QSpinBox>(d, "SMidiTempo"), "90");
             click(d, "OKBtn");
         },
         true, 1},
        {"denominator",
         [](QDialog* d) {
             auto* box = child<QComboBox>(d, "SMidiMeterD");
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Down);
             click(d, "OKBtn");
         },
         true, 2},
        {"numerator",
         [](QDialog* d) {
             typeInto(child<QSpinBox>(d, "SMidiMeterU"), "3");
             click(d, "OKBtn");
         },
         true, 1},
    };
    TMDIChild::noToAll = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto notes = std::make_shared<TNotes>();
        notes->InsertNote(0, 22050 * 2, 36, 0, 0, 0, 1);
        // A stub of a bar in front of whole ones: tidying drops it.
        notes->bars.insertBar(TBar(0, 500));
        for (long long t = 500; t < 22050 * 2; t += 44100)
            notes->bars.insertBar(TBar(t, t + 44100));
        ASSERT_EQ(notes->bars.size(), 2u);
        std::shared_ptr<TMidData> document;
        TMidData::New(nullptr, notes, nullptr, "props", document);
        document->saved = true;
        TChildM* window = TChildM::New(document);
        const std::string caption = window->caption().toStdString();
        script([&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Properties - " + caption);
            c.edit(dialog);
        });
        window->findChild<QAction*>("doProperty_2")->trigger();
        EXPECT_EQ(document->saved, !c.changed);
        EXPECT_EQ(document->notes->bars.size(), c.barsAfter);
        if (std::string(c.what) == "tempo") {
            const TBar& bar = *document->notes->bars.begin();
            EXPECT_EQ(bar.begin, 0);
            EXPECT_EQ(bar.end, 58800);
            EXPECT_EQ(bar.offbeats, (std::vector<long long>{14700, 29400, 44100}));
        }
        window->close();
        settle();
    }
}

// Save As of a MIDI file with a bar grid and tempo changes keeps the file's
// own tempo map: read back, it holds every tempo event at its tick and every
// note event within a tick of its place (at the file's division of 120, at
// its tick), at the same time within a tick's length.
TEST_F(MidiEditTest, SaveAsKeepsTheTempoChangesAndNotesOfAFileWithAGrid)
{
    using namespace ruvo::test::midi;
    struct Change
    {
        std::uint32_t tick;  // at 120 per quarter note
        std::uint32_t tempo;
    };
    const std::vector<Change> changes = {
        {0, 500000}, {1500, 612245}, {4001, 428571}, {9000, 731707}, {15017, 350000}, {21000, 500001},
    };
    for (const std::uint32_t division : {120u, 480u}) {
        SCOPED_TRACE(division);
        const std::uint32_t scale = division / 120;
        Bytes conductor = meta(0, 0x58, {3, 2, 24, 8});
        std::uint32_t at = 0;
        for (const Change& c : changes) {
            const Bytes next = tempo(c.tick * scale - at, c.tempo);
            conductor.insert(conductor.end(), next.begin(), next.end());
            at = c.tick * scale;
        }
        // 400 notes of varied lengths, keys and gaps, one after the other;
        // at 480 per quarter note also between the writer's ticks.
        Bytes notes;
        std::uint32_t seed = 12345, last = 0, tick = 0;
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t gap = ((seed >> 16) % 37) * scale + (seed >> 3) % scale;
            const std::uint32_t length = (1 + (seed >> 8) % 91) * scale;
            const std::uint8_t key = std::uint8_t(40 + (seed >> 4) % 40);
            tick += gap;
            const Bytes note = cat({event(tick - last, {0x90, key, 100}), event(length, {0x80, key, 0})});
            notes.insert(notes.end(), note.begin(), note.end());
            tick += length;
            last = tick;
        }
        ASSERT_GT(tick, changes.back().tick * scale) << "the notes outlast the last tempo change";
        const std::string original = dir + "grid" + std::to_string(division) + ".mid";
        writeText(original, str(cat({header(1, 2, int(division)), track(conductor), track(notes)})));

        ASSERT_TRUE(MDIFactory::showWindow(hfilename(original), false));
        TChildM* midi = midiWindow();
        ASSERT_NE(midi, nullptr);
        ASSERT_FALSE(midi->getMidData()->notes->bars.empty()) << "the file has a bar grid";
        const std::string copy = dir + "copy" + std::to_string(division) + ".mid";
        answers.fileAnswers.push_back({QString::fromStdString(copy)});
        ASSERT_TRUE(midi->saveAsWindow());
        midi->close();
        settle();

        const FileContents before = FileContents::read(original);
        const FileContents after = FileContents::read(copy);
        ASSERT_EQ(after.division, 120u);
        ASSERT_EQ(after.tempos.size(), changes.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(after.tempos[i].tick, changes[i].tick) << i;
            EXPECT_EQ(after.tempos[i].tempo, changes[i].tempo) << i;
        }
        ASSERT_EQ(after.notes.size(), before.notes.size());
        int exact = 0;
        for (size_t i = 0; i < before.notes.size(); ++i) {
            const FileContents::Note& b = before.notes[i];
            const FileContents::Note& a = after.notes[i];
            ASSERT_EQ(a.key, b.key) << i;
            ASSERT_EQ(a.on, b.on) << i;
            const double tick = double(b.tick) / scale;
            EXPECT_LE(std::abs(double(a.tick) - tick), 1.0) << "event " << i << " at tick " << tick;
            // A tick lasts at most 731707 / 120 microseconds here.
            EXPECT_LE(std::abs(a.micros - b.micros), 731707.0 / 120) << "event " << i << " at tick " << tick;
            exact += double(a.tick) == tick;
        }
        if (division == 120) {
            EXPECT_EQ(exact, int(before.notes.size())) << "at the writer's division every tick is kept";
        }
    }
}

// A tempo set in Properties is the saved file's tempo from tick 0: a saved
// file of 4/4 at 120 per minute, set to 90 and saved, holds the one tempo 90
// at tick 0 and its notes at their times, and reopens at 90.
TEST_F(MidiEditTest, TempoSetInPropertiesIsTheSavedTempo)
{
    const std::string path = makeMidi("eight.mid", 8);  // eight quarter notes at 120
    const FileContents before = FileContents::read(path);
    ASSERT_EQ(before.tempos.size(), 1u);
    ASSERT_EQ(before.tempos[0].tempo, 500000u);
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(path), false));
    TChildM* midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    ASSERT_FALSE(midi->getMidData()->notes->bars.empty());
    script([](QDialog* d) {
        typeInto(child<QSpinBox>(d, "SMidiTempo"), "90");
        click(d, "OKBtn");
    });
    midi->findChild<QAction*>("doProperty_2")->trigger();
    ASSERT_FALSE(midi->getMidData()->saved);
    ASSERT_TRUE(midi->saveWindow());
    midi->close();
    settle();

    const FileContents after = FileContents::read(path);
    ASSERT_EQ(after.tempos.size(), 1u) << "no tempo change after the start";
    EXPECT_EQ(after.tempos[0].tick, 0u);
    EXPECT_EQ(after.tempos[0].tempo, 666666u);  // 90 per minute
    ASSERT_EQ(after.notes.size(), before.notes.size());
    for (size_t i = 0; i < before.notes.size(); ++i) {
        EXPECT_EQ(after.notes[i].tick, before.notes[i].tick * 90 / 120) << i;
        EXPECT_NEAR(after.notes[i].micros, before.notes[i].micros, 1000.0) << i;
    }

    // Reopened, Properties shows 90.
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(path), false));
    midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    EXPECT_NEAR(midi->getMidData()->notes->bars.tempo, 90.0, 0.001);
    int shown = 0;
    script([&](QDialog* d) {
        shown = child<QSpinBox>(d, "SMidiTempo")->value();
        click(d, "CancelBtn");
    });
    midi->findChild<QAction*>("doProperty_2")->trigger();
    EXPECT_EQ(shown, 90);
}

// Linking a MIDI file to an audio file: Cancel changes nothing; the link
// covers the notes from sample 0 and lets Open Associated Audio open the
// audio; a file that does not open is reported and keeps the old link; the
// next question starts at the linked file.
TEST_F(MidiEditTest, AssociateWithAudioAndOpenIt)
{
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(makeMidi("tune.mid", 4)), false));
    TChildM* midi = midiWindow();
    ASSERT_NE(midi, nullptr);
    const std::shared_ptr<TMidData> document = midi->getMidData();
    ASSERT_TRUE(document->saved);
    ASSERT_FALSE(document->spectrogram);
    QAction* associate = midi->findChild<QAction*>("doAssociateWithSource");
    QAction* openSource = midi->findChild<QAction*>("doOpenSource");
    EXPECT_FALSE(openSource->isEnabled());

    // Where each file question starts.
    QStringList startPaths;
    ui::FileDialogHandler scripted;
    scripted = ui::setFileDialogHandler([&](TFileDialog& dialog) {
        startPaths << dialog.mStartPath;
        return scripted(dialog);
    });

    answers.fileAnswers.push_back({});
    associate->trigger();
    EXPECT_FALSE(document->spectrogram);
    EXPECT_FALSE(openSource->isEnabled());
    EXPECT_TRUE(answers.messages.empty());

    const std::string wav = makeWav("source.wav", 1.0);
    answers.fileAnswers.push_back({QString::fromStdString(wav)});
    associate->trigger();
    const std::shared_ptr<TGSData> link = document->spectrogram;
    ASSERT_TRUE(link);
    ASSERT_TRUE(link->source);
    EXPECT_EQ(link->source->filePath.str(), wav);
    EXPECT_EQ(link->begin, 0);
    EXPECT_EQ(link->end, document->notes->GetEndTime());
    ASSERT_TRUE(link->matrix);
    EXPECT_EQ(link->matrix->frameCount, 0);
    EXPECT_TRUE(document->saved);
    EXPECT_TRUE(openSource->isEnabled());
    EXPECT_EQ(registry.findWavWindow(), nullptr) << "no window until asked";

    // Not audio: the reader's text, a blank, the path and a blank.
    const std::string junk = dir + "junk.wav";
    writeText(junk, "not a sound");
    answers.fileAnswers.push_back({QString::fromStdString(junk)});
    associate->trigger();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title.toStdString(), "Error opening Source File");
    const std::string text = answers.messages[0].text.toStdString();
    EXPECT_EQ(text.substr(text.size() - junk.size() - 2), " " + junk + " ") << text;
    EXPECT_GT(text.size(), junk.size() + 2);
    EXPECT_EQ(document->spectrogram, link);
    EXPECT_EQ(startPaths.size(), 3);
    EXPECT_EQ(startPaths.last().toStdString(), wav);

    // Open Associated Audio opens the linked file; a second time activates
    // the same window.
    openSource->trigger();
    auto* audio = qobject_cast<TChildW*>(registry.findWavWindow());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getWavData(), link->source);
    midi->activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.getActiveWindow() == midi; }));
    openSource->trigger();
    EXPECT_EQ(registry.findWavWindow(), audio);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.getActiveWindow() == audio; }));
    EXPECT_EQ(manager.getWindows().size(), 2u);

    // A file too short for an audio window: linked, but opening it reports
    // the failure instead of ending the program.
    TMDIChild::noToAll = true;
    audio->close();
    settle();
    const std::string tiny = makeWav("tiny.wav", 0.05);
    answers.fileAnswers.push_back({QString::fromStdString(tiny)});
    associate->trigger();
    ASSERT_EQ(document->spectrogram->source->filePath.str(), tiny);
    openSource->trigger();
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1].title.toStdString(), "Error opening Source File");
    EXPECT_EQ(answers.messages[1].text.toStdString(), "Audio file is too short");
    EXPECT_EQ(registry.findWavWindow(), nullptr);
    ui::setFileDialogHandler(std::move(scripted));
}
