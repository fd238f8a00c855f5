// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/wavexpand.h"

#include "foundation/progress.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "model/audionote.h"
#include "platform/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

const TDeferredText szCannotCreateSlowAudio([] { return LLL("Cannot create slowed down audio", 20003); });

}  // namespace

// --- Expansion -------------------------------------------------------------

TWaveExpansionTask::~TWaveExpansionTask()
{
    // Completes the header, also of a cancelled expansion's partial file.
    writer.Close();
}

std::uint32_t TWaveExpansionTask::writtenLength22050() const
{
    if (clientRate == 0)
        return 0;
    return static_cast<std::uint32_t>(framesWritten * 22050 / clientRate);
}

void TWaveExpansionTask::write(const void* data, unsigned long bytes)
{
    if (!writer.Write(data, bytes))
        throw std::runtime_error(writerFailure());
}

std::string TWaveExpansionTask::writerFailure()
{
    const hfilename& named = hasDest ? destFile : tempFile;
    const int code = writer.GetLastErrorNumber();
    const char* e = writer.GetLastError();
    return hfile::saveFailureText(named, code ? hfile::systemReason(code) : std::string(e ? e : szCantWriteFile));
}

void TWaveExpansionTask::execute()
{
    if (convert) {
        if (!reader.Identify(sourceFile))
            throw std::runtime_error(wvr_szFileNotIdentified);
        const unsigned short channels = reader.fileChannels > 1 ? 2 : 1;
        if (!reader.Open(22050, channels, 16))
            throw std::runtime_error(reader.errorText);
    } else if (!reader.Open(sourceFile)) {
        throw std::runtime_error(reader.errorText);
    }

    clientRate = reader.clientSampleRate;
    const unsigned long rate = static_cast<unsigned long>(clientRate);
    const unsigned short channels = reader.clientChannels;
    const unsigned short bits = reader.clientBits;
    hfilename output;
    if (hasDest && hfile::writesInPlace(destFile)) {
        // A pipe or a device cannot take the header's sizes at the end: the
        // file is made whole in the temporary folder, then written into it.
        staged_ = hfile::createTemporary("w_" + hfile::boundedNamePart(sourceFile.getNamePart().str()), "wav");
        if (staged_.empty())
            throw std::runtime_error(szCantOpenFile);
        output = staged_;
    } else if (hasDest) {
        // The audio goes to a sibling that replaces the destination at the end.
        replacement_ = std::make_unique<hfile::TReplacingFile>(destFile);
        if (!replacement_->file() || !replacement_->close())
            throw std::runtime_error(hfile::saveFailureText(destFile, replacement_->error()));
        output = replacement_->temporaryPath();
    } else {
        tempFile = hfile::createTemporary("w_" + hfile::boundedNamePart(sourceFile.getNamePart().str()), "wav");
        if (tempFile.empty())
            throw std::runtime_error(szCantOpenFile);
        output = tempFile;
    }
    if (!writer.Open(output, rate, channels, bits))
        throw std::runtime_error(writerFailure());

    // The reported length only guides the progress bar: the output holds the
    // frames the decoder delivers, up to its real end (a WAV file holds at
    // most 4 GiB of data; longer audio is cut there).
    const std::uint64_t claimed = std::max<std::uint64_t>(reader.clientFrames, 1);
    const std::size_t bytesPerFrame = reader.clientBytesPerFrame;
    const std::uint64_t maxFrames = bytesPerFrame ? 0xFFFFFFF0ULL / bytesPerFrame : 0;
    std::vector<char> buffer(bytesPerFrame * kChunkFrames, 0);
    for (;;) {
        const std::uint32_t want = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kChunkFrames, maxFrames - framesWritten));
        const unsigned got = want ? reader.ReadSamples(buffer.data(), want) : 0;
        if (got == 0)
            break;
        write(buffer.data(), static_cast<unsigned long>(got * bytesPerFrame));
        framesWritten += got;
        percent = static_cast<std::uint32_t>(std::min<std::uint64_t>(99, framesWritten * 100 / claimed));
        // DefaultCancelChecker in the program: throws cancel_error once the
        // user has cancelled, holds the worker while paused.
        ProgressMeter::GlobalContext.checkCancel();
        if (got < want)
            break;
    }
    if (reader.readableEnd >= 0)
        readableEnd = static_cast<std::int64_t>(framesWritten);
    length22050 = writtenLength22050();
    percent = 100;
    reader.Close();
    writer.Close();
    if (writer.GetLastError())
        throw std::runtime_error(writerFailure());
    if (replacement_ && !replacement_->commit())
        throw std::runtime_error(hfile::saveFailureText(destFile, replacement_->error()));
    if (!staged_.empty()) {
        const std::string failure = hfile::moveReplacing(staged_, destFile);
        hfile::remove(staged_);
        staged_ = hfilename();
        if (!failure.empty())
            throw std::runtime_error(hfile::saveFailureText(destFile, failure));
    }
}

