/*
 * Checks a written audit file against the schema and reports its first fault. ValidarSaft takes
 * the schema from EsquemaCompilado, which compiles the text of EsquemaValidador on first use, and
 * attaches it to a streaming reader. As nodes go by, libxml2 validates the structure while the
 * loop compares customer, product and invoice keys. Faults from both sides land in the same
 * PrimeiroErro, which ends the loop and fills the result.
 */
#include "output/saft/engine/SaftEsquema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

// Kept at global scope because Q_INIT_RESOURCE declares an external function, which inside a
// namespace would not match the one the resource compiler generates.
static void InitSaftSchemaResource() {
    Q_INIT_RESOURCE(esquema);
}

namespace kv {

namespace {

// The first fault libxml2 reports; later ones follow from it.
struct PrimeiroErro {
    bool houve = false;
    int linha = 0;
    QString texto;
};

// The handler's error type is const in later libxml2 versions: the template takes either.
template <typename E> void Guardar(void* ctx, E* e) {
    auto* p = static_cast<PrimeiroErro*>(ctx);
    if (p->houve || !e) return;
    p->houve = true;
    p->linha = e->line;
    p->texto = QString::fromUtf8(e->message ? e->message : "").trimmed();
}

struct Esquema {
    xmlSchemaPtr schema = nullptr;
    QString erro;
};

// Compiled once: the schema is only read while files are checked.
const Esquema& EsquemaCompilado() {
    static Esquema e;
    static std::once_flag once;
    // A failure is kept as well: the lambda returns normally, so the flag is spent and later calls
    // get the same erro without another attempt.
    std::call_once(once, [] {
        xmlInitParser();
        const QByteArray texto = EsquemaValidador();
        PrimeiroErro erro;
        std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> ctx(
            xmlSchemaNewMemParserCtxt(texto.constData(), int(texto.size())), xmlSchemaFreeParserCtxt);
        if (!ctx) {
            e.erro = QStringLiteral("o esquema do ficheiro SAF-T não pôde ser lido");
            return;
        }
        // Assigning to the typed pointer makes the compiler pick the instantiation of Guardar
        // whose parameter matches this libxml2.
        xmlStructuredErrorFunc f = &Guardar;
        xmlSchemaSetParserStructuredErrors(ctx.get(), f, &erro);
        e.schema = xmlSchemaParse(ctx.get());
        if (!e.schema)
            e.erro = QStringLiteral("o esquema do ficheiro SAF-T não pôde ser lido: %1").arg(erro.texto);
    });
    return e;
}

} // namespace

QByteArray EsquemaValidador() {
    // libxml2 keeps every invoice's number and every line's product until the file ends to
    // check these three: they are checked by ValidarSaft as it reads, in memory that does
    // not grow with the lines.
    QString texto = QString::fromLatin1(EsquemaSaft());
    // The lazy match and the back-reference end each removal at the element's own closing tag; a
    // greedy one would run on to the last closing tag of that kind. The dot has to match line
    // breaks because the elements span lines.
    static const QRegularExpression porFactura(
        QStringLiteral("\\s*<xs:(unique|keyref) name=\"(InvoiceNoConstraint|InvoiceCustomerIDConstraint|"
                       "InvoiceProductCodeConstraint)\".*?</xs:\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    texto.remove(porFactura);
    return texto.toLatin1();
}

QByteArray EsquemaSaft() {
    InitSaftSchemaResource();
    QFile f(QStringLiteral(":/saft/SAFTPT1.01_01.xsd"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray texto = f.readAll();
    return texto.replace("\\/", "/");
}

TSaftValidacao ValidarSaft(const QString& path, std::chrono::milliseconds limite) {
    TSaftValidacao v;
    const Esquema& esquema = EsquemaCompilado();
    if (!esquema.schema) {
        v.erro = esquema.erro;
        return v;
    }
    // Counted from here, so compiling the schema on the first call does not use up the limit. The
    // steady clock is unaffected by changes to the system time.
    const auto fim = std::chrono::steady_clock::now() + limite;
    // No network, no entities expanded, libxml2's own limits on depth and text sizes kept.
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> r(
        xmlReaderForFile(QFile::encodeName(path).constData(), nullptr, XML_PARSE_NONET), xmlFreeTextReader);
    if (!r) {
        v.erro = QStringLiteral("o ficheiro não pôde ser aberto");
        return v;
    }
    PrimeiroErro erro;
    xmlStructuredErrorFunc f = &Guardar;
    xmlTextReaderSetStructuredErrorHandler(r.get(), f, &erro);
    // The schema has to be set before the first read; libxml2 refuses it once reading has begun.
    if (xmlTextReaderSetSchema(r.get(), esquema.schema) != 0) {
        v.erro = QStringLiteral("o esquema não pôde ser aplicado");
        return v;
    }
    // The keys of the master files, and the invoices' numbers: what the three constraints
    // left to this reading compare.
    QSet<QByteArray> clientes, produtos, facturas;
    QByteArray factura;
    // Local names of the open elements, from the root down to the current one.
    QVector<QByteArray> caminho;
    // Compares the end of the path: with AuditFile, MasterFiles, Customer, CustomerID and three
    // names asked for, it starts at index 4 - 3 = 1.
    auto termina = [&caminho](std::initializer_list<const char*> fim) {
        if (caminho.size() < qsizetype(fim.size())) return false;
        qsizetype i = caminho.size() - qsizetype(fim.size());
        for (const char* nome : fim)
            if (caminho[i++] != nome) return false;
        return true;
    };
    // Cannot overwrite a libxml2 fault, since the loop tests houve after each read and before its
    // body.
    auto falta = [&](const QString& texto) {
        erro.houve = true;
        erro.linha = xmlTextReaderGetParserLineNumber(r.get());
        erro.texto = texto;
    };
    int lido = 0;
    int n = 0;
    while ((lido = xmlTextReaderRead(r.get())) == 1 && !erro.houve) {
        // The clock is read once in 4096 nodes to keep its cost low, so a file with fewer nodes
        // never reaches the limit.
        if (++n % 4096 == 0 && std::chrono::steady_clock::now() > fim) {
            v.erro = QStringLiteral("a verificação passou o tempo limite");
            return v;
        }
        const int tipo = xmlTextReaderNodeType(r.get());
        if (tipo == XML_READER_TYPE_ELEMENT) {
            // Cutting to the depth drops closed siblings and their children, so end tags need no
            // handling: an element at depth 2 keeps two ancestors and becomes the third name.
            caminho.resize(xmlTextReaderDepth(r.get()));
            caminho.append(QByteArray(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r.get()))));
            continue;
        }
        if (tipo != XML_READER_TYPE_TEXT) continue;
        // A text node lies one level below its element, so this cut keeps the element's own name
        // last.
        caminho.resize(xmlTextReaderDepth(r.get()));
        const QByteArray valor(reinterpret_cast<const char*>(xmlTextReaderConstValue(r.get())));
        // References are looked up among the keys read so far, which relies on MasterFiles coming
        // before the invoices.
        if (termina({"MasterFiles", "Customer", "CustomerID"}))
            clientes.insert(valor);
        else if (termina({"MasterFiles", "Product", "ProductCode"}))
            produtos.insert(valor);
        else if (termina({"SalesInvoices", "Invoice", "InvoiceNo"})) {
            factura = valor;
            if (facturas.contains(valor))
                falta(QStringLiteral("o número de documento %1 repete-se").arg(QString::fromUtf8(valor)));
            facturas.insert(valor);
        } else if (termina({"SalesInvoices", "Invoice", "CustomerID"}) && !clientes.contains(valor))
            falta(QStringLiteral("o cliente %1 do documento %2 não está nos clientes do ficheiro")
                      .arg(QString::fromUtf8(valor), QString::fromUtf8(factura)));
        else if (termina({"Invoice", "Line", "ProductCode"}) && !produtos.contains(valor))
            falta(QStringLiteral("o artigo %1 do documento %2 não está nos artigos do ficheiro")
                      .arg(QString::fromUtf8(valor), QString::fromUtf8(factura)));
    }
    // Tested before lido, because a malformed file also makes the read fail and the recorded fault
    // has the line and the words.
    if (erro.houve) {
        v.linha = erro.linha;
        v.erro = erro.texto;
        return v;
    }
    // A read returns 0 at the end of the document and -1 on failure.
    if (lido != 0 || xmlTextReaderIsValid(r.get()) != 1) {
        v.erro = QStringLiteral("o ficheiro não é um documento XML válido");
        return v;
    }
    v.valido = true;
    return v;
}

} // namespace kv
