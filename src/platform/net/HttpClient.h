#pragma once

// One HTTP(S) request and its answer, over libcurl: only http and https, certificates
// checked, a time-out on the whole exchange, and the answer's size bounded. Nothing is
// retried and no redirect is followed.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kv::net {

struct HttpRequest {
    QString url;
    QByteArray body; // POSTed when not empty, else a GET
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeoutSeconds = 15;
    qint64 maxAnswerBytes = 1 << 20;
};

struct HttpResponse {
    bool ok = false; // an answer came (whatever its status)
    int status = 0;  // the HTTP status
    QByteArray body;
    QString error; // why there was no answer, in Portuguese
    // When the service could not be reached at all, why, in a few Portuguese words to
    // follow "Não foi possível contactar …: " ("sem ligação à Internet"); empty otherwise.
    QString reason;
};

// The reason above for one of libcurl's codes: never libcurl's own (English) text.
QString ContactFailureReason(int curlCode);

HttpResponse HttpSend(const HttpRequest& request);

} // namespace kv::net
