/*
 * Writes a period's sales as a SAF-T (PT) XML file in code page 1252. CreateFile writes the
 * header, then the customers, products and VAT rates, then the invoices, into a temporary file
 * that is validated and renamed over the target. The Impl object holds the state of one run: the
 * methods add elements to its text buffer and despejar moves that to whichever device is current.
 * The keys written for customers and products must be built the same way again when the invoices
 * refer to them. A problem that stops the export is thrown as Parar, and CreateFile turns it into
 * the message it returns.
 */
#include "output/saft/engine/Saft.h"

#include "core/common/engine/Dates.h"
#include "core/common/engine/Environment.h"
#include "core/common/engine/Maker.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "core/session/engine/ProgramSettings.h"
#include "documents/engine/DocClass_Hash.h"
#include "documents/engine/DocTotais.h"
#include "output/OutputSql.h"
#include "output/saft/engine/SaftEsquema.h"
#include "platform/data/Cp1252.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <cstdio>

namespace kv {

namespace {

const QString kDesconhecido = QStringLiteral("Desconhecido");
// Written as CustomerTaxID for a customer or typed name that has no tax number.
const QString kConsumidorFinal = QStringLiteral("999999990");

// What stops the file: the message the user reads.
struct Parar {
    // Parar does not derive from std::exception, so CreateFile needs a catch clause of its own for
    // it.
    QString mensagem;
};

// A null field comes out as an empty text, so callers test isEmpty for both cases.
QString Campo(db::Query& q, const char* nome) {
    return q.value(QLatin1String(nome)).toString().trimmed();
}

// A null field counts as 0. Where null must be told apart from zero, as with the VAT type or
// PORTES_BASE, the code reads the QVariant instead.
double Num(db::Query& q, const char* nome) {
    return q.value(QLatin1String(nome)).toDouble();
}

// Indexed by the VAT rate's TIPO, 0 to 4: a TIPO of 2 gives "NOR". The order is therefore fixed,
// and impostos, linhas and portes each check the range before they index.
const char* const kCodigosIva[] = {"RED", "INT", "NOR", "ISE", "OUT"};

const QString kGenerico = QStringLiteral("*GENERICO*");
// The product of the carriage lines: starred like the generic one, so no article's code
// takes it.
const QString kPortes = QStringLiteral("*PORTES*");

// Amounts as written: whole cents, so the control totals add exactly what the lines show.
qint64 Centimos(double valor) {
    // The product with 100 is rounded too, because a binary fraction can fall just short: 19.99 *
    // 100 gives 1998.9999999999998, which a plain cast would turn into 1998.
    return qRound64(RoundToDecimals(2, valor) * 100);
}

QString DeCentimos(qint64 c) {
    // The sign is taken apart first, since integer division would lose it for small amounts: -5
    // cents has 0 whole euros, yet must read "-0.05".
    const qint64 a = c < 0 ? -c : c;
    return QStringLiteral("%1%2.%3")
        .arg(c < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// A key as typed, with the characters the file drops shown, for the messages.
QString Visivel(const QString& texto) {
    // A control character becomes its code, so a tab shows as "[U+0009]". Two keys that look alike
    // on screen can then be told apart in the message.
    QString out;
    for (const QChar c : texto)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("[U+%1]").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    return out;
}

TSAFT::AntesDeValidar& antesDeValidar() {
    // A single hook shared by every TSAFT object of the process. Being a function's static, it is
    // built at the first call.
    static TSAFT::AntesDeValidar f;
    return f;
}

} // namespace

// The state of one export. CreateFile replaces the whole object after each run, so nothing here
// needs resetting for the next file.
struct TSAFT::Impl {
    TMyDM& dm;
    // Where the writer's text goes: the file, or the spool of the invoices.
    QIODevice* ficheiro = nullptr;
    QString pasta;
    // Must stay declared before `xml`, which takes its address: members are built in the order
    // they are declared.
    QString buffer;
    QXmlStreamWriter xml{&buffer};

    explicit Impl(TMyDM& m) : dm(m) {
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(2);
    }

    // What was written so far goes to the file: the writer keeps no more than a record.
    void despejar() {
        if (buffer.isEmpty()) return;
        // The conversion happens here, in one place, so the rest of the class can work in Unicode
        // text.
        const QByteArray bytes = Cp1252Xml(buffer);
        // The writer appends to this string and keeps its open elements and indentation elsewhere,
        // so emptying it between records does not disturb the nesting.
        buffer.clear();
        // A short count means a failure such as a full disk. It stops the export at once instead
        // of leaving a truncated file.
        if (ficheiro->write(bytes) != bytes.size()) throw Parar{ficheiro->errorString()};
    }
    void elemento(const char* nome, const QString& valor) {
        xml.writeTextElement(QLatin1String(nome), valor);
    }
    // Optional elements are left out when empty: the schema refuses empty texts.
    void opcional(const char* nome, const QString& valor) {
        if (!valor.isEmpty()) elemento(nome, valor);
    }

    // Each key of the file as written, with the record it came from: two records whose
    // keys are one once cleaned would make the file fail its unique keys.
    QHash<QString, QString> chavesClientes, chavesProdutos;
    // `chave` is the cleaned key that goes into the file and `registo` the raw one. With raw codes
    // "A1" and "A1 " both keys are "A1", so the second call throws a message naming the two
    // records. `mensagem` chooses the wording for customers or for articles.
    void registar(QHash<QString, QString>& chaves, const QString& chave, const QString& registo,
                  QString (*mensagem)(const QString&, const QString&, const QString&)) {
        const auto antes = chaves.constFind(chave);
        if (antes != chaves.constEnd()) throw Parar{mensagem(Visivel(*antes), Visivel(registo), chave)};
        chaves.insert(chave, registo);
    }

    void cabecalho(const QDate& de, const QDate& ate);
    void clientes(db::Transaction& tr, const QDate& de, const QDate& ate);
    void produtos(db::Transaction& tr);
    void impostos(db::Transaction& tr);
    void facturas(db::Transaction& tr, const QDate& de, const QDate& ate);
    // Writes the document's lines and its carriage; gives what they add up to, in cents.
    qint64 linhas(db::Transaction& tr, db::Query& doc, db::Query& q, bool credito, const QString& documento);
    qint64 portes(db::Transaction& tr, db::Query& doc, bool credito, const QString& documento, int numero);
    // The order date of a line's source document, read once for a run of lines of it.
    QString referencia;
    // Null when the source document was not found, and then the line gets no OrderDate.
    QVariant dataReferencia;
    // The carriage of the last document, net of its VAT.
    double portesLiquido = 0;
    // Goes up with each date query that linhas makes. CreateFile copies it to m_leituras before
    // this object is dropped.
    int leiturasReferencia = 0;
};

TSAFT::TSAFT(TMyDM& dm) : d(std::make_unique<Impl>(dm)) {}

TSAFT::~TSAFT() = default;

// This and the next functions only build the texts the user reads. The caller throws them in a
// Parar.
QString TSAFT::ProdutoSemClasse(const QString& codigo) {
    return QStringLiteral("O produto (%1) não tem o campo CLASSE preenchido!").arg(codigo);
}

QString TSAFT::IvaSemRegiao(const QString& designacao, const QVariant& id) {
    return QStringLiteral("A taxa de IVA (%1/%2) não tem o campo REGIÃO preenchido!")
        .arg(designacao, id.toString());
}

QString TSAFT::IvaSemTipo(const QString& designacao, const QVariant& id) {
    return QStringLiteral("A taxa de IVA (%1/%2) não tem o campo TIPO preenchido!")
        .arg(designacao, id.toString());
}

QString TSAFT::TipoDocSemClasse(const QString& tipo) {
    return QStringLiteral("O tipo de documento (%1) não tem o campo CLASSE SAF-T preenchido!").arg(tipo);
}

QString TSAFT::PaisInvalido(const QString& cliente, const QString& pais) {
    return QStringLiteral("O país do cliente %1 (\"%2\") não é um código ISO de 2 letras.")
        .arg(cliente, pais);
}

// The three-text signature is the one registar expects for its `mensagem` pointer, as is that of
// ArtigosComMesmoCodigo. The three must change together.
QString TSAFT::ClientesComMesmoCodigo(const QString& um, const QString& outro, const QString& codigo) {
    return QStringLiteral("Os clientes \"%1\" e \"%2\" ficam com o mesmo código no ficheiro SAF-T (%3): "
                          "corrija o código de um deles.")
        .arg(um, outro, codigo);
}

QString TSAFT::ArtigosComMesmoCodigo(const QString& um, const QString& outro, const QString& codigo) {
    return QStringLiteral("Os artigos \"%1\" e \"%2\" ficam com o mesmo código no ficheiro SAF-T (%3): "
                          "corrija o código de um deles.")
        .arg(um, outro, codigo);
}

QString TSAFT::FicheiroInvalido(int linha, const QString& erro) {
    return QStringLiteral("O ficheiro SAF-T não foi gerado: o ficheiro escrito não cumpre o esquema oficial "
                          "(linha %1: %2).")
        .arg(linha)
        .arg(erro);
}

// The year is added because the document number is built from type, series and number alone, which
// may come round again another year. The clientes and facturas methods both call this, so the
// invoice's CustomerID matches the customer record.
QString TSAFT::ClienteOcasional(const QString& tipo, const QString& serie, int numero, int ano) {
    return NumeroDocumentoSaft(tipo, serie, numero) + QLatin1Char('-') + QString::number(ano);
}

// Finds the shortest price, from 2 to 8 decimals, that gives back the line's amount in cents when
// multiplied by the quantity and reduced by the discount. For 3 units worth 10.00 without
// discount, 3.33 gives 9.99 and is rejected, while 3.333 gives 9.999, which rounds to 10.00, so
// "3.333" is written. A zero quantity gives "0.00" and avoids the division.
QString TSAFT::PrecoUnitario(double quantidade, double valor, double desconto) {
    if (quantidade == 0) return Valor(0);
    // From the figures as written, so that the file's own arithmetic holds.
    const double a = RoundToDecimals(2, valor), s = RoundToDecimals(2, desconto);
    // The amount is already net of the discount, so the discount is added back: 2 units, 18.00 net
    // and 2.00 off give a price of 10.
    const double exacto = (a + s) / quantidade;
    int casas = 2;
    double preco = RoundToDecimals(casas, exacto);
    while (casas < 8 && Centimos(quantidade * preco - s) != Centimos(a))
        preco = RoundToDecimals(++casas, exacto);
    // Zeros past the second decimal are dropped afterwards: "1.250" would become "1.25", while
    // "1.50" keeps its two decimals.
    QString texto = QString::number(preco, 'f', casas);
    while (casas-- > 2 && texto.endsWith(QLatin1Char('0'))) texto.chop(1);
    return texto;
}

// Gives back the previous hook, so the caller can put it back when done.
TSAFT::AntesDeValidar TSAFT::SetAntesDeValidar(AntesDeValidar f) {
    AntesDeValidar antes = antesDeValidar();
    antesDeValidar() = std::move(f);
    return antes;
}

// Cleans a value for the file in a fixed order: forbidden characters out, then outer blanks, then
// the cut to `max`. A `max` of zero or less means no cut. Keys must pass through here with the
// same length wherever they are written, or references stop matching.
QString TSAFT::Texto(const QVariant& value, int max) {
    QString t = value.toString();
    // Characters XML 1.0 cannot hold at all.
    t.removeIf([](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
               c != QLatin1Char('\r');
    });
    // Trimmed after the removal, since a control character at the end would otherwise shield the
    // blanks before it.
    t = t.trimmed();
    return max > 0 ? t.left(max) : t;
}

QString TSAFT::Valor(double value) {
    return QString::number(RoundToDecimals(2, value), 'f', 2);
}

// Writes the fewest digits that read back as the same number, with a point whatever the system's
// locale: 23 stays "23" and 12.5 stays "12.5". Quantities and rates use this, amounts use Valor.
QString TSAFT::Numero(double value) {
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

QByteArray TSAFT::Cp1252Xml(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Goes by whole code points, so a character held as a surrogate pair yields one reference and
    // not two broken halves.
    for (const char32_t c : text.toUcs4()) {
        // A character outside the code page becomes a numeric reference: the Greek alpha, U+03B1,
        // is written as reference 945. The XML reader turns it back into the letter.
        const int b = Cp1252Byte(c);
        if (b >= 0)
            out.append(char(b));
        else
            out.append("&#" + QByteArray::number(quint32(c)) + ';');
    }
    return out;
}

// Joins registry office and number, so "Évora" and "1234" give "Evora 1234". An office without a
// number does not fit the pattern and gives an empty text, which cabecalho takes as a reason to
// stop.
QString TSAFT::CompanyID(const QString& conservatoria, const QString& registo, const QString& nif) {
    QString id = (conservatoria.trimmed() + QLatin1Char(' ') + registo.trimmed()).left(50);
    // With both parts empty only the joining blank is left, and the tax number then stands in:
    // digits alone also fit the pattern.
    if (id == QLatin1String(" ")) id = nif.trimmed();
    // The schema's pattern has letters without accents.
    QString sem;
    // Form D splits an accented letter into the letter and its mark, and skipping the marks leaves
    // the bare letter.
    for (const QChar c : id.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) sem.append(c);
    static const QRegularExpression valido(QStringLiteral("^(([0-9])+|([a-zA-Z0-9\\-/_ ]+ [0-9]+))$"));
    return valido.match(sem).hasMatch() ? sem : QString();
}

// Checks the company's data before writing the Header, so a wrong setting stops the export with a
// message about that setting and not with a schema error. It reads in a short transaction of its
// own, apart from the snapshot used later.
void TSAFT::Impl::cabecalho(const QDate& de, const QDate& ate) {
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, OutputSql("Saft.Empresa"));
    q.setParam(QStringLiteral("FILIAL"), dm.Filial());
    q.execute();
    if (!q.next()) throw Parar{kEmpresaIncompleta};
    const QString nome = Texto(q.value(QStringLiteral("EMPRESA_NOME")), 60);
    const QString nifBruto = Campo(q, "EMPRESA_NIF");
    if (nome.isEmpty() || nifBruto.isEmpty()) throw Parar{kEmpresaIncompleta};
    QString nif;
    // Blanks and letters are dropped, so "PT 123 456 789" passes as 123456789. Signs and
    // separators are kept on purpose for the next test: a number containing one fails the
    // nine-digit pattern.
    for (const QChar c : nifBruto)
        if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
            c == QLatin1Char(','))
            nif.append(c);
    static const QRegularExpression noveDigitos(QStringLiteral("^[0-9]{9}$"));
    if (!noveDigitos.match(nif).hasMatch())
        throw Parar{QStringLiteral("O NIF da empresa nas DEFINIÇÕES GERAIS não tem nove algarismos!")};
    const QString companyId = CompanyID(Campo(q, "EMPRESA_CONSERVATORIA"), Campo(q, "EMPRESA_REGISTO"), nif);
    if (companyId.isEmpty())
        throw Parar{
            QStringLiteral("A Conservatória e o Registo da empresa nas DEFINIÇÕES GERAIS não formam uma "
                           "identificação válida (letras, algarismos e o número no fim)!")};
    // The cut to 8 characters comes before the pattern test, so a place name typed after the code,
    // as in "1000-001 Lisboa", falls away and the code still passes.
    const QString postal = Texto(q.value(QStringLiteral("EMPRESA_CODIGO_POSTAL")), 8);
    static const QRegularExpression codigoPostal(QStringLiteral("^[0-9]{4}-[0-9]{3}$"));
    if (!codigoPostal.match(postal).hasMatch())
        throw Parar{
            QStringLiteral("O Código Postal da empresa nas DEFINIÇÕES GERAIS não tem a forma NNNN-NNN!")};

    xml.writeStartElement(QStringLiteral("Header"));
    elemento("AuditFileVersion", QStringLiteral("1.01_01"));
    elemento("CompanyID", companyId);
    elemento("TaxRegistrationNumber", nif);
    elemento("TaxAccountingBasis", QStringLiteral("F"));
    elemento("CompanyName", nome);
    xml.writeStartElement(QStringLiteral("CompanyAddress"));
    elemento("AddressDetail", Texto(q.value(QStringLiteral("EMPRESA_MORADA")), 60));
    elemento("City", Texto(q.value(QStringLiteral("EMPRESA_LOCALIDADE")), 50));
    elemento("PostalCode", postal);
    opcional("Region", Texto(q.value(QStringLiteral("EMPRESA_DISTRITO")), 50));
    elemento("Country", QStringLiteral("PT"));
    xml.writeEndElement();
    // Taken from the first day of the period: one running from July 2009 to June 2010 is written
    // as 2009.
    elemento("FiscalYear", QString::number(de.year()));
    elemento("StartDate", DateToISOStr(de));
    elemento("EndDate", DateToISOStr(ate));
    elemento("CurrencyCode", QStringLiteral("EUR"));
    elemento("DateCreated", DateToISOStr(QDate::currentDate()));
    elemento("TaxEntity", QStringLiteral("Global"));
    elemento("ProductCompanyTaxID", QStringLiteral("PT") + kMakerTaxID);
    const QString certificado = SoftwareCertificateSetting(dm).trimmed();
    // The element is always present: a program without a certificate number writes "0".
    elemento("SoftwareCertificateNumber", certificado.isEmpty() ? QStringLiteral("0") : certificado.left(20));
    elemento("ProductID", QStringLiteral("Kelvamar/Brontavic"));
    elemento("ProductVersion", Texto(GetAppVersion(), 30));
    opcional("Telephone", Texto(q.value(QStringLiteral("EMPRESA_TELEFONE")), 20));
    opcional("Fax", Texto(q.value(QStringLiteral("EMPRESA_FAX")), 20));
    opcional("Email", Texto(q.value(QStringLiteral("EMPRESA_EMAIL")), 60));
    opcional("Website", Texto(q.value(QStringLiteral("EMPRESA_WEB")), 60));
    xml.writeEndElement();
    q.close();
    tr.commit();
    despejar();
}

// Writes two kinds of customer: those with a record, then one for each document of the period made
// out to a typed name. Both go through the same key table, so a document's key that equals a
// record's code also stops the export.
void TSAFT::Impl::clientes(db::Transaction& tr, const QDate& de, const QDate& ate) {
    auto ou = [](const QString& v, const QString& senao) { return v.isEmpty() ? senao : v; };
    {
        db::Query q(tr, OutputSql("Saft.Clientes"));
        q.execute();
        while (q.next()) {
            // The raw code is kept beside the cleaned one because a clash is reported with what
            // the user typed.
            const QString bruto = q.value(QStringLiteral("PK")).toString();
            const QString id = Texto(bruto, 30);
            registar(chavesClientes, id, bruto, &ClientesComMesmoCodigo);
            // The schema takes the ISO codes only; what a user typed in the countries' table
            // is checked here, where the message can name the customer.
            const QString paisBruto = q.value(QStringLiteral("PAIS")).toString();
            // Upper case before the check lets "pt" pass as "PT". An empty country is taken as
            // Portugal, and other texts must be ISO codes.
            QString pais = Texto(paisBruto).toUpper();
            if (pais.isEmpty())
                pais = QStringLiteral("PT");
            else if (!PaisIso(pais))
                throw Parar{PaisInvalido(id, Visivel(paisBruto.trimmed()))};
            xml.writeStartElement(QStringLiteral("Customer"));
            elemento("CustomerID", id);
            elemento("AccountID", kDesconhecido);
            elemento("CustomerTaxID", ou(Texto(q.value(QStringLiteral("NIF")), 20), kConsumidorFinal));
            elemento("CompanyName", ou(Texto(q.value(QStringLiteral("NOME")), 60), kDesconhecido));
            xml.writeStartElement(QStringLiteral("BillingAddress"));
            elemento("AddressDetail", ou(Texto(q.value(QStringLiteral("MORADA")), 60), kDesconhecido));
            elemento("City", ou(Texto(q.value(QStringLiteral("LOCALIDADE")), 50), kDesconhecido));
            elemento("PostalCode", ou(Texto(q.value(QStringLiteral("CODPOSTAL")), 20), kDesconhecido));
            elemento("Region", ou(Texto(q.value(QStringLiteral("DISTRITO")), 50), kDesconhecido));
            elemento("Country", pais);
            xml.writeEndElement();
            opcional("Telephone", Texto(q.value(QStringLiteral("TELEFONE1")), 20));
            opcional("Fax", Texto(q.value(QStringLiteral("TELEFONE2")), 20));
            opcional("Email", Texto(q.value(QStringLiteral("EMAIL")), 60));
            opcional("Website", Texto(q.value(QStringLiteral("WEB")), 60));
            elemento("SelfBillingIndicator", QStringLiteral("0"));
            xml.writeEndElement();
            despejar();
        }
    }
    // Documents made out to a name typed on them (no customer record): each is a customer
    // of its own, keyed by the document, as its invoice names it.
    db::Query q(tr, OutputSql("Saft.ClientesOcasionais"));
    q.setParam(QStringLiteral("DE"), de);
    q.setParam(QStringLiteral("ATE"), ate);
    q.execute();
    while (q.next()) {
        // Built from the same four fields, TIPO_DOC, SERIE, NUMERO and ANO, that facturas uses for
        // a document without a customer record.
        const QString id = ClienteOcasional(Campo(q, "TIPO_DOC"), Campo(q, "SERIE"),
                                            q.value(QStringLiteral("NUMERO")).toInt(),
                                            q.value(QStringLiteral("ANO")).toInt());
        registar(chavesClientes, id, id, &ClientesComMesmoCodigo);
        xml.writeStartElement(QStringLiteral("Customer"));
        elemento("CustomerID", id);
        elemento("AccountID", kDesconhecido);
        elemento("CustomerTaxID", ou(Texto(q.value(QStringLiteral("ENTIDADE_NIF")), 20), kConsumidorFinal));
        elemento("CompanyName", ou(Texto(q.value(QStringLiteral("ENTIDADE_NOME")), 60), kDesconhecido));
        xml.writeStartElement(QStringLiteral("BillingAddress"));
        elemento("AddressDetail", ou(Texto(q.value(QStringLiteral("ENTIDADE_MORADA")), 60), kDesconhecido));
        elemento("City", ou(Texto(q.value(QStringLiteral("ENTIDADE_LOCALIDADE")), 50), kDesconhecido));
        elemento("PostalCode", ou(Texto(q.value(QStringLiteral("ENTIDADE_CODPOSTAL")), 20), kDesconhecido));
        elemento("Region", kDesconhecido);
        elemento("Country", QStringLiteral("PT"));
        xml.writeEndElement();
        elemento("SelfBillingIndicator", QStringLiteral("0"));
        xml.writeEndElement();
        despejar();
    }
}

void TSAFT::Impl::produtos(db::Transaction& tr) {
    // Lines without a known article name the first; carriage lines the second.
    const struct {
        const QString& codigo;
        const char *tipo, *descricao;
    } fixos[] = {{kGenerico, "P", "*GENERICO*"}, {kPortes, "S", "Portes"}};
    for (const auto& f : fixos) {
        // Registered before the articles, so an article whose cleaned code equals one of these two
        // stops the export instead of producing a duplicate.
        registar(chavesProdutos, f.codigo, f.codigo, &ArtigosComMesmoCodigo);
        xml.writeStartElement(QStringLiteral("Product"));
        elemento("ProductType", QLatin1String(f.tipo));
        elemento("ProductCode", f.codigo);
        elemento("ProductDescription", QLatin1String(f.descricao));
        elemento("ProductNumberCode", f.codigo);
        xml.writeEndElement();
    }
    db::Query q(tr, OutputSql("Saft.Produtos"));
    q.execute();
    while (q.next()) {
        const QString bruto = q.value(QStringLiteral("CODIGO")).toString();
        const QString codigo = Campo(q, "CODIGO");
        const QString classe = Campo(q, "CLASSE_SAFT");
        // A missing class stops the export here, where the message can name the article.
        if (classe.isEmpty()) throw Parar{ProdutoSemClasse(codigo)};
        // The cut at 30 must be the one linhas applies to REF_ARTIGO, or a long code on an invoice
        // line would point to no product.
        const QString chave = Texto(bruto, 30);
        registar(chavesProdutos, chave, bruto, &ArtigosComMesmoCodigo);
        xml.writeStartElement(QStringLiteral("Product"));
        elemento("ProductType", classe);
        elemento("ProductCode", chave);
        opcional("ProductGroup", Texto(q.value(QStringLiteral("TEXTO_COMPLETO")), 50));
        const QString nome = Texto(q.value(QStringLiteral("NOME")), 60);
        elemento("ProductDescription", nome.isEmpty() ? QStringLiteral("vazio") : nome);
        // Takes the first barcode, then the second, then the article's own code, so the element
        // has a text when the article has no barcode.
        QString barras = Campo(q, "CODIGO_BARRAS1");
        if (barras.isEmpty()) barras = Campo(q, "CODIGO_BARRAS2");
        elemento("ProductNumberCode", Texto(barras.isEmpty() ? codigo : barras, 50));
        xml.writeEndElement();
        despejar();
    }
}

void TSAFT::Impl::impostos(db::Transaction& tr) {
    xml.writeStartElement(QStringLiteral("TaxTable"));
    db::Query q(tr, OutputSql("Saft.Ivas"));
    q.execute();
    while (q.next()) {
        const QString designacao = Campo(q, "DESIGNACAO");
        const QVariant id = q.value(QStringLiteral("ID"));
        const QString regiao = Campo(q, "REGIAO");
        if (regiao.isEmpty()) throw Parar{IvaSemRegiao(designacao, id)};
        const QVariant tipo = q.value(QStringLiteral("TIPO"));
        // Null becomes -1 and fails the range test along with other unknown types. Without that a
        // null would turn into 0 and pass as "RED".
        const int t = tipo.isNull() ? -1 : tipo.toInt();
        if (t < 0 || t > 4) throw Parar{IvaSemTipo(designacao, id)};
        xml.writeStartElement(QStringLiteral("TaxTableEntry"));
        elemento("TaxType", QStringLiteral("IVA"));
        elemento("TaxCountryRegion", regiao);
        elemento("TaxCode", QLatin1String(kCodigosIva[t]));
        elemento("Description", Texto(designacao, 255));
        elemento("TaxPercentage", Numero(q.value(QStringLiteral("TAXA")).toDouble()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    despejar();
}

// Writes the count, the control totals and the invoices. The totals must come first but are known
// last, so the invoices go to a spool that is copied in after them. Nothing is written for an
// empty period.
void TSAFT::Impl::facturas(db::Transaction& tr, const QDate& de, const QDate& ate) {
    db::Query conta(tr, OutputSql("Saft.NumeroDocumentos"));
    conta.setParam(QStringLiteral("DE"), de);
    conta.setParam(QStringLiteral("ATE"), ate);
    conta.execute();
    const int numero = conta.next() ? conta.value(0).toInt() : 0;
    conta.close();
    // A period without invoices has no section: the schema wants at least one.
    if (numero == 0) return;
    xml.writeStartElement(QStringLiteral("SourceDocuments"));
    xml.writeStartElement(QStringLiteral("SalesInvoices"));
    elemento("NumberOfEntries", QString::number(numero));
    // Must run before the switch to the spool: the section's opening tags and the count still in
    // the buffer belong to the main file.
    despejar();
    // The control totals come before the invoices but are the sums of their lines as
    // written: the invoices go to a spool beside the file and follow the totals.
    QTemporaryFile spool(pasta + QStringLiteral("/.saft-XXXXXX"));
    if (!spool.open()) throw Parar{spool.errorString()};
    // despejar writes to whatever `ficheiro` points at, so swapping the pointer redirects the
    // invoices without changing linhas or portes. If an exception leaves this method the pointer
    // is stale, and CreateFile sets it to null.
    QIODevice* principal = ficheiro;
    ficheiro = &spool;
    qint64 debito = 0, credito = 0;
    int escritas = 0;
    // The lines of every invoice through one prepared statement.
    db::Query linhasDoc(tr, OutputSql("Saft.Linhas"));
    db::Query q(tr, OutputSql("Saft.Documentos"));
    q.setParam(QStringLiteral("DE"), de);
    q.setParam(QStringLiteral("ATE"), ate);
    q.execute();
    while (q.next()) {
        const QString tipo = Campo(q, "TIPO_DOC");
        const QString classe = Campo(q, "CLASSE_SAFT");
        if (classe.isEmpty()) throw Parar{TipoDocSemClasse(tipo)};
        // SINAL 1 puts the document's amounts in the credit elements and in TotalCredit, other
        // values in the debit ones.
        const bool aCredito = q.value(QStringLiteral("SINAL")).toInt() == 1;
        const bool normal = q.value(QStringLiteral("ESTADO")).toInt() == 1;
        const QString serie = Campo(q, "SERIE");
        const int num = q.value(QStringLiteral("NUMERO")).toInt();
        const QString documento = NumeroDocumentoSaft(tipo, serie, num);
        xml.writeStartElement(QStringLiteral("Invoice"));
        elemento("InvoiceNo", documento);
        elemento("InvoiceStatus", normal ? QStringLiteral("N") : QStringLiteral("A"));
        const QString hash = Campo(q, "HASH_TEXT");
        elemento("Hash", hash.isEmpty() ? QStringLiteral("0") : hash);
        // HashControl goes with a real hash only. An unsigned document has Hash "0" and no control
        // element.
        if (!hash.isEmpty()) elemento("HashControl", Campo(q, "HASH_VERSION"));
        const QDate data = q.value(QStringLiteral("DATA")).toDate();
        const int mes = q.value(QStringLiteral("MES")).toInt();
        // The stored month wins when it lies within 1 to 12. With MES null or 0, a document dated
        // in June gets period 6.
        elemento("Period", QString::number(mes >= 1 && mes <= 12 ? mes : data.month()));
        elemento("InvoiceDate", DateToISOStr(data));
        elemento("InvoiceType", classe);
        elemento("SelfBillingIndicator", QStringLiteral("0"));
        const QDateTime fecho = q.value(QStringLiteral("DATA_FECHO")).toDateTime();
        // A document without a closing time gets midnight at the start of its own date.
        elemento(
            "SystemEntryDate",
            (fecho.isValid() ? fecho : data.startOfDay()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
        // The customer the master files wrote: its record's key, else the document's own.
        QString cliente = Campo(q, "ENTIDADE_PK");
        if (cliente.isEmpty()) cliente = Campo(q, "CLIENTE_PK");
        if (cliente.isEmpty())
            cliente = ClienteOcasional(tipo, serie, num, q.value(QStringLiteral("ANO")).toInt());
        // Cut to 30 like the CustomerID in the master files, so that the two are equal.
        elemento("CustomerID", Texto(cliente, 30));
        // Has to come before DocumentTotals: through portes it also sets portesLiquido, which
        // NetTotal adds below.
        const qint64 soma = linhas(tr, q, linhasDoc, aCredito, documento);
        // A voided document is in the file but not in its totals.
        if (normal) (aCredito ? credito : debito) += soma;
        // Voided documents count here too, since NumberOfEntries is compared with every invoice
        // written and not only with those in the totals.
        ++escritas;
        xml.writeStartElement(QStringLiteral("DocumentTotals"));
        elemento("TaxPayable", Valor(Num(q, "T_IVA_BASE")));
        // The document's liquid total leaves its carriage out; the file's has it as a line.
        elemento("NetTotal", Valor(Num(q, "T_LIQUIDO_BASE") + portesLiquido));
        elemento("GrossTotal", Valor(Num(q, "TOTAL_BASE")));
        const QString moeda = Campo(q, "MOEDA_ID");
        // Written for foreign currencies only: the other totals are in the base currency, and
        // TOTAL is the amount in the document's own.
        if (!moeda.isEmpty() && moeda != QLatin1String("EUR")) {
            xml.writeStartElement(QStringLiteral("Currency"));
            elemento("CurrencyCode", moeda);
            elemento(aCredito ? "CurrencyCreditAmount" : "CurrencyDebitAmount", Valor(Num(q, "TOTAL")));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
        despejar();
    }
    q.close();
    // The snapshot the count was read in is the one the invoices were: they agree.
    if (escritas != numero) throw Parar{QStringLiteral("O número de documentos mudou durante a exportação.")};
    // The buffer is empty at this point because each invoice ended with despejar, so no invoice
    // text can slip into the main file ahead of the totals.
    ficheiro = principal;
    // What the writer would have put there, with its indentation: it stands between the
    // count it wrote and the invoices.
    const QByteArray indent(6, ' ');
    const QByteArray totais = "\n" + indent + "<TotalDebit>" + DeCentimos(debito).toLatin1() +
                              "</TotalDebit>\n" + indent + "<TotalCredit>" + DeCentimos(credito).toLatin1() +
                              "</TotalCredit>";
    if (ficheiro->write(totais) != totais.size()) throw Parar{ficheiro->errorString()};
    // The spool was left at its end by writing, so it has to be rewound or the copy would find
    // nothing.
    if (!spool.seek(0)) throw Parar{spool.errorString()};
    QByteArray bloco;
    // Copied in blocks of 1,048,576 bytes, so memory use does not grow with the number of
    // invoices. An empty block ends the loop.
    while (!(bloco = spool.read(1 << 20)).isEmpty())
        if (ficheiro->write(bloco) != bloco.size()) throw Parar{ficheiro->errorString()};
    // These closing tags stay in the buffer until CreateFile's last despejar, after the copied
    // invoices.
    xml.writeEndElement();
    xml.writeEndElement();
}

// `q` is the prepared statement facturas shares among its documents: the four parameters that
// identify the document are set, the lines are read, and it is closed again for the next one.
qint64 TSAFT::Impl::linhas(db::Transaction& tr, db::Query& doc, db::Query& q, bool credito,
                           const QString& documento) {
    q.setParam(QStringLiteral("N"), doc.value(QStringLiteral("NUMERO")));
    q.setParam(QStringLiteral("T"), doc.value(QStringLiteral("TIPO_DOC")));
    q.setParam(QStringLiteral("A"), doc.value(QStringLiteral("ANO")));
    q.setParam(QStringLiteral("S"), doc.value(QStringLiteral("SERIE")));
    q.execute();
    qint64 soma = 0;
    // Numbered as written, from 1: the stored numbers may start later or skip.
    int numero = 0;
    while (q.next()) {
        const double qtd = Num(q, "QTD_TOTAL");
        // A line with no code, quantity or price is skipped before numbering, so it leaves no gap
        // in LineNumber.
        if (Campo(q, "CODIGO").isEmpty() && qtd == 0 && Num(q, "PRECO") == 0) continue;
        // The stored number is used in the error message only, because that is the one the
        // document holds. The file uses the running count.
        const QString linhaGuardada = QString::number(q.value(QStringLiteral("LINHA")).toInt());
        // A line without a rate the file can name would make a file the tax authority refuses.
        const QVariant tipoIva = q.value(QStringLiteral("IVA_TIPO"));
        const QString regiao = Campo(q, "IVA_REGIAO");
        if (tipoIva.isNull() || tipoIva.toInt() < 0 || tipoIva.toInt() > 4 || regiao.isEmpty())
            throw Parar{QStringLiteral("A linha %1 do documento %2 não tem uma taxa de IVA válida!")
                            .arg(linhaGuardada, documento)};
        xml.writeStartElement(QStringLiteral("Line"));
        elemento("LineNumber", QString::number(++numero));
        const QString refTipo = Campo(q, "REF_DOC_TIPO_DOC");
        const QVariant refCategoria = q.value(QStringLiteral("REF_TIPO_DOC"));
        const int categoria = refCategoria.isNull() ? -1 : refCategoria.toInt();
        // Other categories, and lines without a source document, get no OrderReferences. Category
        // 4 has its date read by a different query from 0, 3 and 5.
        if (!refTipo.isEmpty() && (categoria == 0 || categoria == 3 || categoria == 4 || categoria == 5)) {
            const QString origem = NumeroDocumentoSaft(refTipo, Campo(q, "REF_DOC_SERIE"),
                                                       q.value(QStringLiteral("REF_DOC_NUMERO")).toInt());
            // Only the latest source is remembered, so lines from documents A, A, B and A make
            // three reads. The memory carries over from one invoice to the next.
            if (origem != referencia) {
                referencia = origem;
                // Emptied before the query, so a source that is not found does not take over the
                // date of the one before.
                dataReferencia = QVariant();
                ++leiturasReferencia;
                db::Query d(tr, OutputSql(categoria == 4 ? "Saft.DataEncomenda" : "Saft.DataDocumento"));
                d.setParam(QStringLiteral("T"), q.value(QStringLiteral("REF_DOC_TIPO_DOC")));
                d.setParam(QStringLiteral("N"), q.value(QStringLiteral("REF_DOC_NUMERO")));
                d.setParam(QStringLiteral("S"), q.value(QStringLiteral("REF_DOC_SERIE")));
                d.setParam(QStringLiteral("A"), q.value(QStringLiteral("REF_DOC_ANO")));
                d.execute();
                if (d.next()) dataReferencia = d.value(0).toDate();
            }
            xml.writeStartElement(QStringLiteral("OrderReferences"));
            elemento("OriginatingON", origem);
            if (!dataReferencia.isNull()) elemento("OrderDate", DateToISOStr(dataReferencia.toDate()));
            xml.writeEndElement();
        }
        const QString nomeArtigo = Texto(q.value(QStringLiteral("NOME_ARTIGO")), 60);
        // An empty article name marks a line without a known article. Code and description then
        // both fall back to the generic product, which produtos has written.
        const bool artigo = !nomeArtigo.isEmpty();
        elemento("ProductCode", artigo ? Texto(q.value(QStringLiteral("REF_ARTIGO")), 30) : kGenerico);
        elemento("ProductDescription", artigo ? nomeArtigo : kGenerico);
        elemento("Quantity", Numero(qtd));
        const QString unidade = Texto(q.value(QStringLiteral("NOME_UNIDADE")), 20);
        elemento("UnitOfMeasure", unidade.isEmpty() ? QStringLiteral("UNIDADE") : unidade);
        const double incidencia = Num(q, "INCIDENCIA_BASE");
        // The sum of both discounts goes into UnitPrice and again into SettlementAmount, so price
        // times quantity less settlement comes to the line's amount.
        const double desconto = Num(q, "VALOR_DESCO_BASE") + Num(q, "VALOR_DESCO_FINAL_BASE");
        elemento("UnitPrice", PrecoUnitario(qtd, incidencia, desconto));
        const QDate entrega = q.value(QStringLiteral("DATA_ENTREGA")).toDate();
        elemento("TaxPointDate",
                 DateToISOStr(entrega.isValid() ? entrega : doc.value(QStringLiteral("DATA")).toDate()));
        const QString descricao = Texto(q.value(QStringLiteral("DESCRICAO")), 60);
        elemento("Description", descricao.isEmpty() ? (artigo ? nomeArtigo : kGenerico) : descricao);
        elemento(credito ? "CreditAmount" : "DebitAmount", Valor(incidencia));
        // Adds the rounded figure, the same one just written. Two lines of 10.004 appear as 10.00
        // each and add up to 20.00, whereas the raw sum of 20.008 would read 20.01.
        soma += Centimos(incidencia);
        xml.writeStartElement(QStringLiteral("Tax"));
        elemento("TaxType", QStringLiteral("IVA"));
        elemento("TaxCountryRegion", regiao.left(5));
        elemento("TaxCode", QLatin1String(kCodigosIva[tipoIva.toInt()]));
        const double taxa = Num(q, "IVA_TAXA");
        elemento("TaxPercentage", Numero(taxa));
        xml.writeEndElement();
        // A reason belongs to a zero rate only, and it is left out when the rate has no text for
        // it.
        if (taxa == 0) opcional("TaxExemptionReason", Texto(q.value(QStringLiteral("IVA_OBS")), 60));
        elemento("SettlementAmount", Valor(desconto));
        xml.writeEndElement();
    }
    q.close();
    // The carriage comes after the last line because it takes the next number, and its cents are
    // part of what the control totals add.
    return soma + portes(tr, doc, credito, documento, numero);
}

qint64 TSAFT::Impl::portes(db::Transaction& tr, db::Query& doc, bool credito, const QString& documento,
                           int numero) {
    // Cleared before the early return. Otherwise a document without carriage would add the
    // previous one's to its NetTotal.
    portesLiquido = 0;
    const QVariant base = doc.value(QStringLiteral("PORTES_BASE"));
    // PORTES is used only when PORTES_BASE is null. A stored zero counts as zero and gives no
    // line.
    const double valor = base.isNull() ? Num(doc, "PORTES") : base.toDouble();
    if (valor == 0) return 0;
    // The carriage's rate, as the document's totals took it: its VAT is in TaxPayable.
    QVariant tipoIva;
    QString regiao, obs;
    double taxa = 0;
    bool incluido = false;
    if (!doc.value(QStringLiteral("IVA_PORTES_ID")).isNull()) {
        db::Query iva(tr, OutputSql("Saft.IvaPortes"));
        iva.setParam(QStringLiteral("ID"), doc.value(QStringLiteral("IVA_PORTES_ID")));
        iva.execute();
        if (iva.next()) {
            tipoIva = iva.value(QStringLiteral("TIPO"));
            regiao = Campo(iva, "REGIAO");
            obs = Texto(iva.value(QStringLiteral("OBS")), 60);
            taxa = Num(iva, "TAXA");
            incluido = iva.value(QStringLiteral("INCLUIDO")).toInt() == 1;
        }
    }
    // A carriage amount with no rate assigned, or whose rate was not found, leaves tipoIva null
    // and stops here, before the code table is indexed.
    if (tipoIva.isNull() || tipoIva.toInt() < 0 || tipoIva.toInt() > 4 || regiao.isEmpty())
        throw Parar{
            QStringLiteral("Os portes do documento %1 não têm uma taxa de IVA válida!").arg(documento)};
    TDocTotais t;
    CalcPortes(t, valor, TDocIvaTaxa{taxa, incluido});
    portesLiquido = t.TPortesLiquido;
    xml.writeStartElement(QStringLiteral("Line"));
    elemento("LineNumber", QString::number(numero + 1));
    elemento("ProductCode", kPortes);
    elemento("ProductDescription", QStringLiteral("Portes"));
    elemento("Quantity", QStringLiteral("1"));
    elemento("UnitOfMeasure", QStringLiteral("UNIDADE"));
    // With quantity 1 and no settlement the price equals the line's amount, so PrecoUnitario is
    // not needed.
    elemento("UnitPrice", Valor(portesLiquido));
    elemento("TaxPointDate", DateToISOStr(doc.value(QStringLiteral("DATA")).toDate()));
    elemento("Description", QStringLiteral("Portes"));
    elemento(credito ? "CreditAmount" : "DebitAmount", Valor(portesLiquido));
    xml.writeStartElement(QStringLiteral("Tax"));
    elemento("TaxType", QStringLiteral("IVA"));
    elemento("TaxCountryRegion", regiao.left(5));
    elemento("TaxCode", QLatin1String(kCodigosIva[tipoIva.toInt()]));
    elemento("TaxPercentage", Numero(taxa));
    xml.writeEndElement();
    if (taxa == 0) opcional("TaxExemptionReason", obs);
    elemento("SettlementAmount", Valor(0));
    xml.writeEndElement();
    // The same rounded cents the line shows, which linhas adds to the document's sum.
    return Centimos(portesLiquido);
}

// Refers to the latest CreateFile call, including one that failed.
int TSAFT::LeiturasDeReferencias() const {
    return m_leituras;
}

// Answers an empty text on success, otherwise the message, which has by then also been reported.
// On failure the target keeps its earlier content, because it is touched only by the final rename.
QString TSAFT::CreateFile(const QString& fileName, const QDate& from, const QDate& to) {
    const QFileInfo destino(fileName);
    QDir().mkpath(destino.absolutePath());
    // Written beside the file and put in its place only once whole and valid.
    QTemporaryFile ficheiro(destino.absolutePath() + QStringLiteral("/.saft-XXXXXX.xml"));
    // Points at a local object, so it is set to null after the try block, before that object goes
    // away.
    d->ficheiro = &ficheiro;
    d->pasta = destino.absolutePath();
    d->buffer.clear();
    QString problema;
    try {
        if (!ficheiro.open()) throw Parar{ficheiro.errorString()};
        // Written by hand because the XML writer works on a Unicode string and knows nothing of
        // the code page that despejar converts to.
        ficheiro.write("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n");
        // The letters of this comment all exist in the code page. Inside an XML comment a numeric
        // reference would stay as literal text.
        ficheiro.write(Cp1252Xml(QStringLiteral("<!--Brontavic - Software de Gestão-->")));
        QXmlStreamWriter& x = d->xml;
        x.writeStartElement(QStringLiteral("AuditFile"));
        x.writeAttribute(QStringLiteral("xmlns"),
                         QStringLiteral("urn:OECD:StandardAuditFile-Tax:PT_1.01_01"));
        x.writeAttribute(QStringLiteral("xmlns:xsi"),
                         QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        x.writeAttribute(QStringLiteral("xsi:schemaLocation"),
                         QStringLiteral("urn:OECD:StandardAuditFile-Tax:PT_1.01_01 SAFTPT_1_01.xsd"));
        x.writeAttribute(QStringLiteral("xmlns:doc"),
                         QStringLiteral("urn:schemas-basda-org:schema-extensions:documentation"));
        // Comes ahead of the snapshot because it opens and commits its own transaction on the same
        // database.
        d->cabecalho(from, to);
        // The master files and the invoices read in one snapshot: they agree with each other.
        db::Transaction tr(d->dm.WorkDatabase(), {db::Isolation::Snapshot, true, -1});
        x.writeStartElement(QStringLiteral("MasterFiles"));
        d->clientes(tr, from, to);
        d->produtos(tr);
        d->impostos(tr);
        x.writeEndElement();
        d->facturas(tr, from, to);
        tr.commit();
        x.writeEndElement();
        d->buffer.append(QLatin1Char('\n'));
        // Sends the last closing tags. Without it the file would lack the ends of AuditFile and of
        // the sales section.
        d->despejar();
        // Brings out write errors still held in the file's own buffer, before the file is
        // validated and renamed.
        if (!ficheiro.flush()) throw Parar{ficheiro.errorString()};
        ficheiro.close();
        // The hook gets the temporary file's name after closing, so whatever it does to the
        // content is still seen by the validation.
        if (antesDeValidar()) antesDeValidar()(ficheiro.fileName());
        // Never "written" for a file the tax authority would refuse.
        const TSaftValidacao v = ValidarSaft(ficheiro.fileName());
        if (!v.valido) throw Parar{FicheiroInvalido(v.linha, v.erro)};
        // QTemporaryFile creates its file readable by the owner alone, and the rename would carry
        // that over to the finished file.
        ficheiro.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::ReadOther);
        // rename(2) replaces an older file at the path in one step.
        if (std::rename(QFile::encodeName(ficheiro.fileName()).constData(),
                        QFile::encodeName(destino.absoluteFilePath()).constData()) != 0)
            throw Parar{QStringLiteral("O ficheiro %1 não pôde ser gravado.").arg(fileName)};
        // Turned off only once the rename has worked. When the export stops earlier, the temporary
        // file is deleted as the object goes out of scope.
        ficheiro.setAutoRemove(false);
    } catch (const Parar& p) {
        problema = p.mensagem;
    } catch (const std::exception& e) {
        problema = QString::fromUtf8(e.what());
    }
    d->ficheiro = nullptr;
    d->buffer.clear();
    // A writer left halfway cannot be reused: the next file starts a new one.
    if (!problema.isEmpty()) ReportError(problema);
    m_leituras = d->leiturasReferencia;
    TMyDM& dm = d->dm;
    // The fresh object also has empty key tables. With the old ones a second export would find its
    // first customer already registered and stop.
    d = std::make_unique<Impl>(dm);
    return problema;
}

} // namespace kv
