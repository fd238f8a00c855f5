// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/conversiontask.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QApplication>
#include <QMessageBox>

#include "app/documents.h"
#include "app/mdifactory.h"
#include "dialogs/batchconvertform.h"
#include "dialogs/showfeaturesform.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/progressseries.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/version.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/options.h"
#include "model/spectralmatrix.h"
#include "model/wavereader.h"
#include "recognition/fft.h"
#include "recognition/keydetect.h"
#include "recognition/recognition.h"
#include "recognition/tuning.h"
#include "settings_ui/equalizer.h"

namespace a2mProcess {

TConversionContext Context;

}  // namespace a2mProcess

using a2mProcess::Context;

namespace {

const char* processingTitle()
{
    return LLL("Processing...", 943);
}

std::string sourceCaption()
{
    if (!Context.progressText.empty())
        return Context.progressText;
    return Context.source ? Context.source->generateCaption() : std::string();
}

// The source's samples through a reader of their own, as freshly loaded, on
// the source's selection. The decoder's resampler starts again at every seek,
// so what a shared reader delivers depends in its last bits on what was read
// before; each pass reads its own, and results do not. The window's reader
// also stays with the window's thread.
std::shared_ptr<hwav> freshSamples()
{
    const TWavData* source = Context.source;
    if (!source || !source->samples)
        throw std::runtime_error("No audio to convert");
    auto wave = std::make_shared<hwav>(*source->samples);
    wave->setSelection(static_cast<int>(source->selectionBegin), static_cast<int>(source->selectionEnd));
    return wave;
}

// Runs one recognition pass on `parameters` as a long operation.
void runTask(const halgdat* parameters)
{
    if (Context.source)
        Context.wave = freshSamples();
    TConversionTask task(parameters);
    task.title = processingTitle();
    task.description = sourceCaption();
    TLongOperator::takeOperation(&task);
}

bool hasKeyCandidates()
{
    return Context.features && !Context.features->keyCandidates.empty();
}

// The notes take the best key candidate, when there is one.
void adoptBestKey()
{
    if (!hasKeyCandidates() || !Context.notes)
        return;
    const TTonality& best = Context.features->keyCandidates.begin()->second;
    Context.notes->key = static_cast<signed char>(best.getNumberOfSharps());
    Context.notes->minor = !best.major;
}

void showCompositionAnalysis(bool quiet)
{
    if (quiet || !Data::Options.autoOpenCompositionAnalysis || !ShowFeaturesForm)
        return;
    const bool tuned = Context.features && Context.features->tuningState == TFeatures::TuningDetected;
    if (!tuned && !hasKeyCandidates())
        return;
    bool changed = false;
    ShowFeaturesForm->ShowFeatures(Context.features.get(), Context.notes.get(), changed);
}

void detectKey()
{
    if (Context.notes && Context.features)
        Tonality::getKey(*Context.notes, Context.features->keyCandidates);
}

// The spectrogram document of the context's result, or null.
std::shared_ptr<TGSData> makeSpectrogramDocument(const std::shared_ptr<TWavData>& audioDocument)
{
    std::shared_ptr<TGSData> spectrogram;
    if (Context.spectrogram)
        TGSData::New(Context.spectrogram, audioDocument, audioDocument->name,
                     static_cast<int>(audioDocument->selectionBegin), static_cast<int>(audioDocument->selectionEnd),
                     spectrogram);
    return spectrogram;
}

}  // namespace

TConversionTask::TConversionTask(const halgdat* parameters_) : parameters(parameters_)
{
    additionalInfo = LLL("Play with <a href=\"chm:settingrecognitionparameters\">Recognition Settings</a> to get "
                         "better results",
                         20000);
}

void TConversionTask::execute()
{
    a2mProcess::processWaveToNotes(Context.wave, Context.spectrogram, Context.notes, *parameters, Context.features);
}

void TConversionTask::finalize()
{
    // A Cancel that came after the recognition's last look at it (or once the
    // work was done) still cancels: the run ends as cancelled, not as a
    // pass that found nothing.
    if (canceled && !failed)
        setExceptionText(LLL("The operation was canceled by user.", 10154));
    if (failed || canceled)
        releaseConversionData();
}