void TWaveExpansionTask::finalize()
{
    if (!failed)
        return;
    if (hasDest) {
        writer.Close();
        if (replacement_)
            replacement_->discard();
        if (!staged_.empty())
            hfile::remove(staged_);
    } else if (!canceled && !tempFile.empty()) {
        writer.Close();
        hfile::remove(tempFile);
    }
}

namespace WaveUtil {

unsigned expandSource(const hfilename& source, hfilename& result, bool convert, bool keepOnCancel,
                      const std::string& description, std::int64_t* readableEnd22050,
                      std::vector<pal::AudioPassedOver>* passedOver22050, std::vector<pal::AudioDamage>* damage22050)
{
    TWaveExpansionTask task;
    task.sourceFile = source;
    task.convert = convert;
    task.title = LLL("Expanding Source Data...", 10182);
    task.description = description.empty() ? source.str() : description;
    try {
        TLongOperator::takeOperation(&task);
    } catch (const std::exception&) {
        // A cancelled expansion into a temporary file keeps what was decoded.
        if (!task.canceled || task.tempFile.empty())
            throw;
        if (!keepOnCancel) {
            task.writer.Close();
            hfile::remove(task.tempFile);
            throw;
        }
    }
    task.writer.Close();
    result = task.tempFile;
    if (readableEnd22050)
        *readableEnd22050 = task.readableEnd < 0 || task.clientRate == 0
                                ? -1
                                : static_cast<std::int64_t>(task.readableEnd * 22050 / static_cast<std::int64_t>(task.clientRate));
    const auto rate = static_cast<double>(task.reader.fileSampleRate);
    if (passedOver22050)
        *passedOver22050 = passedOverAtRate(task.reader.passedOver, rate, 22050);
    if (damage22050)
        *damage22050 = damageAtRate(task.reader.damage, rate, 22050);
    return task.writtenLength22050();
}

unsigned expandSourceToDest(const hfilename& source, const hfilename& dest, bool convert)
{
    TWaveExpansionTask task;
    task.sourceFile = source;
    task.destFile = dest;
    task.hasDest = true;
    task.convert = convert;
    task.title = LLL("Saving Wave file to...", 10183);
    task.description = dest.str();
    TLongOperator::takeOperation(&task);
    return task.writtenLength22050();
}

// --- Slow-down -------------------------------------------------------------

const char* const rubberbandRelativePath = "rubberband";
const QStringList rubberbandArguments = {QStringLiteral("-3"), QStringLiteral("-t2")};
QString rubberbandProgram;

QString findRubberbandProgram()
{
    const hfilename exe(SystemFolders::AppFileName());
    const QString beside = hfilename::fromDirAndName(exe.getDirectory(), rubberbandRelativePath).toQString();
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QString::fromUtf8(rubberbandRelativePath));
    return onPath.isEmpty() ? beside : onPath;
}

TWaveSlowTask::TWaveSlowTask(hfilename source, hfilename dest, double factor)
    : sourceFile(std::move(source)), destFile(std::move(dest)), factor(factor)
{
    name = LLL("Creating slowed down audio", 20002);
    description = sourceFile.str();
    rubberbandProgram = findRubberbandProgram();
    program = rubberbandProgram;
}

TWaveSlowTask::~TWaveSlowTask()
{
    delete process;
}

namespace {

// A path the program cannot take for an option: relative paths are made
// absolute, so a name starting with "-" stays a file name.
QString argumentPath(const hfilename& path)
{
    const QString p = path.toQString();
    return QDir::isAbsolutePath(p) ? p : QFileInfo(p).absoluteFilePath();
}

// The percentage at the end of the program's output: within the last ten
// characters, the text between the last two "%" signs (or from their start
// to the last "%"); 0 when that is not a number.
int lastPercentOf(const QString& collected)
{
    const QString tail = collected.right(10);
    bool ok = false;
    const int p = tail.section(QLatin1Char('%'), -2, -2).trimmed().toInt(&ok);
    return ok ? p : 0;
}

// A complete copy of a WAV file whose sizes were never written, written
// beside `dest` (whose name is the program's own, so the sibling's is free
// too; the shared temporary-name counter is the GUI thread's), or an empty
// path when `source` needs none (or cannot be read: the program then reports
// that itself). Throws when the copy cannot be written; checks `context` for
// cancellation once per block.
hfilename readableCopy(const hfilename& source, const hfilename& dest, ProgressMeter::TContext& context)
{
    TWaveReader reader;
    if (!reader.Open(source) || !reader.fileRef || !reader.fileRef->sizesPatched())
        return hfilename();
    const hfilename copy(dest.removeExtension().str() + "_src.wav");
    if (!writeWaveCopy(reader, copy, -1, context))
        throw std::runtime_error(szCantWriteFile);
    return copy;
}

}  // namespace

