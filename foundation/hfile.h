// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system layer on hfilename paths: existence and size, deletion,
// folders, C and stream files, folder listings, the current folder, and the
// naming and clean-up of temporary files.
//
// One header for callers; the code has a file per job: the file helpers
// (hfile.cpp), the process folders of the temporary folder and the marks of
// ending processes (processfolders.cpp), what ended processes left for the
// next start (lefttakes.cpp), temporary names (tempnames.cpp) and the
// replacing writer (replacingfile.cpp).
//
// Nothing here throws for a file-system failure: results are a bool, -1, a
// null FILE*, a set failbit or an empty list. Toolkit calls receive the path
// through QString::fromUtf8; C calls receive its bytes unchanged.
//
// The temporary folder and the name counter are process-wide and unlocked:
// they are used from one thread at a time (the GUI thread, or a long
// operation's worker while the GUI thread waits in the progress dialog).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/hfilename.h"

namespace hfile {

// Whether the path names a file or a folder (the name's bytes as they are,
// whatever their encoding); false for an empty path.
bool exists(const hfilename& path);
// The C library's remove(); true when it returned 0.
bool remove(const hfilename& path);
// What a file written under a name is, taken once it is open: the regular
// file the name finds (links followed), by its device and inode; `regular`
// false for anything else (a character device, a pipe, a socket, nothing).
struct TFileIdentity
{
    bool regular = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
TFileIdentity identifyFile(const hfilename& path);
// Removes what was written into `path` when nobody wants it: the regular
// file the name finds (through links: the file they name, the links stay),
// and only while it is still the file `written` identified. A device, a
// pipe, a socket, or another file put under the name meanwhile is left as
// it is. True when a file was removed.
bool removeWrittenFile(const hfilename& path, const TFileIdentity& written);
// Size in bytes (0 for a missing file); -1 for an empty path.
std::int64_t getSize(const hfilename& path);
bool dirExists(const hfilename& path);
// Creates the folder and its missing parents (relative paths below the
// current folder); true when it exists afterwards.
bool makePath(const hfilename& path);

// The C library's fopen on the path's bytes; null on failure.
FILE* fopen(const hfilename& path, const char* mode);
// Opens an existing regular file for reading ("rb"). What is not a regular
// file (a named pipe, a device, a socket, a folder) gives null at once,
// without waiting for a writer or for data, as does a missing file. Readers
// of files the user names use this.
FILE* fopenRegular(const hfilename& path);
// Opens a regular file of this user's without following a link and without
// waiting (for a named pipe's writer): `flags` is O_RDONLY, O_WRONLY or
// O_RDWR, to which O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC are added; the
// descriptor, in blocking mode again, or -1 for anything else (a link, a
// pipe, a device, another user's file, a missing one). Notes and takes left
// by ended processes are opened with this.
int openOwnFile(const hfilename& path, int flags);
// Closes a non-null file and nulls the caller's pointer.
void fclose(FILE*& file);
// Opens the stream's file buffer with the standard open mode bits
// (std::ios_base::in, out, trunc, app, binary, ate). An invalid combination,
// an already open buffer or a failed open sets failbit; success clears the
// stream's state.
void open(std::fstream& stream, const hfilename& path, unsigned int mode);

// Creates a new file that must not exist yet (O_CREAT|O_EXCL|O_NOFOLLOW,
// mode 0600) and opens it with `mode` ("wb", "w+b", ...). Null when the name
// is taken, is a symbolic link, or the file cannot be made. Writers of
// temporary files use this (or createExclusive) so that they never follow a
// link planted under a predicted name nor write into someone else's file.
FILE* fopenExclusive(const hfilename& path, const char* mode = "wb");
// The same creation without keeping the file open: claims the name with an
// empty file. True when this call created it.
bool createExclusive(const hfilename& path);

// Names only: the plain, non-hidden files of `dir`, in name order ignoring
// case. Always true; a missing folder gives an empty list.
bool getFileListInDir(const hfilename& dir, std::vector<hfilename>& out);
// The process's current folder, ending in '/'.
hfilename getCurrentDirectory();

// The temporary folder: empty until set; getTemporary fixes it to the current
// folder at its first use when it is still empty.
void setTempDir(const hfilename& dir);
hfilename getTempDir();

// The program's temporary files do not lie in the temporary folder itself
// but in a folder of their own inside it, one per running process
// ("ruvo-<pid>-<n>", mode 0700), marked as in use while the process runs by
// a lock held on its ".lock" file. Made at its first use for each temporary
// folder; at a normal end of the process it is removed when nothing but the
// lock is left in it. When it cannot be made, the temporary folder itself
// is used. Ends in '/'.
hfilename getProcessTempDir();

// The name part of a temporary name made from a file's name: `name` cut to
// at most `maxBytes` bytes, on a UTF-8 character boundary, so that prefix,
// name, counter and extension stay well within a file name's 255 bytes.
std::string boundedNamePart(const std::string& name, std::size_t maxBytes = 160);

// A recording the wave recorder left ("Record<N>.wav").
bool isRecordingName(const hfilename& fileName);

// Remove All: deletes the program's temporary files that nothing uses, and
// nothing outside the process folders (above) of the temporary folder.
// Folders of processes that have ended are deleted whole, except the
// recordings and take notes in them; in this process's own folders, the
// files for which `inUse` is false, recordings, take notes and the mark of
// an ending process (below) excepted.
// Failed deletions are ignored.
void removeUnusedTempFiles(const std::function<bool(const hfilename&)>& inUse);

// Recordings left in the process folders of ended processes, found in the
// temporary folder: full paths, in name order. Only regular files of this
// user's count; links, pipes and the like are left alone.
std::vector<hfilename> findLeftRecordings();
// Moves a left recording into this process's folder under a new temporary
// name (so that it is the program's own again), its WAV sizes set to the
// whole frames it holds (wavesizes::mendWaveSizes); empty on failure.
hfilename adoptLeftRecording(const hfilename& path);
// Deletes a left recording, and its process folder when nothing else is in it.
bool discardLeftRecording(const hfilename& path);

// A process that is ending while the disk still holds back a take (the
// windows are closed, the recorder waits for the writing) marks its folders
// (".ending"), so that a start in that time knows to offer that process's
// takes once it has ended. unmarkEnding takes the mark back when the wait
// is over and the process carries on.
void markEnding();
void unmarkEnding();
// The folders of other processes that still run and are ending (marked).
std::vector<std::string> endingProcessFolders();
// Whether a process folder's process has ended (its lock is free, or the
// folder is gone).
bool hasEnded(const std::string& folder);

// A take written into a file of the user's (not into the temporary folder)
// is noted while it is written: a note in this process's folder
// ("Take<N>.note", takenote::TFileNote) names the file and says what the
// recorder last wrote into it, so that a start after the process ended
// without completing it can mend it. Made once the file is open, its header
// telling `headerDataBytes`, with the take's bytes per second; the
// recorder keeps it up to date through `fd` (when not null: the note's
// descriptor, for the caller to close) and removes it (removeTakeNote) once
// the file is complete. The note's path, empty when none could be made.
hfilename noteTakeFile(const hfilename& file, unsigned bytesPerSecond = 0, std::uint32_t headerDataBytes = 0,
                       int* fd = nullptr);
void removeTakeNote(const hfilename& note);
// "Take<N>.note"
bool isTakeNoteName(const hfilename& fileName);

// A take file that a process which ended had noted: its path, the data
// bytes its header now tells, and what was recorded into it (bytes 0 when
// the process ended before the take did).
struct TMendedTake
{
    hfilename file;
    std::int64_t dataBytes = 0;
    std::uint64_t recordedBytes = 0;
    unsigned bytesPerSecond = 0;
};
// At start: the folders of processes that have ended are emptied of
// everything but their recordings (slowed-down copies, decoded audio and
// anything else they left would take the disk of the next takes); a folder
// with nothing else left goes. The files their notes name (above) are
// mended first (wavesizes::mendNotedTake), when the note is this user's in a
// folder of this user's and the file is still the very file the recorder
// left, as it left it. The takes whose files are still theirs.
std::vector<TMendedTake> tidyEndedProcessFolders();

// The bytes free for us on the disk of `folder`; -1 when unknown.
std::int64_t freeSpace(const hfilename& folder);

// What fills the disk of the temporary folder, for a message about a full
// disk: "What fills the disk of the temporary folder <folder>: recordings
// 2.0 MB, slowed-down copies 1.9 MB, files elsewhere on that disk 0.1 MB."
// (the program's own files by kind, in all process folders, and what the
// rest of that disk holds; kinds that hold nothing are left out). Empty
// when nothing is known.
std::string temporaryFolderUse();

// A free name in the temporary folder: prefix + counter + "." + ext, the
// counter being raised before each try and never reset. The file is not
// created; use createTemporary to name and claim one in one step.
hfilename getTemporary(const std::string& prefix, const hfilename& ext);
// getTemporary followed by createExclusive, retried while another process
// takes the name first. Empty when no file could be created.
hfilename createTemporary(const std::string& prefix, const hfilename& ext);
// Whether getTemporary handed out this name during this run (the folder is
// compared after resolving links, so another spelling of the same folder
// matches). Code that deletes a file because it is "temporary" asks this
// first, so that a file the user chose is never taken for one.
bool isProgramTemporary(const hfilename& path);

// Writing a file by replacement, so that a failed or cancelled write never
// leaves the target truncated or damaged: the content goes to a new sibling
// file "<name>.tmp-<pid>-<n>" (created exclusively, never a link; the name
// part shortened so that the sibling's name stays within 255 bytes), which
// replaces the target by rename only once it is complete and on disk (the
// sibling and then the folder are synced). The sibling gets the permissions
// the target had, or those of a new file when there was none, and the
// target's owner and group as far as the process may give them (the
// superuser any, a user a group of its own). A target the
// user may not write (a read-only file) is refused, not replaced. Siblings
// that processes which have ended left in the folder (a save killed
// half-way) are removed when this process first saves into that folder.
//   hfile::TReplacingFile out(target);
//   if (out.file()) { write to out.file() ...; ok = out.commit(); }
//   if (!ok) show saveFailureText(target, out.error());
// A TReplacingFile that is destroyed without commit() removes its sibling
// and leaves the target as it was. Writers that open files themselves use
// temporaryPath() after close() and then commit().
// What is under the target's name and is not a file is never replaced: a
// named pipe or a character device is written into as it is (file() is the
// target itself, there is no sibling and temporaryPath() is empty; commit()
// tells whether all of it went out; a cancelled write cannot be taken
// back). A pipe that no program reads is waited for a few seconds, then
// refused ("No program reads from this named pipe."); a reader that goes
// away makes the write fail (the process's SIGPIPE, when at its default,
// gets a handler that does nothing). A socket or a disk's block device is
// refused with what it is. A folder is refused when the rename fails, as
// before. A link to a regular file is followed: the file it names is
// replaced (its sibling made in that file's folder, target() its path) and
// the link stays a link; moveReplacing and writeRefusal follow it alike.
class TReplacingFile
{
public:
    explicit TReplacingFile(const hfilename& target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // The open sibling ("wb"), null when it could not be created.
    FILE* file() const { return mFile; }
    const hfilename& temporaryPath() const { return mTemporary; }
    const hfilename& target() const { return mTarget; }

    // Writes to the sibling; false (with the reason kept) on failure.
    bool write(const void* data, std::size_t bytes);
    // Keeps the system's reason of a failed write the caller made itself
    // (errno as it is now).
    void noteFailure();
    // Closes the sibling without committing (for writers that reopen it by
    // path); false when the close reported a failed write.
    bool close();
    // Flushes, syncs and closes the sibling, then renames it over the target
    // and syncs the folder. False on any failure; the sibling is then
    // removed and the target kept.
    bool commit();
    // Removes the sibling; the target is kept.
    void discard();
    // Why the last failure happened: the system's reason ("No space left on
    // device", "Permission denied") or "The file is read-only."; empty while
    // nothing failed.
    const std::string& error() const { return mError; }

private:
    void fail(int code);
    void openInPlaceTarget();

    hfilename mTarget;
    hfilename mTemporary;
    FILE* mFile = nullptr;
    bool mFailed = false;
    bool mDone = false;
    // Writing into the target itself (a pipe, a device) until committed.
    bool mInPlace = false;
    std::string mError;
};

// Moves a file (a finished recording) to `target`, replacing what is there:
// by rename within a file system, else by a replacing copy followed by
// removing the source. The same refusals, permissions (those of the file
// replaced, else those of a new file: 0666 less the umask), owner and group
// (those of the file replaced, where the process may give them) and syncing
// as TReplacingFile. A named pipe or a character device as the target gets the
// file's content, and the file stays where it is. A move that fails leaves
// the file as it was, with its owner, group and permissions: the target's
// ones go only to what replaces the target. The reason of a failure (empty
// on success).
std::string moveReplacing(const hfilename& from, const hfilename& target);

// Whether a save to `target` writes into what is there instead of replacing
// it: a named pipe or a character device (links followed). What is saved
// there cannot be read back from it.
bool writesInPlace(const hfilename& target);

// Why a save to `target` would be refused before anything is written: the
// file is read-only ("The file is read-only."), or its folder does not let
// us add a file (the system's reason), or it is a socket or a block device
// (a pipe or a character device only needs to let us write); empty when it
// may be written. Save
// questions ask this before they ask whether to replace a file.
std::string writeRefusal(const hfilename& target);

// Gives a file the permissions a new file of the user gets (0666 less the
// umask), as a file saved under a name of the user's choosing has.
void giveNewFileMode(const hfilename& path);

// Removes the siblings that ended processes left in `folder` (see
// TReplacingFile): names "<anything>.tmp-<pid>-<n>" of regular files owned by
// this user whose process no longer runs.
void removeStaleReplacements(const hfilename& folder);

// The system's text for an error number ("No space left on device").
std::string systemReason(int code);
// The message of a failed save: "Cannot save <file>: <reason>".
std::string saveFailureText(const hfilename& file, const std::string& reason);

}  // namespace hfile
