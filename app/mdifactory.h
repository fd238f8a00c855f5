// SPDX-License-Identifier: GPL-3.0-or-later
// The window factory: opens a file by name, or shows a document object, in
// the window that fits its kind, keeping to one audio window at a time and
// reporting failures under the right title.
//
// Offers MDIFactory (static functions only). GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "foundation/hfilename.h"

class QDropEvent;
class QMimeData;
class QWidget;
class TChildM;
class TChildW;
class TMidData;
class TWavData;
class TWinData;

class MDIFactory
{
public:
    // Opens a file by name: activates the window that already shows it, or
    // classifies the file, makes its document and shows it. True when a
    // window was activated or a document was made and handed to
    // showWindow(document) (also when the one-audio-window rule then keeps
    // it from showing); false after a failure, which is shown under
    // "Error opening file" unless `quiet`.
    static bool showWindow(const hfilename& path, bool quiet);
    // The same without any message: false after a failure, with its text
    // in `failure`. With `over` (the window files were dropped on), the
    // question whether to close the open audio window and what a damaged
    // file's window says once it is up open over that window, wherever the
    // person works; without, the question is the main window's.
    static bool openWindow(const hfilename& path, std::string& failure, QWidget* over = nullptr);
    // While openWindow opens a file for a window (`over`): that window;
    // else null.
    static QWidget* messagesOver();
    // Shows a document in a new window of its kind. Throws
    // std::runtime_error for a null document, a spectrogram document
    // ("GS files are no longer supported.") or an unknown kind.
    static void showWindow(std::shared_ptr<TWinData> document);
    // The audio window of a document that has none (when the one-audio-
    // window rule allows it); null otherwise.
    static TChildW* showWavWindow(std::shared_ptr<TWavData> document);
    // The MIDI window of the document.
    static TChildM* showMidWindow(std::shared_ptr<TMidData> document);
    // showWindow(document), with any failure shown under "MIDI Window Error"
    // instead of passed on.
    static void showSafeMIDIWindow(std::shared_ptr<TWinData> document);

    // Drops on the main window and on document windows: whether the data
    // holds a local file.
    static bool acceptsDrop(const QMimeData* data);
    // The local files of dropped data, in their order.
    static std::vector<hfilename> droppedFiles(const QMimeData* data);
    // A drop on `window` (a window of the program): one that holds local
    // files is accepted as a copy (the files stay where they are) and its
    // files are opened by openDropped at the next turn of the event loop,
    // once the drag's source has had its answer; any other is ignored.
    static void takeDrop(QDropEvent* event, QWidget* window);
    // Opens the dropped files in their order. Only the first audio file of
    // the drop is tried (one audio window at a time): the question whether
    // to close the open audio window is asked once, over `window`, and the
    // other audio files are passed over whatever the answer. Then one
    // message names what did not open with its reason: for a single file
    // the box File > Open shows, for several a list. The question, that
    // message and a damaged file's messages open over `window`, whichever
    // window or program is the one in use; when that was the audio window
    // the drop replaced, over the new audio window; else (null) over the
    // main window. The number of files opened.
    static int openDropped(const std::vector<hfilename>& files, QWidget* window);
    // A message's list of files not opened under `heading`: each file's shown
    // name and reason on a line, at most kListedFiles of them, then how many
    // more there are.
    static constexpr int kListedFiles = 10;
    static QString notOpenedText(const QString& heading,
                                 const std::vector<std::pair<QString, QString>>& notOpened);
};
