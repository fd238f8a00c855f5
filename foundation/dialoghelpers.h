// SPDX-License-Identifier: GPL-3.0-or-later
// Steps every dialog of the program repeats: fixing its size, running it
// application-modal, wiring its OK, Cancel and Help buttons. GUI thread.
#pragma once

#include <initializer_list>

#include <QMargins>
#include <QRect>
#include <QSize>

class QAbstractButton;
class QDialog;
class QWidget;

namespace gui::dialogs {

// Fixes the widget at the larger of its present (designed) size and what its
// layout needs, also when its contents grow later (texts, fonts), and
// removes the title bar's context-help button. Called after the generated set-up, before the first
// show (changing window flags hides a shown window).
void setFixedNoHints(QWidget* widget);
// A new designed size for a widget fixed by setFixedNoHints (a panel shown or
// hidden); its layout's needs still win.
void setDesignedSize(QWidget* widget, QSize designed);
// Runs the dialog application-modal and restores its own modality
// afterwards; the dialog's result code (accepted 1, rejected 0).
int executeAsModal(QDialog* dialog);
// Application-modal when `on`, non-modal otherwise.
void makeModal(QWidget* widget, bool on);
// The Help button opens the topic of the dialog's "HelpContext" property.
void setHelpButton(QDialog* dialog, QAbstractButton* help);
// OK accepts, Cancel rejects, Help opens the dialog's topic; a null button
// is skipped.
void setBasicButtons(QDialog* dialog, QAbstractButton* ok, QAbstractButton* cancel, QAbstractButton* help);
// Tab moves through the widgets in the order given.
void setTabChain(std::initializer_list<QWidget*> widgets);

// Where a dialog opens: centred over `over` (the window the user works in),
// whole on that window's screen with its frame (title bar included), the
// frame's margins taken from the dialog when a window manager has framed it
// before, else from `over`. Without `over`, centred on the screen. The
// client area's rectangle, for QWidget::setGeometry.
QRect dialogPlacement(QSize dialogSize, QMargins dialogFrame, const QWidget* over, QRect screen);
// From now on every dialog of the program (its own, message boxes, file
// dialogs) belongs to the window it is opened from, the active window or
// else its parent's window: it is placed by dialogPlacement over that window
// when it is shown, the window manager keeps it above that window (transient
// for it, whatever its parent), and when it closes while it has the
// activation, that window is active again with the widget that had its keys;
// a dialog that is not modal (one worked beside, as the news) gives them to
// the window other than a dialog that was active last instead.
// Once per application object; later calls do nothing.
void placeDialogsOverTheirWindows();
// The dialog is about its parent's window itself (a drop's question, over
// the window dropped on): placed, it opens over that window, whichever
// window is active or was in use last, while that window is on the screen.
void openOverParent(QWidget* dialog);
// A window that holds a document. One shown while a dialog over a window
// other than a dialog is up (made by the dialog's command, as the wizard's
// transcription) is the window in use when that dialog closes: it gets the
// keys instead of the window the dialog was opened over.
void markAsDocumentWindow(QWidget* window);
// A dialog modal to the whole program whose own steps open document
// windows (the start-up wizard) keeps its place in front of them with the
// keys: a window opened meanwhile is not made active over it, nor handed the
// keys when a dialog of such a step closes. The dialog comes forward again
// itself once a step is done.
void keepInFrontOfWindowsItOpens(QDialog* dialog);
// The visible dialog that does so, modal to the whole program and up now;
// null when there is none.
QWidget* dialogKeptInFront();
// Ends placeDialogsOverTheirWindows (tests that have it for a while).
void stopPlacingDialogs();

}  // namespace gui::dialogs
