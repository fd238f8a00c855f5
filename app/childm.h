// The MIDI document window.
//
// Offers TChildM with what the window factory, the registry and the save
// paths need: a window that holds its MIDI document, takes its title from the
// document, has a fixed size, saves the notes as a Standard MIDI File and
// closes through the document-window base. Its transport, position slider,
// synchronised playback and edit commands are not here yet; they belong to
// this class.
//
// GUI thread only.
#pragma once

#include <memory>

#include "app/mdichild.h"

class TChildM : public TMDIChild
{
    Q_OBJECT

public:
    // Creates the window and shows it through the manager. Throws the plain
    // C string "Window is already opened on this data." when the document
    // already has a window.
    static TChildM* New(const std::shared_ptr<TMidData>& document);

    std::shared_ptr<TMidData> getMidData() const;

    // The option "Save Unsaved MIDI".
    bool needAskToSave() override;
    bool canSaveAsMIDI() override { return true; }
    // Writes the notes at `path` through the registry (which refuses a file
    // another window shows), then finishes the save; a failure is shown
    // under "Error writing MIDI file" and gives false.
    bool saveFile(const hfilename& path) override;

protected:
    explicit TChildM(const std::shared_ptr<TMidData>& document);
};
