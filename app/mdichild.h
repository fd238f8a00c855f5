// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the document windows (the audio window TChildW and the MIDI
// window TChildM): a top-level QMainWindow that holds its document, keeps it
// in the registry (RUVOState) while it lives, saves it through its save
// dialog, asks to save it when it closes and tells the window manager when
// it goes.
//
// Offers TMDIChild with its overridable save and close operations, the
// global save-question flag TMDIChild::noToAll and the manager pointer
// TMDIChild::mManager.
//
// GUI thread only. Save failures are the subclasses' to report (their
// saveFile shows the error and returns false); nothing here throws except
// what a subclass's saveFile lets through.
#pragma once

#include <memory>

#include <QMainWindow>

#include "app/documents.h"
#include "foundation/hfilename.h"

class IPlayWindowManager;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class TFileDialog;
class TMDIManager;

class TMDIChild : public QMainWindow
{
    Q_OBJECT

public:
    // Takes the document, sets its back-pointer to this window, adds its
    // path (when it has one) to the recent files and enters it in the
    // registry. The subclass then builds its widgets, sets saveDialog and
    // calls addWindow.
    explicit TMDIChild(std::shared_ptr<TWinData> document);
    ~TMDIChild() override;

    EDataType getType() const;
    const std::shared_ptr<TWinData>& getData() const { return data; }
    // Shows another document in this window: the old one leaves the
    // registry, the new one points back here and enters it.
    void replaceWinData(std::shared_ptr<TWinData> document);
    // Title from the document's caption, then handed to the manager, which
    // shows the window; with `fixedSize` the window cannot be resized or
    // maximised.
    void addWindow(bool fixedSize);
    // Activates and raises the window.
    void activate();
    // The title without the modified mark: the document's caption.
    const QString& caption() const { return mCaption; }
    // The title carries the desktop's modified mark while the document has
    // changes that are not saved.
    void showSavedState();

    // Save: in place when the window allows it and the document has a file,
    // else Save As. True when saved or nothing needed saving.
    virtual bool saveWindow();
    // Asks for a file through saveDialog and saves there; false when
    // cancelled or there is no save dialog.
    virtual bool saveAsWindow();
    virtual bool canSave();
    virtual bool needAskToSave();
    virtual bool canSaveInPlace();
    // The subclass writes the file, then calls this to finish: path stored
    // (canonical) and marked saved, title and tool tip updated, path added
    // to the recent files. Returns true.
    virtual bool saveFile(const hfilename& path);
    virtual bool canSaveAsMIDI();
    // Save As with the dialog's filters swapped for the MIDI ones (put back
    // afterwards, also on cancel).
    virtual bool saveAsMIDIWindow();
    // The window's transport; null here.
    virtual IPlayWindowManager* getPlayManager();
    // The name Save As proposes; the document's name here.
    virtual hfilename suggestNewFileName();
    // Whether the window may close now: askSaveFile() here.
    virtual bool canClose();
    // The save question: "Save <title>?" with Yes, No, No to All and
    // Cancel; true when the window may close.
    virtual bool askSaveFile();
    // The last askSaveFile was answered No (or No to All) for this window.
    bool declined = false;

    // The manager every window reports to; set by TMDIManager::init.
    static TMDIManager* mManager;
    // While set, no window asks to save. No to All sets it for the rest of
    // the close-all or quit that asked (see CloseAllScope); outside one it
    // answers only its own window. Tests set it to close without questions.
    static bool noToAll;

    // Marks a close-all or quit while it lives: No to All holds until the
    // outermost scope ends, which puts noToAll back as it found it.
    class CloseAllScope
    {
    public:
        CloseAllScope();
        ~CloseAllScope();
        CloseAllScope(const CloseAllScope&) = delete;
        CloseAllScope& operator=(const CloseAllScope&) = delete;

    private:
        bool mSavedNoToAll;
    };

protected:
    // Closes when canClose() allows: the document leaves the registry, its
    // back-pointer is cleared and the manager forgets the window, which is
    // then deleted (delete-on-close). Otherwise the window stays.
    void closeEvent(QCloseEvent* event) override;
    // Files dropped here open as on the main window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Made by the subclass; deleted with the window.
    std::unique_ptr<TFileDialog> saveDialog;
    std::shared_ptr<TWinData> data;

private:
    // Shows the caption as the title, with the place of the modified mark.
    void setCaption(const QString& caption);

    static int closeAllDepth;
    QString mCaption;
};
