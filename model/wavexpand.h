// SPDX-License-Identifier: GPL-3.0-or-later
// Two file tasks on audio: expansion of any audio file the reader opens into
// an uncompressed WAV file, and a slowed-down (half speed) copy made by the
// external time-stretching program rubberband.
//
// Expansion runs as a long operation (worker thread, modal progress dialog)
// in chunks of 262144 frames, so memory stays at one chunk whatever the
// file's length; progress and cancellation are looked at once per chunk.
//
// A destination the user chose is never left truncated: the audio goes to a
// new sibling file in the destination's folder, which replaces the
// destination only once it is complete; a failure or a cancellation removes
// the sibling and keeps whatever was at the destination.
#pragma once

#include "foundation/hfile.h"
#include "foundation/hfilename.h"
#include "foundation/longoperation.h"
#include "foundation/task.h"
#include "model/wavereader.h"
#include "model/wavewriter.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QProcess;

// Decodes `sourceFile` into a WAV file, on the worker thread of a long
// operation. Run by WaveUtil::expandSource and WaveUtil::expandSourceToDest.
class TWaveExpansionTask : public TLongTask
{
public:
    // Frames per read and write.
    static constexpr std::uint32_t kChunkFrames = 262144;

    TWaveExpansionTask() = default;
    ~TWaveExpansionTask();

    TWaveReader reader;
    TWaveFileWriter writer;
    hfilename sourceFile;
    // The chosen output (hasDest), or the temporary output made by execute.
    hfilename destFile;
    bool hasDest = false;
    hfilename tempFile;
    // Decode to 22050 Hz, 16 bits (true) or keep the source's rate and
    // channels (false; compressed sources come out at 16 bits).
    bool convert = false;
    // 0..100; written by the worker, read by the dialog's polling.
    std::atomic<std::uint32_t> percent{0};
    // The source's length in frames at 22050 Hz.
    std::uint32_t length22050 = 0;
    // Frames in the output so far, at the reader's client rate.
    std::uint64_t framesWritten = 0;
    // The output's rate, Hz; 0 until the source is open.
    std::uint64_t clientRate = 0;
    // Where the source could not be read further (damage its decoder cannot
    // read past), in frames at the client rate: the output ends there. -1
    // when the source was read to its end.
    std::int64_t readableEnd = -1;

    void execute() override;
    // GUI thread, after the worker: a failed run removes its output (a
    // cancelled expansion into a temporary file keeps the partial file).
    void finalize() override;
    int progressMeter() override { return static_cast<int>(percent.load()); }
    bool hasProgress() override { return true; }

    // The length, in frames at 22050 Hz, of the audio the output holds.
    std::uint32_t writtenLength22050() const;

private:
    void write(const void* data, unsigned long bytes);
    // The writer's failure as a message naming the file and the reason.
    std::string writerFailure();
    std::unique_ptr<hfile::TReplacingFile> replacement_;
    // The whole file made first for a destination that is a pipe or a device.
    hfilename staged_;
};

namespace WaveUtil {

// Expands `source` into a new temporary WAV file ("w_" + its name + a
// number + ".wav" in the temporary folder); `result` receives its path. With
// `convert` the file is 22050 Hz, 16 bits, mono or stereo as the source.
// Returns the length of the written audio in frames at 22050 Hz. Failures
// are thrown as std::runtime_error; a cancellation is not: the audio decoded
// so far stays in the file (with a complete header) and its length is
// returned. Without `keepOnCancel` a cancellation removes the file and is
// thrown (operation_canceled). `description` is what the progress dialog
// says it works on (the source's path when empty). GUI thread.
// `readableEnd22050`, when given, receives where the source could not be
// read further in frames at 22050 Hz (the output ends there), or -1;
// `passedOver22050` the parts of the source its decoder passed over
// (TWaveReader::passedOver), and `damage22050` the damaged stretches its
// reads met (TWaveReader::damage), at 22050 Hz.
unsigned expandSource(const hfilename& source, hfilename& result, bool convert, bool keepOnCancel = true,
                      const std::string& description = std::string(), std::int64_t* readableEnd22050 = nullptr,
                      std::vector<pal::AudioPassedOver>* passedOver22050 = nullptr,
                      std::vector<pal::AudioDamage>* damage22050 = nullptr);

// Expands `source` into `dest`; returns the length in frames at 22050 Hz.
// Failures and cancellation are thrown as std::runtime_error; `dest` is then
// as it was before. GUI thread.
unsigned expandSourceToDest(const hfilename& source, const hfilename& dest, bool convert);

// The slow-down program's name in the executable's folder; when no
// executable file has that name there, the one on the PATH is run.
extern const char* const rubberbandRelativePath;  // "rubberband"
// "-3" (the finer engine) and "-t2" (twice the duration).
extern const QStringList rubberbandArguments;
// The program's full path; set by every TWaveSlowTask constructor, read by
// execute.
extern QString rubberbandProgram;

// The program path the constructor sets: the executable's folder first,
// then the PATH; the executable's folder's name when neither has one.
QString findRubberbandProgram();

// Copies up to `frames` frames (all that are left when negative) from
// `reader`'s current place into a new WAV file `dest` in the reader's
// format. False, with nothing left at `dest`, when it cannot be written.
// Checks `context` for cancellation once per block; a cancellation (or any
// other exception) also removes `dest` and is passed on. Any thread.
bool writeWaveCopy(TWaveReader& reader, const hfilename& dest, std::int64_t frames,
                   ProgressMeter::TContext& context);

// Writes a copy of `source` stretched to twice its duration into `dest` by
// running rubberbandProgram as a child process (directly, arguments one by
// one, never through a shell). Progress comes from the percentages the
// program prints on its error output: its analysis pass fills the first
// 30 %, its processing pass the remaining 70 %.
//
// The task runs in the foreground (runForeground, the dialog's Cancel) or
// on a thread of its owner's (cancelled by setting context.canceled).
// Cancellation is looked at on every pass of the wait (at least ten times a
// second), also while the program prints nothing, and a program that prints
// nothing for stallLimitMs is taken as hung: both end the program.
class TWaveSlowTask : public TTask
{
public:
    // `factor` is kept but not passed on: the copy is always twice as long.
    TWaveSlowTask(hfilename source, hfilename dest, double factor);
    ~TWaveSlowTask() override;

    // Runs on the thread that runs the task. Never throws: state 3 when the
    // program exited normally with code 0 and wrote `dest`; otherwise (a
    // missing program, a crash, another exit code, no output, a hung
    // program, a cancellation) state 2 with "Cannot create slowed down
    // audio" and no `dest` left behind; `canceled` tells a cancellation.
    // A WAV file whose sizes were never written (a recording cut short) is
    // handed to the program as a complete copy in the temporary folder.
    void execute() override;

    QProcess* process = nullptr;
    hfilename sourceFile;
    hfilename destFile;
    double factor;
    // The program run: rubberbandProgram as the constructor found it.
    QString program;
    // Longest time without any output of the program, ms.
    int stallLimitMs = 60000;
    // Set when the run ended by a cancellation.
    bool canceled = false;
    // Work nobody waits for yet (the whole slowed copy made behind the
    // pieces that play): the program runs at a lower priority.
    bool background = false;
    // Room the copy leaves on its disk for others (a recording beside it):
    // when what is free there, less what the copy still has to write (of
    // expectedBytes), falls below keepFree, the copy gives way: the program
    // ends and its output goes (state 2, gaveWay set). 0: none kept.
    std::int64_t keepFree = 0;
    std::int64_t expectedBytes = 0;
    bool gaveWay = false;
};

}  // namespace WaveUtil
