#pragma once

// The fund platform's export endpoint as an HTTPS server inside the test: the test CA and
// server certificate of the HTTP client tests, one answer per request chosen by the test,
// every request head recorded. `settings()` is the INI text that points the client at it.
//
//   FundPlatformStub stub;
//   stub.answer = "<Daten><XML>...</XML></Daten>";
//   db.writeMachineSettings(stub.settings());

#include "MiniHttpServer.h"

#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

class FundPlatformStub
{
public:
    // `certificateDir`: the test certificates' folder as found by a test outside this folder
    // (QFINDTESTDATA resolves a relative path from the file it is written in).
    explicit FundPlatformStub(const QString &certificateDir = QString())
    {
        // The stub is reached directly whatever proxy the machine has set.
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        const QString dir =
            certificateDir.isEmpty() ? QFINDTESTDATA("../core/data/http") : certificateDir;
        m_caFile = dir + QStringLiteral("/ca.crt");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        const auto chain = QSslCertificate::fromPath(dir + QStringLiteral("/server.crt"));
        if (chain.size() != 1)
            qFatal("test certificate missing in %s", qPrintable(dir));
        QFile keyFile(dir + QStringLiteral("/server.key"));
        if (!keyFile.open(QIODevice::ReadOnly))
            qFatal("test key missing in %s", qPrintable(dir));
        tls.setLocalCertificate(chain.first());
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server = std::make_unique<MiniHttpServer>(
            [this](const QByteArray &head) {
                const qsizetype at = head.indexOf("type=");
                const QByteArray type = at < 0 ? QByteArray() : head.mid(at + 5, 4);
                if (rawAnswers.contains(type))
                    return rawAnswers.value(type);
                return MiniHttpServer::Answer(
                    MiniHttpServer::response(200, "OK", answers.value(type, answer)));
            },
            tls);
    }

    // The body of every answer, unless `answers` holds one for the request type ("0006").
    QByteArray answer;
    QHash<QByteArray, QByteArray> answers;
    // Whole answers, head included (an endless one, one that trickles), by request type.
    QHash<QByteArray, MiniHttpServer::Answer> rawAnswers;

    // Host, port and the test CA; with `trustCa` false the client checks against the system's
    // CAs and refuses the stub's certificate.
    QByteArray settings(bool trustCa = true) const
    {
        QByteArray ini = "[Software/Halvenwerk/Quorvel/Netfonds]\nHost=127.0.0.1:" +
                         QByteArray::number(m_server->serverPort()) + "\n";
        if (trustCa)
            ini += "CaCertificates=" + m_caFile.toUtf8() + "\n";
        return ini;
    }

    // The request lines received ("GET /export/vx/export.php?... HTTP/1.1").
    QList<QByteArray> requestLines() const
    {
        QList<QByteArray> lines;
        for (const QByteArray &head : m_server->requests())
            lines << head.left(head.indexOf("\r\n"));
        return lines;
    }

    QString endpoint() const
    {
        return QStringLiteral("https://127.0.0.1:%1/export/vx/export.php")
            .arg(m_server->serverPort());
    }

private:
    QString m_caFile;
    std::unique_ptr<MiniHttpServer> m_server;
};
