#pragma once

#include "core/EventDispatcher.h"

#include <QString>
#include <QVariantMap>

// The local transfer server: a TCP server that takes prepared documents as JSON objects and
// writes back the JSON reply its listener composes. It listens on 127.0.0.1, and on every
// interface only while the setting `transfer_allowed_senders` lists an address. Each
// connection is read on its own; bytes are gathered until one JSON object is whole, so a
// message in two writes is one event and two in one write are two.
//   "socketDataReceived" {data, remote_address, connection}
//   "socketDataError" {connection}: bytes before a "{" (once for the run of them; the object
//   after them is read), an object that does not parse, one still incomplete 5 s after its
//   first byte, or more than 1 MiB (then the connection is closed).
// At most 16 connections are held at once; a further one is closed as it comes.
class SyncSocketServer : public StaticEventSource<SyncSocketServer>
{
public:
    static constexpr quint16 kDefaultPort = 50005;
    static constexpr int kIncompleteTimeoutMs = 5000;
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    // Senders connect, send one document, read the answer and go: a few at a time at most.
    static constexpr int kMaxConnections = 16;

    static void _init();
    // True when the server listens; a second start rebinds on a fresh socket.
    static bool _startServer(quint16 port = kDefaultPort);
    static void _stopServer();
    // Writes the object as JSON text on the connection (0: the newest one) while it is open.
    static void _sendData(const QVariantMap& object, int connection = 0);

    static bool isListening();
    static quint16 serverPort();
    // The address the server is bound to, as text ("127.0.0.1", or "0.0.0.0"-like for all).
    static QString serverAddress();
};
