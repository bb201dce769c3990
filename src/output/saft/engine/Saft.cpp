#include "output/saft/engine/Saft.h"

#include "core/common/engine/Dates.h"
#include "core/common/engine/Environment.h"
#include "core/common/engine/Maker.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "core/session/engine/ProgramSettings.h"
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
    if (nome.isEmpty() || nifBruto.isEmpty()) throw Parar{kEmpresaIncompleta};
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
    static const char* const codigos[] = {"RED", "INT", "NOR", "ISE", "OUT"};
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
        elemento("TaxCode", QLatin1String(codigos[t]));
        elemento("Description", Texto(designacao, 255));
        elemento("TaxPercentage", Numero(q.value(QStringLiteral("TAXA")).toDouble()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    despejar();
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
        // The master files read in one snapshot: they agree with each other.
        db::Transaction tr(d->dm.WorkDatabase(), {db::Isolation::Snapshot, true, -1});
        x.writeStartElement(QStringLiteral("MasterFiles"));
        d->clientes(tr, from, to);
        d->produtos(tr);
        d->impostos(tr);
        x.writeEndElement();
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
    TMyDM& dm = d->dm;
    d = std::make_unique<Impl>(dm);
    return problema;
}

} // namespace kv
