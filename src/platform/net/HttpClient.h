#pragma once

// One HTTP(S) request and its answer, over libcurl: only http and https, certificates
// checked, a time-out on the whole exchange, and the answer's size bounded. Nothing is
// retried; redirects are followed only when the request allows some (to http and https
// only).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace kv::net {

struct HttpRequest {
    QString url;
    QByteArray body; // POSTed when not empty, else a GET
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeoutSeconds = 15;
    qint64 maxAnswerBytes = 1 << 20;
    // How many redirects are followed (0: none; the redirect itself is the answer).
    int maxRedirects = 0;
    // Told of the bytes received and expected (0 when unknown) as they come; false stops
    // the exchange. Called on the thread that sends.
    std::function<bool(qint64 received, qint64 total)> progress;
    // An answer over maxAnswerBytes is kept cut at the bound (`truncated`) instead of
    // failing.
    bool keepPartial = false;
};

struct HttpResponse {
    bool ok = false; // an answer came (whatever its status)
    int status = 0;  // the HTTP status
    QByteArray body;
    QString error; // why there was no answer, in Portuguese
    // When the service could not be reached at all, why, in a few Portuguese words to
    // follow "Não foi possível contactar …: " ("sem ligação à Internet"); empty otherwise.
    QString reason;
    QString finalUrl;        // the address answered, after redirects
    QByteArray contentType;  // as the answer gave it
    bool truncated = false;  // cut at maxAnswerBytes (keepPartial)
    bool stopped = false;    // the progress callback stopped it
};

// The reason above for one of libcurl's codes: never libcurl's own (English) text.
QString ContactFailureReason(int curlCode);

HttpResponse HttpSend(const HttpRequest& request);

} // namespace kv::net
