// SPDX-License-Identifier: GPL-3.0-or-later
// The news window showing a feed served from 127.0.0.1.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include "dialogs/newsform.h"
#include "foundation/appservices.h"
#include "foundation/settings.h"
#include "tests/screenshots/shots.h"

// Serves a fixed RSS feed from a local TCP server, points the NewsFeedAddress setting at it and
// opens the news form on it. The server answers each request with one HTTP response that carries
// the whole feed, then closes the connection. The form fetches through the application's network
// access manager. The maker then pumps the event loop until the form is no longer busy or five
// seconds have passed, so the returned window already lists the items.
static shots::Register shot("newsform", [] {
    static const QByteArray feed =
        "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>RUVO News</title>"
        "<pubDate>10 Dec 2026 09:00:00</pubDate>"
        "<item><pubDate>10 Dec 2026 09:00:00</pubDate><title>RUVO 1.0 is out</title>"
        "<link>https://www.kelandra.example/ruvo/</link>"
        "<description>Transcribe recorded music into MIDI: polyphonic, monophonic and drums, "
        "with live recognition from your audio input.</description></item>"
        "<item><pubDate>28 Nov 2026 15:30:00</pubDate><title>Recognition presets for piano and voice</title>"
        "<link>https://www.kelandra.example/ruvo/presets.html</link>"
        "<description>New presets tuned for solo piano and for singing voice are part of the "
        "program. Choose them in the recognition settings.</description></item>"
        "<item><pubDate>2 Nov 2026 11:00:00</pubDate><title>Tips: getting clean transcriptions</title>"
        "<link>https://www.kelandra.example/ruvo/tips.html</link>"
        "<description>Select a part of the audio that holds one instrument, check the tuning in "
        "the composition analysis, and use the equalizer to mute keys outside the piece's "
        "scale.</description></item>"
        "<item><pubDate>1 Oct 2026 08:00:00</pubDate><title>Sample recordings</title>"
        "<description>All samples in one archive: "
        "https://www.kelandra.example/ruvo/downloads/ruvo-samples-piano-voice-guitar-drums-2026-10.tar.gz"
        "</description></item></channel></rss>";
    // Parented to qApp, so the server is still alive to answer after the maker returns, while the
    // screenshot program lets the event loop settle.
    auto* server = new QTcpServer(qApp);
    // No port is given, so the system picks a free one; serverPort() reads it back below for the
    // feed address.
    server->listen(QHostAddress::LocalHost);
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // The request itself is read and discarded: every request gets the same feed.
                socket->readAll();
                // Content-Length is the exact size of the feed, and the header is followed by the
                // blank line that ends an HTTP header.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(feed.size()) +
                              "\r\nConnection: close\r\n\r\n" + feed);
                socket->disconnectFromHost();
            });
        }
    });
    // Created only when nothing has made one yet, because all makers run in one process.
    if (!NetworkAccessManager)
        NetworkAccessManager = new QNetworkAccessManager(qApp);
    TSettings().writeString("NewsFeedAddress",
                            QStringLiteral("http://127.0.0.1:%1/news.xml").arg(server->serverPort()).toStdString());
    auto* form = new TNewsForm;
    form->getAndShowNews(false);
    QElapsedTimer clock;
    clock.start();
    // Bounded at 5000 ms, so a feed that never arrives cannot hang the screenshot run; each
    // processEvents call waits at most 20 ms.
    while (form->isBusy() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return form;
});
