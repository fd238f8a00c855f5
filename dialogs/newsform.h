// The news window. Stand-in until the dialog itself lands: an empty dialog with
// the entry points the application shell calls.
#pragma once

#include <QDialog>

class TNewsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNewsForm(QWidget* parent = nullptr);
};

// The one instance, made at start-up; null before.
extern TNewsForm* NewsForm;

// The news command: the news window, then a fetch.
void getAndShowNewsAction();
// The start-up fetch: the window opens only when the feed has news.
void getAndShowNewsInBackground();
