#pragma once

// An HTTP server inside the test process: listens on 127.0.0.1 with an ephemeral port, reads
// each request (head and, by Content-Length, body) and lets a handler pick a canned answer. With a
// TLS configuration every connection is encrypted by a QSslSocket before the request is read. It
// runs on the test's thread, so a client that waits in a local event loop is served from that loop.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <optional>

class MiniHttpServer : public QTcpServer
{
public:
    struct Answer
    {
        enum Kind {
            Send,   // write the bytes, then close the connection
            Hold,   // write the bytes and keep the connection open without ever finishing
            Drop,   // close the connection without writing anything
            Stream, // write the bytes, then every intervalMs the next piece of `more` until it
                    // gives none (the connection is closed then) or the client goes away
        };
        Answer(QByteArray b = {}, Kind k = Send) : bytes(std::move(b)), kind(k) {}
        Answer(const char *b) : bytes(b) {}
        // An answer that goes on: an endless body, or one that trickles in.
        static Answer stream(QByteArray head, int intervalMs, std::function<QByteArray()> more)
        {
            Answer answer(std::move(head), Stream);
            answer.intervalMs = intervalMs;
            answer.more = std::move(more);
            return answer;
        }
        QByteArray bytes;
        Kind kind = Send;
        int intervalMs = 0;
        std::function<QByteArray()> more;
    };
    // The handler gets the whole request: head and body.
    using Handler = std::function<Answer(const QByteArray &request)>;

    explicit MiniHttpServer(Handler handler, std::optional<QSslConfiguration> tls = std::nullopt)
        : m_handler(std::move(handler)), m_tls(std::move(tls))
    {
        listen(QHostAddress::LocalHost, 0);
    }
    explicit MiniHttpServer(const QByteArray &answer,
                            std::optional<QSslConfiguration> tls = std::nullopt)
        : MiniHttpServer([answer](const QByteArray &) { return Answer(answer); }, std::move(tls))
    {
    }

    // A complete answer that closes the connection after its body.
    static QByteArray response(int code, const QByteArray &reason, const QByteArray &body = {},
                               const QByteArray &extraHeaders = {})
    {
        return "HTTP/1.1 " + QByteArray::number(code) + ' ' + reason + "\r\n" +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n" +
               "Connection: close\r\n" + extraHeaders + "\r\n" + body;
    }

    QString url(const QString &pathAndQuery = QStringLiteral("/")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(serverPort())
            .arg(pathAndQuery);
    }

    int connectionCount() const { return m_connections; }
    // The bytes written by streamed answers after their first piece.
    qint64 streamedBytes() const { return m_streamed; }
    const QList<QByteArray> &requests() const { return m_requests; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++m_connections;
        QTcpSocket *socket = nullptr;
        if (m_tls) {
            auto *ssl = new QSslSocket(this);
            ssl->setSocketDescriptor(descriptor);
            ssl->setSslConfiguration(*m_tls);
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        // The request read so far, and whether it was answered.
        auto *request = new QByteArray;
        auto *answered = new bool(false);
        QObject::connect(socket, &QObject::destroyed, socket, [request, answered] {
            delete request;
            delete answered;
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, request, answered] {
            if (*answered) {
                socket->readAll(); // an answer is given or pending; ignore what follows
                return;
            }
            request->append(socket->readAll());
            const qsizetype headEnd = request->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // The body, as long as Content-Length says.
            qsizetype bodyLength = 0;
            for (const QByteArray &line : request->left(headEnd).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                    bodyLength = line.mid(colon + 1).trimmed().toLongLong();
            }
            if (request->size() < headEnd + 4 + bodyLength)
                return;
            request->truncate(headEnd + 4 + bodyLength);
            *answered = true;
            m_requests.append(*request);
            const Answer answer = m_handler(*request);
            if (answer.kind == Answer::Drop) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            socket->write(answer.bytes);
            if (answer.kind == Answer::Send)
                socket->disconnectFromHost();
            if (answer.kind == Answer::Stream) {
                auto *timer = new QTimer(socket);
                QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, answer] {
                    // Written only while the client takes it: a piece per tick at most.
                    if (socket->state() != QAbstractSocket::ConnectedState ||
                        socket->bytesToWrite() > 4 * 1024 * 1024) {
                        if (socket->state() != QAbstractSocket::ConnectedState)
                            timer->stop();
                        return;
                    }
                    const QByteArray piece = answer.more();
                    if (piece.isEmpty()) {
                        timer->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(piece);
                    m_streamed += piece.size();
                });
                timer->start(answer.intervalMs);
            }
        });
    }

private:
    Handler m_handler;
    std::optional<QSslConfiguration> m_tls;
    int m_connections = 0;
    qint64 m_streamed = 0;
    QList<QByteArray> m_requests;
};