bool writeWaveCopy(TWaveReader& reader, const hfilename& dest, std::int64_t frames,
                   ProgressMeter::TContext& context)
{
    TWaveFileWriter writer;
    if (!writer.Open(dest, static_cast<unsigned long>(reader.clientSampleRate), reader.clientChannels,
                     reader.clientBits)) {
        hfile::remove(dest);
        return false;
    }
    constexpr unsigned kBlock = 65536;  // frames
    std::vector<char> buffer(static_cast<std::size_t>(reader.clientBytesPerFrame) * kBlock);
    bool written = true;
    try {
        for (std::int64_t left = frames; frames < 0 || left > 0;) {
            const unsigned want = frames < 0 ? kBlock : static_cast<unsigned>(std::min<std::int64_t>(left, kBlock));
            const unsigned got = reader.ReadSamples(buffer.data(), want);
            if (got == 0)
                break;
            if (!writer.Write(buffer.data(), got * reader.clientBytesPerFrame)) {
                written = false;
                break;
            }
            left -= got;
            context.checkCancel();
        }
    } catch (...) {
        writer.Close();
        hfile::remove(dest);
        throw;
    }
    writer.Close();
    if (!written)
        hfile::remove(dest);
    return written;
}

void TWaveSlowTask::execute()
{
    state = 1;
    canceled = false;
    // QProcess needs an event dispatcher on the thread that owns it; a
    // worker thread that Qt did not start has none until an event loop
    // object is made on it.
    QEventLoop dispatcherForThisThread;

    delete process;
    auto* child = new pal::ChildProcess;
    // Lowered from its start: also whatever the program does first, and
    // every thread it makes, yields to the program.
    child->setLowered(background);
    process = child;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardError);
    hfilename copy;
    QString collected;
    int lastPercent = 0;
    bool secondPass = false;
    bool hung = false;
    gaveWay = false;
    const hfilename destFolder = destFile.getDirectory();
    try {
        copy = readableCopy(sourceFile, destFile, context);
        QStringList arguments = rubberbandArguments;
        arguments << argumentPath(copy.empty() ? sourceFile : copy) << argumentPath(destFile);
        process->start(program, arguments, QIODevice::ReadWrite);
        QElapsedTimer sinceOutput;
        sinceOutput.start();
        while (process->state() != QProcess::NotRunning) {
            const QByteArray output = process->readAllStandardError();
            if (!output.isEmpty())
                sinceOutput.restart();
            collected += QString::fromLocal8Bit(output);
            collected = collected.right(10);
            const int p = lastPercentOf(collected);
            if (p >= 1 && p <= 99) {
                if (p < lastPercent)
                    secondPass = true;
                context.setProgress(secondPass ? 0.3 + 0.007 * p : 0.003 * p);
                lastPercent = p;
            }
            context.checkCancel();
            if (sinceOutput.elapsed() > stallLimitMs) {
                hung = true;
                break;
            }
            if (keepFree > 0) {
                const std::int64_t free = hfile::freeSpace(destFolder);
                const std::int64_t left = std::max<std::int64_t>(0, expectedBytes - hfile::getSize(destFile));
                if (free >= 0 && free - left < keepFree) {
                    gaveWay = true;
                    break;
                }
            }
            process->waitForReadyRead(100);
        }
        // A crash or a kill is a failure whatever code is left behind.
        if (!hung && !gaveWay && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0
            && hfile::exists(destFile)) {
            if (!copy.empty())
                hfile::remove(copy);
            state = 3;
            delete process;
            process = nullptr;
            return;
        }
    } catch (const cancel_error&) {
        canceled = true;
    } catch (...) {
        // Any other exception ends the program below as a failure.
    }
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
    if (!copy.empty())
        hfile::remove(copy);
    hfile::remove(destFile);
    errorText = szCannotCreateSlowAudio;
    state = 2;
    delete process;
    process = nullptr;
}

}  // namespace WaveUtil
