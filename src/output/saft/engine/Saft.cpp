#include "output/saft/engine/Saft.h"

#include "core/common/engine/Dates.h"
#include "core/common/engine/Environment.h"
#include "core/common/engine/Maker.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "core/session/engine/ProgramSettings.h"
#include "documents/engine/DocClass_Hash.h"
#include "output/OutputSql.h"
#include "platform/data/Cp1252.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace kv {

namespace {

const QString kDesconhecido = QStringLiteral("Desconhecido");
const QString kConsumidorFinal = QStringLiteral("999999990");

// What stops the file: the message the user reads.
struct Parar {
    QString mensagem;
};

QString Campo(db::Query& q, const char* nome) {
    return q.value(QLatin1String(nome)).toString().trimmed();
}

double Num(db::Query& q, const char* nome) {
    return q.value(QLatin1String(nome)).toDouble();
}

const char* const kCodigosIva[] = {"RED", "INT", "NOR", "ISE", "OUT"};

} // namespace

struct TSAFT::Impl {
    TMyDM& dm;
    QSaveFile* ficheiro = nullptr;
    QString buffer;
    QXmlStreamWriter xml{&buffer};

    explicit Impl(TMyDM& m) : dm(m) {
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(2);
    }

    // What was written so far goes to the file: the writer keeps no more than a record.
    void despejar() {
        if (buffer.isEmpty()) return;
        const QByteArray bytes = Cp1252Xml(buffer);
        buffer.clear();
        if (ficheiro->write(bytes) != bytes.size()) throw Parar{ficheiro->errorString()};
    }
    void elemento(const char* nome, const QString& valor) {
        xml.writeTextElement(QLatin1String(nome), valor);
    }
    // Optional elements are left out when empty: the schema refuses empty texts.
    void opcional(const char* nome, const QString& valor) {
        if (!valor.isEmpty()) elemento(nome, valor);
    }

    void cabecalho(const QDate& de, const QDate& ate);
    void clientes(db::Transaction& tr, const QDate& de, const QDate& ate);
    void produtos(db::Transaction& tr);
    void impostos(db::Transaction& tr);
    void facturas(db::Transaction& tr, const QDate& de, const QDate& ate);
    void linhas(db::Transaction& tr, db::Query& doc, db::Query& q, bool credito);
    // The order date of a line's source document, read once for a run of lines of it.
    QString referencia;
    QVariant dataReferencia;
    int leiturasReferencia = 0;
};

TSAFT::TSAFT(TMyDM& dm) : d(std::make_unique<Impl>(dm)) {}

TSAFT::~TSAFT() = default;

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

QString TSAFT::EmpresaSemCampo(const QString& campo) {
    return QStringLiteral("Os dados da empresa nas DEFINIÇÕES GERAIS não estão totalmente preenchidos: falta "
                          "o campo \"%1\"!")
        .arg(campo);
}

QString TSAFT::TipoDocSemClasse(const QString& tipo) {
    return QStringLiteral("O tipo de documento (%1) não tem o campo CLASSE SAF-T preenchido!").arg(tipo);
}

QString TSAFT::Texto(const QVariant& value, int max) {
    QString t = value.toString();
    // Characters XML 1.0 cannot hold at all.
    t.removeIf([](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
               c != QLatin1Char('\r');
    });
    t = t.trimmed();
    return max > 0 ? t.left(max) : t;
}

QString TSAFT::Valor(double value) {
    return QString::number(RoundToDecimals(2, value), 'f', 2);
}

QString TSAFT::Numero(double value) {
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

QByteArray TSAFT::Cp1252Xml(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const int b = Cp1252Byte(c);
        if (b >= 0)
            out.append(char(b));
        else
            out.append("&#" + QByteArray::number(quint32(c)) + ';');
    }
    return out;
}

QString TSAFT::CompanyID(const QString& conservatoria, const QString& registo, const QString& nif) {
    QString id = (conservatoria.trimmed() + QLatin1Char(' ') + registo.trimmed()).left(50);
    if (id == QLatin1String(" ")) id = nif.trimmed();
    // The schema's pattern has letters without accents.
    QString sem;
    for (const QChar c : id.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) sem.append(c);
    static const QRegularExpression valido(QStringLiteral("^(([0-9])+|([a-zA-Z0-9\\-/_ ]+ [0-9]+))$"));
    return valido.match(sem).hasMatch() ? sem : QString();
}