void a2mProcess::processWaveToNotes(std::shared_ptr<hwav>& wave, std::shared_ptr<HSpectralMatrix>& spectrogram,
                                    std::shared_ptr<TNotes>& notes, const halgdat& parameters,
                                    std::shared_ptr<TFeatures>& features)
{
    try {
        if (!wave)
            throw std::runtime_error("No audio to convert");
        if (!spectrogram)
            spectrogram = std::make_shared<HSpectralMatrix>();
        if (!notes)
            Notes::createNewNotes(parameters, notes);
        if (!features)
            features = std::make_shared<TFeatures>();
        Recognition::processWaveToNotes(*wave, spectrogram.get(), *notes, parameters, *features, false);
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        const std::string file = Context.source ? Context.source->sourceFile.str() : std::string();
        throw std::runtime_error(std::string(LLL("Unknown error processing ", 10136)) + file);
    }
}

void releaseConversionData()
{
    Context.wave.reset();
    Context.spectrogram.reset();
    Context.notes.reset();
    Context.features.reset();
}

void rerunConversionTask()
{
    Context.notes.reset();
    runTask(Context.parameters);
}

void applyMidiProperties()
{
    if (!Context.notes || !Context.parameters)
        return;
    const halgdat& p = *Context.parameters;
    TNotes& notes = *Context.notes;
    notes.key = static_cast<signed char>(static_cast<int>(p.MIDI_Key));
    notes.minor = p.MIDI_Minor != 0;
    notes.bars.metreNumerator = static_cast<unsigned>(static_cast<int>(p.MIDI_MetreUp));
    notes.bars.metreDenominator = 1u << static_cast<unsigned>(static_cast<int>(p.MIDI_MetreDown));
    notes.bars.tempo = static_cast<double>(static_cast<int>(p.MIDI_Tempo));
    notes.copyright = Version::transcribedWith();
}

void processWaveData(const std::shared_ptr<TWavData>& audioDocument, halgdat& parameters, bool quiet)
{
    // A conversion that failed half-way must leave nothing for this one.
    releaseConversionData();
    __sendinfo = SetLongOperationComment;
    Context.parameters = &parameters;
    Context.source = audioDocument.get();
    EqualizerModule.updateState();

    if (!audioDocument->samples)
        throw std::runtime_error("No audio to convert");
    Context.features = std::make_shared<TFeatures>();

    if (parameters.NeedToDetectGlobalTuning()) {
        const std::string caption =
            Context.progressText.empty() ? audioDocument->generateCaption() : Context.progressText;
        const std::shared_ptr<hwav> samples = freshSamples();
        const TTuningInfo tuning = getTuningInfo(caption, *samples, nullptr, nullptr);
        Context.features->tuningState = tuning.state;
        Context.features->detune = tuning.deviation;
        Context.features->quality = tuning.quality;
        Context.features->comment = tuning.text;
    }

    const bool twoPass =
        parameters.Equalizer.Equalizer_UseRecognizedKey != 0 && parameters.MIDI_AutoDetermineKey != 0 &&
        parameters.Pitch_Method != 9;
    if (!twoPass) {
        rerunConversionTask();
        applyMidiProperties();
        if (parameters.MIDI_AutoDetermineKey != 0) {
            detectKey();
            adoptBestKey();
        }
        showCompositionAnalysis(quiet);
        return;
    }

    {
        // First pass with a neutral scale mask, to find the key.
        halgdat neutral(parameters);
        neutral.Equalizer.resetScaleMask();
        Context.notes.reset();
        runTask(&neutral);
        Context.parameters = &parameters;
    }
    applyMidiProperties();
    detectKey();
    adoptBestKey();
    showCompositionAnalysis(quiet);
    Context.tonality = TTonality::createBySharpNumber(Context.notes->key, !Context.notes->minor);
    if (hasKeyCandidates()) {
        Data::AlgorithmSettings.Equalizer.setTonalityIfNeeded(static_cast<int>(Context.tonality.tonic),
                                                              Context.tonality.major);
        EqualizerModule.applyState();
    }
    rerunConversionTask();
    applyMidiProperties();
    Context.notes->key = static_cast<signed char>(Context.tonality.getNumberOfSharps());
    Context.notes->minor = !Context.tonality.major;
}

void a2mProcess::processWaveWindow(const std::shared_ptr<TWavData>& audioDocument, halgdat& parameters)
{
    try {
        processWaveData(audioDocument, parameters, false);
    } catch (...) {
        // A conversion that failed in any step (the tuning detection too)
        // leaves nothing half-made behind.
        releaseConversionData();
        throw;
    }
    if (Context.notes && Context.notes->getNoteCount() == 0) {
        // Silence, or every note filtered out by the settings: there is
        // nothing to show, and no file was opened that could be too short.
        releaseConversionData();
        throw std::runtime_error(LLL("No notes were found in the selection.", 11620));
    }
    std::shared_ptr<TGSData> spectrogram = makeSpectrogramDocument(audioDocument);
    if (Context.notes) {
        std::shared_ptr<TMidData> midi;
        TMidData::New(spectrogram, Context.notes, Context.features, audioDocument->name, midi);
        MDIFactory::showSafeMIDIWindow(midi);
    }
    releaseConversionData();
}

