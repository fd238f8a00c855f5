// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/guithread.h"

#include <deque>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace {

struct Posted
{
    QPointer<QObject> context;
    std::function<void()> call;
};

// Lives on the GUI thread; each delivery runs the oldest call posted. Qt's
// queue only says that there is one: it carries nothing the call uses.
class Mailbox : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void deliverOne();
};

std::mutex gMutex;
std::deque<Posted> gPosted;
// Made at the first post and kept for the life of the process.
Mailbox* gMailbox = nullptr;

void Mailbox::deliverOne()
{
    Posted next;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gPosted.empty())
            return;
        next = std::move(gPosted.front());
        gPosted.pop_front();
    }
    if (next.context)
        next.call();
}

}  // namespace

namespace gui {

void postToGuiThread(QObject* context, std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    Mailbox* mailbox = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gMailbox) {
            gMailbox = new Mailbox;
            gMailbox->moveToThread(app->thread());
        }
        mailbox = gMailbox;
        gPosted.push_back({QPointer<QObject>(context), std::move(call)});
    }
    QMetaObject::invokeMethod(mailbox, "deliverOne", Qt::QueuedConnection);
}

}  // namespace gui

#include "guithread.moc"