void TSAFT::Impl::cabecalho(const QDate& de, const QDate& ate) {
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, OutputSql("Saft.Empresa"));
    q.setParam(QStringLiteral("FILIAL"), dm.Filial());
    q.execute();
    if (!q.next()) throw Parar{kEmpresaIncompleta};
    const QString nome = Texto(q.value(QStringLiteral("EMPRESA_NOME")), 60);
    const QString nifBruto = Campo(q, "EMPRESA_NIF");
    if (nome.isEmpty()) throw Parar{EmpresaSemCampo(QStringLiteral("Nome"))};
    if (nifBruto.isEmpty()) throw Parar{EmpresaSemCampo(QStringLiteral("Contribuinte"))};
    QString nif;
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
    elemento("FiscalYear", QString::number(de.year()));
    elemento("StartDate", DateToISOStr(de));
    elemento("EndDate", DateToISOStr(ate));
    elemento("CurrencyCode", QStringLiteral("EUR"));
    elemento("DateCreated", DateToISOStr(QDate::currentDate()));
    elemento("TaxEntity", QStringLiteral("Global"));
    elemento("ProductCompanyTaxID", QStringLiteral("PT") + kMakerTaxID);
    const QString certificado = SoftwareCertificateSetting(dm).trimmed();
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

void TSAFT::Impl::clientes(db::Transaction& tr, const QDate& de, const QDate& ate) {
    auto ou = [](const QString& v, const QString& senao) { return v.isEmpty() ? senao : v; };
    {
        db::Query q(tr, OutputSql("Saft.Clientes"));
        q.execute();
        while (q.next()) {
            xml.writeStartElement(QStringLiteral("Customer"));
            elemento("CustomerID", Texto(q.value(QStringLiteral("PK")), 30));
            elemento("AccountID", kDesconhecido);
            elemento("CustomerTaxID", ou(Texto(q.value(QStringLiteral("NIF")), 20), kConsumidorFinal));
            elemento("CompanyName", ou(Texto(q.value(QStringLiteral("NOME")), 60), kDesconhecido));
            xml.writeStartElement(QStringLiteral("BillingAddress"));
            elemento("AddressDetail", ou(Texto(q.value(QStringLiteral("MORADA")), 60), kDesconhecido));
            elemento("City", ou(Texto(q.value(QStringLiteral("LOCALIDADE")), 50), kDesconhecido));
            elemento("PostalCode", ou(Texto(q.value(QStringLiteral("CODPOSTAL")), 20), kDesconhecido));
            elemento("Region", ou(Texto(q.value(QStringLiteral("DISTRITO")), 50), kDesconhecido));
            elemento("Country", ou(Texto(q.value(QStringLiteral("PAIS"))).toUpper(), QStringLiteral("PT")));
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
    // Documents made out to a name typed on them: each is a customer of its own.
    db::Query q(tr, OutputSql("Saft.ClientesOcasionais"));
    q.setParam(QStringLiteral("DE"), de);
    q.setParam(QStringLiteral("ATE"), ate);
    q.execute();
    while (q.next()) {
        xml.writeStartElement(QStringLiteral("Customer"));
        elemento("CustomerID", Texto(q.value(QStringLiteral("BARCODE")), 30));
        elemento("AccountID", kDesconhecido);
        elemento("CustomerTaxID", ou(Texto(q.value(QStringLiteral("ENTIDADE_NIF")), 20), kConsumidorFinal));
        elemento("CompanyName", Texto(q.value(QStringLiteral("ENTIDADE_NOME")), 60));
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
    // Lines without a known article name this one.
    xml.writeStartElement(QStringLiteral("Product"));
    elemento("ProductType", QStringLiteral("P"));
    elemento("ProductCode", QStringLiteral("*GENERICO*"));
    elemento("ProductDescription", QStringLiteral("*GENERICO*"));
    elemento("ProductNumberCode", QStringLiteral("*GENERICO*"));
    xml.writeEndElement();
    db::Query q(tr, OutputSql("Saft.Produtos"));
    q.execute();
    while (q.next()) {
        const QString codigo = Campo(q, "CODIGO");
        const QString classe = Campo(q, "CLASSE_SAFT");
        if (classe.isEmpty()) throw Parar{ProdutoSemClasse(codigo)};
        xml.writeStartElement(QStringLiteral("Product"));
        elemento("ProductType", classe);
        elemento("ProductCode", Texto(codigo, 30));
        opcional("ProductGroup", Texto(q.value(QStringLiteral("TEXTO_COMPLETO")), 50));
        const QString nome = Texto(q.value(QStringLiteral("NOME")), 60);
        elemento("ProductDescription", nome.isEmpty() ? QStringLiteral("vazio") : nome);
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

void TSAFT::Impl::facturas(db::Transaction& tr, const QDate& de, const QDate& ate) {
    auto umValor = [&tr, &de, &ate](const char* sql, int sinal) {
        db::Query q(tr, OutputSql(sql));
        q.setParam(QStringLiteral("DE"), de);
        q.setParam(QStringLiteral("ATE"), ate);
        if (sinal != 0) q.setParam(QStringLiteral("SINAL"), sinal);
        q.execute();
        return q.next() ? q.value(0).toDouble() : 0.0;
    };
    const int numero = int(umValor("Saft.NumeroDocumentos", 0));
    // A period without invoices has no section: the schema wants at least one.
    if (numero == 0) return;
    xml.writeStartElement(QStringLiteral("SourceDocuments"));
    xml.writeStartElement(QStringLiteral("SalesInvoices"));
    elemento("NumberOfEntries", QString::number(numero));
    elemento("TotalDebit", Valor(umValor("Saft.TotalPorSinal", -1)));
    elemento("TotalCredit", Valor(umValor("Saft.TotalPorSinal", 1)));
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
        const bool credito = q.value(QStringLiteral("SINAL")).toInt() == 1;
        xml.writeStartElement(QStringLiteral("Invoice"));
        elemento("InvoiceNo",
                 NumeroDocumentoSaft(tipo, Campo(q, "SERIE"), q.value(QStringLiteral("NUMERO")).toInt()));
        elemento("InvoiceStatus",
                 q.value(QStringLiteral("ESTADO")).toInt() == 1 ? QStringLiteral("N") : QStringLiteral("A"));
        const QString hash = Campo(q, "HASH_TEXT");
        elemento("Hash", hash.isEmpty() ? QStringLiteral("0") : hash);
        if (!hash.isEmpty()) elemento("HashControl", Campo(q, "HASH_VERSION"));
        const QDate data = q.value(QStringLiteral("DATA")).toDate();
        const int mes = q.value(QStringLiteral("MES")).toInt();
        elemento("Period", QString::number(mes >= 1 && mes <= 12 ? mes : data.month()));
        elemento("InvoiceDate", DateToISOStr(data));
        elemento("InvoiceType", classe);
        elemento("SelfBillingIndicator", QStringLiteral("0"));
        const QDateTime fecho = q.value(QStringLiteral("DATA_FECHO")).toDateTime();
        elemento(
            "SystemEntryDate",
            (fecho.isValid() ? fecho : data.startOfDay()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
        // The customer the master files wrote: its record's key, else the document's own.
        QString cliente = Campo(q, "ENTIDADE_PK");
        if (cliente.isEmpty()) cliente = Campo(q, "CLIENTE_PK");
        if (cliente.isEmpty()) cliente = Campo(q, "BARCODE");
        elemento("CustomerID", Texto(cliente, 30));
        linhas(tr, q, linhasDoc, credito);
        xml.writeStartElement(QStringLiteral("DocumentTotals"));
        elemento("TaxPayable", Valor(Num(q, "T_IVA_BASE")));
        elemento("NetTotal", Valor(Num(q, "T_LIQUIDO_BASE")));
        elemento("GrossTotal", Valor(Num(q, "TOTAL_BASE")));
        const QString moeda = Campo(q, "MOEDA_ID");
        if (!moeda.isEmpty() && moeda != QLatin1String("EUR")) {
            xml.writeStartElement(QStringLiteral("Currency"));
            elemento("CurrencyCode", moeda);
            elemento(credito ? "CurrencyCreditAmount" : "CurrencyDebitAmount", Valor(Num(q, "TOTAL")));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
        despejar();
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

void TSAFT::Impl::linhas(db::Transaction& tr, db::Query& doc, db::Query& q, bool credito) {
    q.setParam(QStringLiteral("N"), doc.value(QStringLiteral("NUMERO")));
    q.setParam(QStringLiteral("T"), doc.value(QStringLiteral("TIPO_DOC")));
    q.setParam(QStringLiteral("A"), doc.value(QStringLiteral("ANO")));
    q.setParam(QStringLiteral("S"), doc.value(QStringLiteral("SERIE")));
    q.execute();
    const QString documento = NumeroDocumentoSaft(Campo(doc, "TIPO_DOC"), Campo(doc, "SERIE"),
                                                  doc.value(QStringLiteral("NUMERO")).toInt());
    while (q.next()) {
        const double qtd = Num(q, "QTD_TOTAL");
        if (Campo(q, "CODIGO").isEmpty() && qtd == 0 && Num(q, "PRECO") == 0) continue;
        const QString linha = QString::number(q.value(QStringLiteral("LINHA")).toInt());
        // A line without a rate the file can name would make a file the tax authority refuses.
        const QVariant tipoIva = q.value(QStringLiteral("IVA_TIPO"));
        const QString regiao = Campo(q, "IVA_REGIAO");
        if (tipoIva.isNull() || tipoIva.toInt() < 0 || tipoIva.toInt() > 4 || regiao.isEmpty())
            throw Parar{QStringLiteral("A linha %1 do documento %2 não tem uma taxa de IVA válida!")
                            .arg(linha, documento)};
        xml.writeStartElement(QStringLiteral("Line"));
        elemento("LineNumber", linha);
        const QString refTipo = Campo(q, "REF_DOC_TIPO_DOC");
        const QVariant refCategoria = q.value(QStringLiteral("REF_TIPO_DOC"));
        const int categoria = refCategoria.isNull() ? -1 : refCategoria.toInt();
        if (!refTipo.isEmpty() && (categoria == 0 || categoria == 3 || categoria == 4 || categoria == 5)) {
            const QString origem = NumeroDocumentoSaft(refTipo, Campo(q, "REF_DOC_SERIE"),
                                                       q.value(QStringLiteral("REF_DOC_NUMERO")).toInt());
            if (origem != referencia) {
                referencia = origem;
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
        const bool artigo = !nomeArtigo.isEmpty();
        elemento("ProductCode",
                 artigo ? Texto(q.value(QStringLiteral("REF_ARTIGO")), 30) : QStringLiteral("*GENERICO*"));
        elemento("ProductDescription", artigo ? nomeArtigo : QStringLiteral("*GENERICO*"));
        elemento("Quantity", Numero(qtd));
        const QString unidade = Texto(q.value(QStringLiteral("NOME_UNIDADE")), 20);
        elemento("UnitOfMeasure", unidade.isEmpty() ? QStringLiteral("UNIDADE") : unidade);
        const double incidencia = Num(q, "INCIDENCIA_BASE");
        elemento("UnitPrice", Valor(qtd == 0 ? 0 : incidencia / qtd));
        const QDate entrega = q.value(QStringLiteral("DATA_ENTREGA")).toDate();
        elemento("TaxPointDate",
                 DateToISOStr(entrega.isValid() ? entrega : doc.value(QStringLiteral("DATA")).toDate()));
        const QString descricao = Texto(q.value(QStringLiteral("DESCRICAO")), 60);
        elemento("Description",
                 descricao.isEmpty() ? (artigo ? nomeArtigo : QStringLiteral("*GENERICO*")) : descricao);
        elemento(credito ? "CreditAmount" : "DebitAmount", Valor(incidencia));
        xml.writeStartElement(QStringLiteral("Tax"));
        elemento("TaxType", QStringLiteral("IVA"));
        elemento("TaxCountryRegion", regiao.left(5));
        elemento("TaxCode", QLatin1String(kCodigosIva[tipoIva.toInt()]));
        const double taxa = Num(q, "IVA_TAXA");
        elemento("TaxPercentage", Numero(taxa));
        xml.writeEndElement();
        if (taxa == 0) opcional("TaxExemptionReason", Texto(q.value(QStringLiteral("IVA_OBS")), 60));
        elemento("SettlementAmount", Valor(Num(q, "VALOR_DESCO_BASE") + Num(q, "VALOR_DESCO_FINAL_BASE")));
        xml.writeEndElement();
    }
    q.close();
}

int TSAFT::LeiturasDeReferencias() const {
    return m_leituras;
}

QString TSAFT::CreateFile(const QString& fileName, const QDate& from, const QDate& to) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile ficheiro(fileName);
    d->ficheiro = &ficheiro;
    d->buffer.clear();
    QString problema;
    try {
        if (!ficheiro.open(QIODevice::WriteOnly)) throw Parar{ficheiro.errorString()};
        ficheiro.write("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n");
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
        d->despejar();
        if (!ficheiro.commit()) throw Parar{ficheiro.errorString()};
    } catch (const Parar& p) {
        problema = p.mensagem;
    } catch (const std::exception& e) {
        problema = QString::fromUtf8(e.what());
    }
    d->ficheiro = nullptr;
    d->buffer.clear();
    // A writer left halfway cannot be reused: the next file starts a new one.
    if (!problema.isEmpty()) {
        ficheiro.cancelWriting();
        ReportError(problema);
    }
    m_leituras = d->leiturasReferencia;
    TMyDM& dm = d->dm;
    d = std::make_unique<Impl>(dm);
    return problema;
}

} // namespace kv