std::vector<hfilename> a2mProcess::batchOutputNames(const std::vector<hfilename>& files)
{
    return ::batchOutputNames(files);
}

namespace {

QWidget* batchParent()
{
    return QApplication::activeWindow();
}

QString batchTitle()
{
    return QString::fromUtf8(LLL("Batch Conversion", 31));
}

// The progress dialogs' text for the file `index` (from 0) of `count`.
std::string batchProgressText(std::size_t index, std::size_t count, const hfilename& file)
{
    return QString::fromUtf8(LLL("File %1 of %2: %3", 20331))
        .arg(index + 1)
        .arg(count)
        .arg(file.toQString())
        .toUtf8()
        .toStdString();
}

// Converts one file; every failure but a cancellation is thrown as it came.
// False when no note was found in it (its MIDI file, when one is saved,
// holds the tempo and the metre only). `note` gets what the user is told of
// the file's damage and of the parts passed over.
bool convertOne(const hfilename& file, const hfilename& output, bool saveMIDI, halgdat& parameters,
                TAudioNote& note)
{
    std::shared_ptr<TWavData> audio;
    TWavData::NewForBatch(file, audio, Context.progressText);
    note = audio->audioFileNote();
    processWaveData(audio, parameters, true);
    const bool found = Context.notes && Context.notes->getNoteCount() > 0;
    std::shared_ptr<TGSData> spectrogram = makeSpectrogramDocument(audio);
    if (saveMIDI && Context.notes) {
        std::shared_ptr<TMidData> midi;
        TMidData::New(spectrogram, Context.notes, Context.features, audio->name, midi);
        midi->saveAs(output);
    }
    return found;
}

}  // namespace

a2mProcess::TBatchOutcome a2mProcess::batchProcess(const std::vector<hfilename>& files,
                                                   const hfilename& outputFolder, bool saveMIDI, bool,
                                                   halgdat& parameters)
{
    TBatchOutcome outcome;
    std::vector<hfilename> outputs;
    for (const hfilename& name : a2mProcess::batchOutputNames(files))
        outputs.push_back(hfilename::fromDirAndName(outputFolder, name));

    struct ContextEnd
    {
        ~ContextEnd()
        {
            releaseConversionData();
            Context.source = nullptr;
            Context.progressText.clear();
        }
    } end;
    // One progress window from the first file to the closing note, which
    // takes a Cancel at any moment, in a file's steps or between them.
    TProgressSeries series(processingTitle(), files.empty() ? std::string() : batchProgressText(0, files.size(), files[0]));
    for (std::size_t i = 0; i < files.size(); ++i) {
        Context.progressText = batchProgressText(i, files.size(), files[i]);
        try {
            series.checkpoint(Context.progressText);
            TAudioNote note;
            if (!convertOne(files[i], outputs[i], saveMIDI, parameters, note))
                outcome.withoutNotes.push_back(files[i]);
            switch (note.kind) {
            case TAudioNote::Kind::Nothing: break;
            case TAudioNote::Kind::EndsEarly:
                outcome.damaged.emplace_back(files[i], std::llround(note.endSeconds * 22050));
                break;
            case TAudioNote::Kind::PassedOver: outcome.passedOver.emplace_back(files[i], note.lines); break;
            case TAudioNote::Kind::Damaged: outcome.damagedInside.emplace_back(files[i], note.lines); break;
            }
            ++outcome.converted;
        } catch (const operation_canceled&) {
            // The person's own stop: what was written before it stays.
            outcome.canceled = true;
            return outcome;
        } catch (const std::exception& e) {
            releaseConversionData();
            Context.source = nullptr;
            const QString text = QString::fromUtf8(LLL("Cannot convert %1:\n%2\n\nSkip this file and go on?", 20333))
                                     .arg(files[i].toQString(), QString::fromUtf8(e.what()));
            if (ui::question(batchParent(), batchTitle(), text, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Yes) != QMessageBox::Yes) {
                outcome.stopped = true;
                return outcome;
            }
            outcome.skipped.emplace_back(files[i], e.what());
            continue;
        }
        releaseConversionData();
        Context.source = nullptr;
    }
    // A Cancel after the last file's last step is told too (the files are
    // written all the same).
    try {
        series.checkpoint(Context.progressText);
    } catch (const operation_canceled&) {
        outcome.canceled = true;
    }
    return outcome;
}

void globalinit()
{
    fftinit();
}
