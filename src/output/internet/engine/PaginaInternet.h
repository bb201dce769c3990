#pragma once

// What the browser tab shows: a page fetched over http(s) or read from a local file,
// with its pictures, within bounds (size, pictures, time, redirects, and the structure
// the text browser lays out). No scripts, forms or cookies.

#include "output/html/engine/HtmlStructure.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>

namespace kv {

struct TLimitesInternet {
    qint64 pagina = 8 << 20;
    html::StructureLimits estrutura; // of what the text browser lays out
    qint64 imagem = 4 << 20;
    int imagens = 200;
    int segundos = 20; // per request
    int redireccionamentos = 5;
};

enum class TTipoEndereco { Web, Ficheiro, Correio, Recusado };

// What a typed address means: a bare name gets "http://", an absolute path is a file.
QUrl NormalizarEndereco(const QString& escrito);
TTipoEndereco TipoEndereco(const QUrl& endereco);
// The refusal of an address of any other kind.
QString EnderecoRecusado(const QUrl& endereco);

struct TPaginaInternet {
    bool ok = false;  // something to show (perhaps cut)
    QUrl endereco;    // the address answered, after redirects
    QString texto;    // the page, decoded
    bool html = true; // else plain text
    QHash<QString, QByteArray> imagens; // by the address as written and as resolved
    // Why the page is not whole or not there; empty when it is complete.
    QString estado;
};

// Told of bytes received and expected (0 unknown); false stops. Called on the thread
// that fetches.
using TProgressoInternet = std::function<bool(qint64 recebidos, qint64 total)>;

TPaginaInternet BuscarPagina(const QUrl& endereco, const TLimitesInternet& limites = {},
                             const TProgressoInternet& progresso = {});

} // namespace kv
