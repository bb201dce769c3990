#pragma once

// The audit file checked against the tax authority's published schema (SAF-T (PT)
// 1.01_01), which the program carries as a resource: read as a stream, so memory does not
// grow with the file, and bounded in time.

#include <QByteArray>
#include <QString>
#include <chrono>

namespace kv {

// The schema as the validator reads it: the published text with its one pattern that XML
// Schema's regular expressions refuse (InvoiceNo's "\/") written as "/".
QByteArray EsquemaSaft();
// What libxml2 checks: that schema without the three constraints kept per invoice and per
// line (unique InvoiceNo, the invoices' CustomerID and the lines' ProductCode), which make
// its memory grow with the file; ValidarSaft checks those as it reads.
QByteArray EsquemaValidador();

struct TSaftValidacao {
    bool valido = false;
    // The first fault: the line of the file and the validator's words; empty when valid.
    int linha = 0;
    QString erro;
};

// The file at `path` against the schema: libxml2 on EsquemaValidador(), and the three
// constraints it leaves out here, in memory that grows with the master files and the
// invoices' numbers only. Stops at the first fault; past `limite` it is reported as not
// checked (invalid). Nothing is fetched from the network and no entity is expanded.
TSaftValidacao ValidarSaft(const QString& path, std::chrono::milliseconds limite = std::chrono::minutes(10));

} // namespace kv
