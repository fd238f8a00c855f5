// SPDX-License-Identifier: GPL-3.0-or-later
// The program's file and folder questions, and the file-type filters its
// open and save dialogs offer. GUI thread.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// A file or folder question kept between uses: its kind, caption, filters,
// start folder and last answer. Users set the start path (and the multiple
// selection flag) before exec and read the answer after it.
class TFileDialog
{
public:
    enum Mode { SelectDir = 0, Open = 1, Save = 2 };

    // Before exec: the folder to start in, or (save) the proposed file name
    // with or without folder. After an open that chose a file: its folder.
    QString mStartPath;
    // The filter texts joined with ";;".
    QString mFilters;
    // The answer, with native separators; empty after Cancel. With multiple
    // selection, the first chosen file.
    QString mSelectedFile;
    // The answer of multiple selection, as the toolkit gives it.
    QStringList mSelectedFiles;
    QWidget* mParent = nullptr;
    QString mCaption;
    int mMode = Open;
    // Open mode only: several files may be chosen.
    bool mMultiSelection = false;
    // Save mode: the filter the answer was chosen with (empty: the first of
    // mFilters). The answer gets its extension (withFilterExtension).
    QString mSelectedFilter;
    // The question is about the program's own files (its presets), kept in
    // folders of its own: its answers never become mDefaultSaveDirectory.
    bool mProgramFolder = false;

    // The documents' folder: where save questions start when the proposed
    // name has no folder, and where any question without a start path
    // starts. The user's documents folder from the moment the application
    // object is made, then the folder of every file a save question about
    // the user's documents returned.
    static QString mDefaultSaveDirectory;

    // The extension a save with this filter gives a name that has none:
    // the first pattern's ("*.mid" gives "mid"); empty for a pattern with
    // wildcards in it ("All files (*.*)").
    static QString filterExtension(const QString& filter);
    // `name` with the filter's extension appended unless its file name
    // already ends in one of the filter's extensions (any case): "take 1.2"
    // with "*.mid" gives "take 1.2.mid", "song.mp3" with "*.wav" gives
    // "song.mp3.wav". A filter of wildcards only leaves it unchanged.
    static QString withFilterExtension(const QString& name, const QString& filter);

    void setNameFilters(const QStringList& filters);
    // mFilters split at ";;", empty parts kept ("" gives one empty entry).
    QStringList nameFilters() const;
    // Asks; true when the user chose something. The real dialog starts in
    // the start path's folder or, where that is not there (yet), in the
    // nearest folder above it that is; never where the toolkit's last
    // dialog was.
    bool exec();
};

// New questions of each kind; the caller owns them.
TFileDialog* xInitSaveDialog(QWidget* parent, const QString& caption);
TFileDialog* xInitOpenDialog(QWidget* parent, const QString& caption);
TFileDialog* xInitSelectDirDialog(QWidget* parent, const QString& caption);

// Filter texts "description (patterns)". The lists are built once, at their
// first use, in the interface language of that moment; a later change of
// language does not change them. (The first use is the main window's
// construction at start-up. Building them before main, as a static object,
// would make the first text lookup read the settings store before the
// program has named it.) GUI thread.
namespace DialogFilters {

// "WAVE & MP3 files (*.wav *.mp3)"; every description is translated.
const QStringList& BasicWave();
// The further audio kinds the program reads (FLAC, Ogg and others).
const QStringList& AdvancedWave();
// "MIDI Files (*.mid *.midi)".
const QStringList& RuvoFiles();
// BasicWave, RuvoFiles, AdvancedWave.
const QStringList& Basic();
// One entry: "All supported files" followed by every pattern of Basic, each
// once.
const QStringList& AllSupported();
// One entry: "All supported audio files" followed by every pattern of
// BasicWave and AdvancedWave.
const QStringList& AllSupportedWave();
// "Wave Files (*.wav)" and "All Files (*)".
const QStringList& SaveWave();
// "MIDI Files (*.mid *.midi)", in the interface language of the call.
QString midiFilesFilter();
// "All Files (*)", in the interface language of the call; dialogs append it
// to their own lists.
QString allFilesFilter();

// Builds the lists; its one instance is made by the first use of a list.
class TInitDialogFilters
{
public:
    TInitDialogFilters();

    QStringList BasicWave;
    QStringList AdvancedWave;
    QStringList RuvoFiles;
    QStringList Basic;
    QStringList AllSupported;
    QStringList AllSupportedWave;
    QStringList SaveWave;
};


}  // namespace DialogFilters
