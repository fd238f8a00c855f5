// The audio document window (one open at a time).
//
// Offers TChildW with what the window factory, the registry and the save
// paths need: a window that holds its audio document, takes its title from
// the document, saves it as a WAV file through Save As and closes through
// the document-window base. Its waveform display, selection, channel choice,
// playback and Transcribe command are not here yet; they belong to this
// class.
//
// GUI thread only.
#pragma once

#include <memory>

#include "app/mdichild.h"

class TChildW : public TMDIChild
{
    Q_OBJECT

public:
    // Creates the window and shows it through the manager. Throws the plain
    // C string "Window is already opened on this data." when the document
    // already has a window.
    static TChildW* New(std::shared_ptr<TWavData> document);

    std::shared_ptr<TWavData> getWavData() const;

    // The option "Save Unsaved Wave".
    bool needAskToSave() override;
    // Audio is always saved through Save As.
    bool canSaveInPlace() override { return false; }
    // Writes the audio as a WAV file at `path` (nothing is written when the
    // window's own source file is the target) and shows the written file;
    // a failure is shown under "Error writing WAVE file" and gives false.
    bool saveFile(const hfilename& path) override;
    // The document's file, or the source file's name with the extension
    // "wav" (a temporary recording has no file).
    hfilename suggestNewFileName() override;

protected:
    explicit TChildW(std::shared_ptr<TWavData> document);
};
