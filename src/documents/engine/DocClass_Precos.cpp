// Line pricing, article data into a line, and the header defaults a document takes
// from its entity, works and currency.
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocFields.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>
#include <QTime>
#include <array>
#include <optional>

using namespace kv;
using namespace kv::docfields;

namespace {

// Moeda falls back to this code when the configuration names no currency, and SetMoeda accepts it
// even when the currency table has no row for it.
const QString kEur = QStringLiteral("EUR");

QString Str(DataSet* ds, const char* name) {
    return ValueOf(ds, name).toString();
}

double Num(DataSet* ds, const char* name) {
    return ValueOf(ds, name).toDouble();
}

bool Flag(DataSet* ds, const char* name) {
    return ValueOf(ds, name).toBool();
}

// A field the dataset lacks is skipped, so callers can write optional columns without testing for
// them first.
void Set(DataSet* ds, const char* name, const QVariant& v) {
    SetIf(ds, name, v);
}

bool HasF(DataSet* ds, const char* name) {
    return Has(ds, name);
}

// Strips blanks at the end only; leading ones stay and a null value gives an empty string. Keys
// padded to a fixed width can then be compared or joined: "A  " becomes "A".
QString TrimEnd(const QVariant& v) {
    QString s = v.toString();
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    s.truncate(n);
    return s;
}

// A master value while the master is open; null otherwise.
QVariant MasterValue(DataSet* master, const char* name) {
    return IsOpen(master) ? ValueOf(master, name) : QVariant();
}

// Restores the working counter and the VAT rows' controls on every way out.
struct WorkingScope {
    TDocumento& doc;
    DataSet* ivas;
    // The VAT rows may be null, as a document need not have that table; the counter is raised all
    // the same.
    WorkingScope(TDocumento& d, DataSet* i) : doc(d), ivas(i) {
        doc.BeginWorking();
        if (ivas) ivas->disableControls();
    }
    // Undoes the constructor in reverse order, so whatever the controls do when they come back
    // still runs with the counter raised.
    ~WorkingScope() {
        if (ivas) ivas->enableControls();
        doc.EndWorking();
    }
    // A copy would lower the counter and enable the controls a second time when it is destroyed.
    WorkingScope(const WorkingScope&) = delete;
    WorkingScope& operator=(const WorkingScope&) = delete;
};

// A line's values gathered and written in one step, for writes whose field handlers are
// silent anyway: each name found once, a field the line lacks skipped (as SetIf does),
// and what is gathered read back before it is written.
class EscritaLinha {
public:
    // Keeps a reference to the table, which must outlive this object. Nothing reaches the line
    // until gravar is called: values still gathered when the object is destroyed are lost.
    explicit EscritaLinha(MemTable& l) : m_l(l) { m_dados.reserve(24); }
    // A field of the line, or null when it lacks it.
    void set(const Field* f, const QVariant& v) {
        // Appends without looking for an earlier entry, so one field may be gathered twice, as
        // UpDateLinha does with the description of a reference.
        if (f) m_dados.emplace_back(f->index(), v);
    }
    // Searches from the newest entry back, so the last value gathered for a field wins; a field
    // not gathered is read live from the line. With QTD 0 in the line and 1 gathered, this returns
    // 1.
    QVariant valor(const Field* f) const {
        if (!f) return {};
        const int i = f->index();
        for (auto it = m_dados.crbegin(); it != m_dados.crend(); ++it)
            if (it->first == i) return it->second;
        return f->value();
    }
    // Emptying the list lets the same object gather again. UpDateLinha writes once midway, when it
    // needs the line up to date, and once more at the end.
    void gravar() {
        m_l.setValues(m_dados);
        m_dados.clear();
    }

private:
    MemTable& m_l;
    MemTable::FieldValues m_dados;
};

} // namespace

namespace {
// The article's price columns; a price code picks one by its position here.
constexpr std::array<const char*, 7> kColunasPreco{"PRECO_VENDA1", "PRECO_VENDA2", "PRECO_VENDA3", "PRECO_VENDA4",
                                                   "PRECO_VENDA5", "PRECO_CUSTO",  "PRECO_COMPRA"};
// Codes 1 to 5 are the sale prices, -1 the cost and -2 the purchase price. Any other code, 0
// included, falls back to the first sale price for a customer and the purchase price for everyone
// else. So 3 gives index 2 (PRECO_VENDA3), and 9 on a supplier document gives 6 (PRECO_COMPRA).
// The result stays within 0 to 6, which is why callers index the array without a range check; a
// new column must keep that true.
int ColunaPrecoIndice(int APreco, TTipoEntidade ATipoEntidade) {
    if (APreco >= 1 && APreco <= 5) return APreco - 1;
    if (APreco == -1) return 5;
    if (APreco == -2) return 6;
    return ATipoEntidade == teCliente ? 0 : 6;
}
} // namespace

// Names the column that SetPrecoLinha would read for the same code and entity type, since both go
// through ColunaPrecoIndice.
QString ArtigoColunaPreco(int APreco, TTipoEntidade ATipoEntidade) {
    return QString::fromLatin1(kColunasPreco[ColunaPrecoIndice(APreco, ATipoEntidade)]);
}

// ---------------------------------------------------------------- header getters

int TDocumento::DocNumero() const {
    // A closed master gives 0 here, the same as a number not yet filled in, so callers cannot tell
    // the two apart by the result.
    return MasterValue(fTblDocMaster, "NUMERO").toInt();
}

int TDocumento::DocAno() const {
    return MasterValue(fTblDocMaster, "ANO").toInt();
}

QString TDocumento::DocTipo() const {
    return MasterValue(fTblDocMaster, "TIPO_DOC").toString();
}

QString TDocumento::DocSerie() const {
    return MasterValue(fTblDocMaster, "SERIE").toString();
}

QString TDocumento::DocFilial() const {
    return MasterValue(fTblDocMaster, "FILIAL").toString();
}

QDateTime TDocumento::DocData() const {
    const QVariant d = MasterValue(fTblDocMaster, "DATA");
    return d.isNull() ? QDateTime() : d.toDateTime();
}

int TDocumento::Doc_Destino() const {
    DataSet* m = fTblDocMaster;
    // -1 means that there is no destination to read: the master is closed or lacks the column. A
    // null in an existing column comes back as 0 instead.
    if (!IsOpen(m) || !HasF(m, "DESTINO")) return -1;
    return m->value(QStringLiteral("DESTINO")).toInt();
}

// The warehouse is that of the line the table stands on, not one for the whole document, so the
// result changes as the cursor moves.
int TDocumento::GetArmazemStock() {
    DataSet* l = fTblMemDocLinhas;
    return IsOpen(l) ? ValueOf(l, QStringLiteral("ARMAZEM")).toInt() : 0;
}

// Builds the key under which the entity's discounts are looked up, taking the first source the
// master has. An empty result means no entity, and SetDescontosEntidade then does nothing.
QString TDocumento::EntidadeDescontosKey() const {
    DataSet* m = fTblDocMaster;
    if (!IsOpen(m)) return {};
    // Asked for every line a load prices.
    enum { mPk, mId, mFilial, mClientePk, nMaster };
    thread_local CamposFixos<nMaster> noMaster({"ENTIDADE_PK", "ENTIDADE_ID", "ENTIDADE_FILIAL", "CLIENTE_PK"});
    const std::array<Field*, nMaster>& cm = noMaster.de(m);
    const auto vm = LeitorDe(cm);
    // A master with ENTIDADE_PK never goes on to CLIENTE_PK. When the key is still empty it is put
    // together from id and branch, each trimmed at the end: "12 " and "A " give "12A". A null id
    // gives no key, even if the branch is filled.
    if (cm[mPk]) {
        const QString pk = vm(mPk).toString();
        if (!pk.isEmpty()) return pk;
        const QVariant id = vm(mId);
        if (id.isNull()) return {};
        return TrimEnd(id) + TrimEnd(vm(mFilial));
    }
    if (cm[mId]) return TrimEnd(vm(mId));
    if (cm[mClientePk]) return TrimEnd(vm(mClientePk));
    return {};
}

// Guards the methods that write to the line: they return quietly unless the current line is in
// edit or insert, and a missing line table counts as not editing.
bool TDocumento::IsLinhaEditada() const {
    DataSet* l = fTblMemDocLinhas;
    return l && l->isEditing();
}

// ---------------------------------------------------------------- line price

void TDocumento::SetPrecoLinha(int APreco) {
    // The price is built in layers, each written over the one before: the article's column and
    // discounts, the entity's discounts, a promotion, and last the factor of the line's unit. The
    // order decides who wins, so a step cannot be moved without changing prices. A code of 0 asks
    // the document for the price column; another code names it directly.
    DataSet* l = fTblMemDocLinhas;
    if (!IsLinhaEditada()) return;
    // Found once per field list: a load prices every line it fills.
    enum { tIgnoraDescontos, tDocPreco, nTipo };
    thread_local CamposFixos<nTipo> noTipo({"IGNORA_DESCONTOS_ARTIGOS", "DOC_PRECO"});
    DataSet* tipo = fTblTipoDoc;
    // A type table that is closed or has no row is passed on as null, so no column is read from a
    // row that does not exist.
    const bool haTipo = IsOpen(tipo) && !tipo->isEmpty();
    const std::array<Field*, nTipo>& ct = noTipo.de(haTipo ? tipo : nullptr);
    const auto vt = LeitorDe(ct);
    // Leaves before the price is touched: for such a document type the line keeps its PRECO as
    // well as its discounts.
    if (Verdadeiro(vt(tIgnoraDescontos))) return;
    enum {
        lRefArtigo,
        lCodigo,
        lPreco,
        lDesconto1,
        lDesconto2,
        lDesconto3,
        lUn,
        lQtdFactor,
        lUni1,
        lUni2,
        lUni3,
        nLinha
    };
    thread_local CamposFixos<nLinha> naLinha({"REF_ARTIGO", "CODIGO", "PRECO", "DESCONTO_1", "DESCONTO_2",
                                              "DESCONTO_3", "Un", "QtdFactor", "Uni1", "Uni2", "Uni3"});
    enum { aDesconto1, aDesconto2, aDesconto3, aDesconto1Venda, aDesconto2Venda, aDesconto3Venda, nArtigo };
    thread_local CamposFixos<nArtigo> noArtigo(
        {"DESCONTO1", "DESCONTO2", "DESCONTO3", "DESCONTO1_VENDA", "DESCONTO2_VENDA", "DESCONTO3_VENDA"});
    const std::array<Field*, nLinha>& cl = naLinha.de(l);
    const auto vl = LeitorDe(cl);
    const auto set = EscritorDe(cl);
    const QString artigo = vl(lRefArtigo).toString();
    // A free text line has no article behind it, so the price typed on it must stay.
    if (artigo.isEmpty() || vl(lCodigo).toString().isEmpty()) return;
    DataSet* a = fTblArtigos;
    if (!IsOpen(a) || a->isEmpty()) return;
    const std::array<Field*, nArtigo>& ca = noArtigo.de(a);
    const auto va = LeitorDe(ca);

    DataSet* m = fTblDocMaster;
    enum { mPrecoVenda, mData, mHora, nMaster };
    thread_local CamposFixos<nMaster> noMaster({"PRECO_VENDA", "DATA", "HORA"});
    const std::array<Field*, nMaster>& cm = noMaster.de(IsOpen(m) ? m : nullptr);
    const auto vm = LeitorDe(cm);
    int coluna = APreco;
    // A master with PRECO_VENDA decides alone: null there means 1 for a customer and -2 otherwise.
    // Only a master without that column looks at the type's DOC_PRECO, where null means -1, the
    // cost. A 0 stored in either place remains 0 and is settled by ColunaPrecoIndice, so a
    // customer gets PRECO_VENDA1 and a supplier PRECO_COMPRA.
    if (coluna == 0) {
        if (cm[mPrecoVenda]) {
            const QVariant v = vm(mPrecoVenda);
            coluna = !v.isNull() ? v.toInt() : fTipoEntidade == teCliente ? 1 : -2;
        } else {
            const QVariant v = vt(tDocPreco);
            coluna = v.isNull() ? -1 : v.toInt();
        }
    }
    // The article's price columns found once, the code picking one as ArtigoColunaPreco does.
    thread_local CamposFixos<kColunasPreco.size()> precos(kColunasPreco);
    // An article table without the chosen column prices the line at 0 rather than leaving the
    // price of the article it had before.
    const Field* fPreco = precos.de(a)[ColunaPrecoIndice(coluna, fTipoEntidade)];
    set(lPreco, fPreco ? Numero(fPreco->value()) : 0.0);

    // Suppliers take the article's purchase discounts and customers its sale discounts, if the
    // table has them. In other cases the line's discounts stay as they were, for the next steps to
    // build on.
    if (fTipoEntidade == teFornecedor) {
        set(lDesconto1, Numero(va(aDesconto1)));
        set(lDesconto2, Numero(va(aDesconto2)));
        set(lDesconto3, Numero(va(aDesconto3)));
    } else if (fTipoEntidade == teCliente && ca[aDesconto1Venda]) {
        set(lDesconto1, Numero(va(aDesconto1Venda)));
        set(lDesconto2, Numero(va(aDesconto2Venda)));
        set(lDesconto3, Numero(va(aDesconto3Venda)));
    }

    // Runs after the article's discounts so that those agreed with the entity replace them, and
    // before the promotion, which clears them all when one applies.
    SetDescontosEntidade(artigo, EntidadeDescontosKey(), fTipoEntidade);
    // A load knows which articles a promotion may reach: the rest skip building the date too.
    if (!fArtigosComPromocao || fArtigosComPromocao->contains(artigo)) {
        noMaster.de(IsOpen(m) ? m : nullptr); // the entity's discounts ran in between
        const QVariant data = vm(mData);
        // The promotion is looked up at a moment, not just a day. A document without a time counts
        // as made at midnight, the start of its date.
        const QVariant hora = vm(mHora);
        SetPrecoPromocao(artigo, QDateTime(data.toDate(), hora.isNull() ? QTime(0, 0) : hora.toTime()));
    }

    // Article prices are per stock unit, the line's per its chosen unit (the units are
    // compared only for a factor that changes the price).
    const double factor = vl(lQtdFactor).toDouble();
    // The price is read back from the line, so a promotion's price is multiplied too. A list price
    // of 2.50 with a factor of 12 becomes 30.00. A factor of 0 is left out because it would wipe
    // the price. QtdFactor must already match the line's unit, which is why UpDateLinha updates it
    // before calling here.
    if (factor != 0 && factor != 1) {
        const QString un = vl(lUn).toString();
        if (un == vl(lUni1).toString() || un == vl(lUni2).toString() || un == vl(lUni3).toString())
            set(lPreco, vl(lPreco).toDouble() * factor);
    }
}

// Runs a discount procedure in a transaction of its own and copies the named outputs into the
// result. On a database error it returns false with the text in SQLErrorText; the result may then
// be partly filled, so callers must drop it, as both do here.
bool TDocumento::RunDescontosProc(const QString& name, const QVariantMap& inputs, const QStringList& outputs,
                                  QVariantMap& result) {
    // The procedure runs on the database the master belongs to; the session's work database serves
    // only when there is no master.
    db::Database& database = fTblDocMaster ? fTblDocMaster->database() : m_dm.WorkDatabase();
    try {
        db::Transaction tr(database, db::TransactionOptions::reading());
        db::StoredProc sp(tr, name);
        // Parameters are set by name, so the order of the map does not matter, but its keys must
        // match the procedure's own parameter names.
        for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) sp.setParam(it.key(), it.value());
        sp.execute();
        for (const QString& o : outputs) result.insert(o, sp.output(o));
        return true;
    } catch (const db::DbError& e) {
        // The line keeps what it had; the editor goes on without the discounts.
        SQLError = true;
        SQLErrorText = e.message();
        return false;
    }
}

// Lays the entity's discounts for this article over those the line has. It checks the editing
// state and the document type itself, so it does not rely on the tests in SetPrecoLinha. Entity
// types other than customer and supplier have no procedure and change nothing.
void TDocumento::SetDescontosEntidade(const QString& AArtigo, const QString& AEntidade,
                                      TTipoEntidade ATipoEntidade) {
    if (!IsLinhaEditada() || AEntidade.isEmpty()) return;
    if (TipoDocValue(QStringLiteral("IGNORA_DESCONTOS_ARTIGOS")).toBool()) return;
    QString proc;
    if (ATipoEntidade == teCliente)
        proc = QStringLiteral("GET_DESCONTOS_CLI");
    else if (ATipoEntidade == teFornecedor)
        proc = QStringLiteral("GET_DESCONTOS_FOR");
    else
        return;
    QVariantMap r;
    const QStringList descontos{QStringLiteral("DESCONTO_1"), QStringLiteral("DESCONTO_2"),
                                QStringLiteral("DESCONTO_3")};
    if (!RunDescontosProc(
            proc, {{QStringLiteral("ENTIDADE_PK"), AEntidade}, {QStringLiteral("ARTIGO_ID"), AArtigo}},
            QStringList{QStringLiteral("RESULTADO")} + descontos, r))
        return;
    // Only a result of 1 means that discounts were found; on anything else the line keeps the
    // article's own.
    if (r.value(QStringLiteral("RESULTADO")).toInt() != 1) return;
    DataSet* l = fTblMemDocLinhas;
    // A null output leaves that discount alone, while a returned 0 does overwrite it. With 5, 3
    // and 0 on the line and 10, null and 0 returned, the line ends with 10, 3 and 0.
    for (const QString& d : descontos)
        if (!r.value(d).isNull()) SetIf(l, d, r.value(d));
}

// Applies a promotion valid for the article at the given moment, on customer documents only. The
// tests come first because the procedure is a trip to the database for each line.
void TDocumento::SetPrecoPromocao(const QString& AArtigo, const QDateTime& AData) {
    if (!IsLinhaEditada() || fTipoEntidade != teCliente || AArtigo.isEmpty()) return;
    if (TipoDocValue(QStringLiteral("IGNORA_DESCONTOS_ARTIGOS")).toBool()) return;
    // During a load the set lists the articles a promotion may reach, so the rest cost no query.
    // Without a set, each article is asked about.
    if (fArtigosComPromocao && !fArtigosComPromocao->contains(AArtigo)) return;
    DataSet* m = fTblDocMaster;
    QVariant tipoCliente;
    // The customer type is read only when the entity table stands on the document's entity;
    // otherwise it goes to the procedure as null rather than as some other customer's type.
    if (DocEntidadeIndicada(m, fTblEntidades)) tipoCliente = ValueOf(fTblEntidades, QStringLiteral("TIPO"));
    QVariantMap r;
    const QStringList descontos{QStringLiteral("DESCONTO_1"), QStringLiteral("DESCONTO_2"),
                                QStringLiteral("DESCONTO_3")};
    if (!RunDescontosProc(QStringLiteral("GET_DESCONTOS_ARTIGOS"),
                          {{QStringLiteral("DATA"), AData},
                           {QStringLiteral("ARTIGO_ID"), AArtigo},
                           {QStringLiteral("TIPO_CLIENTE"), tipoCliente}},
                          QStringList{QStringLiteral("RESULTADO"), QStringLiteral("SERIE"),
                                      QStringLiteral("FILIAL"), QStringLiteral("EXCLUSIVO_POS"),
                                      QStringLiteral("PRECO")} +
                              descontos,
                          r))
        return;
    if (r.value(QStringLiteral("RESULTADO")).toInt() != 1) return;
    // A promotion of another series or branch, or of the point of sale only, is not ours.
    for (const char* k : {"SERIE", "FILIAL"}) {
        const QVariant v = r.value(QString::fromLatin1(k));
        // A null series or branch means that the promotion is not limited to one. The others must
        // equal the master's after trimming, so "A  " matches "A".
        if (!v.isNull() && TrimEnd(v) != TrimEnd(MasterValue(m, k))) return;
    }
    if (r.value(QStringLiteral("EXCLUSIVO_POS")).toInt() != 0) return;

    DataSet* l = fTblMemDocLinhas;
    // A promotion replaces earlier discounts instead of mixing with them, so all three are cleared
    // before its own are written. With 10, 5 and 0 on the line and 20, null and null returned, the
    // result is 20, 0 and 0.
    for (const QString& d : descontos) SetIf(l, d, 0.0);
    const QVariant preco = r.value(QStringLiteral("PRECO"));
    // A promotion may carry discounts alone: with a null or zero price the list price stays.
    if (!preco.isNull() && preco.toDouble() != 0) Set(l, "PRECO", preco.toDouble());
    for (const QString& d : descontos)
        if (!r.value(d).isNull()) SetIf(l, d, r.value(d));
}

// ---------------------------------------------------------------- article data into the line

void TDocumento::SetQtdStk() {
    DataSet* l = fTblMemDocLinhas;
    // Found once per field list: a load passes here at every line.
    enum { QtdStk, Armazem, RefArtigo, Codigo, IsReferencia, Campos };
    thread_local CamposFixos<Campos> naLinha({"QtdStk", "ARMAZEM", "REF_ARTIGO", "CODIGO", "IS_REFERENCIA"});
    const std::array<Field*, Campos>& cl = naLinha.de(l);
    if (!IsLinhaEditada() || !cl[QtdStk]) return;
    const auto lido = LeitorDe(cl);
    // A line table without a warehouse column asks for the stock of warehouse 0; a null in an
    // existing column is passed on as null.
    const QVariant armazem = cl[Armazem] ? cl[Armazem]->value() : QVariant(0);
    try {
        cl[QtdStk]->setValue(GetStockArtigo(lido(RefArtigo).toString(), lido(Codigo).toString(), armazem,
                                            false, false, lido(IsReferencia).toBool()));
    } catch (const db::DbError&) {
        // Already recorded; the line keeps the stock it showed.
    }
}

void TDocumento::SetExtraInfo() {
    // Comes before the article test, so the stock is refreshed even when no article row is at hand
    // for the rest.
    SetQtdStk();
    MemTable* l = fTblMemDocLinhas;
    DataSet* a = fTblArtigos;
    if (!IsLinhaEditada() || !IsOpen(a) || a->isEmpty()) return;
    // Closed and voided documents keep their saved costs.
    const bool locked = fConstantesCarga ? fConstantesCarga->EstadoLocked : IsDocEstadoLocked();
    // The line's fields and the article's columns, side by side; found by name once per
    // field list, as a load fills thousands of lines through here.
    enum {
        // One index serves both lists below, the line's field and the article's column at the same
        // position. Pvp1 leaves room for five prices and Uni1 for three pairs of unit and factor.
        // A new entry must go into the enum and into both lists at the same place, or values land
        // in the wrong fields.
        Custo,
        PCusto,
        PCompra,
        Pvp1,
        Uni1 = Pvp1 + 5,
        MovStk = Uni1 + 6,
        TipoQtd,
        DescontoMaximo,
        MovimentaPontos,
        PontosExtra,
        TipoPontos,
        EcoValor,
        EcoREEE,
        DireitosAutor,
        Campos
    };
    thread_local CamposFixos<Campos> naLinha({"CUSTO_UN",
                                              "PCUSTO",
                                              "PCOMPRA",
                                              "PVP1",
                                              "PVP2",
                                              "PVP3",
                                              "PVP4",
                                              "PVP5",
                                              "Uni1",
                                              "Uni1Factor",
                                              "Uni2",
                                              "Uni2Factor",
                                              "Uni3",
                                              "Uni3Factor",
                                              "MovStk",
                                              "TIPO_QTD",
                                              "DESCONTO_MAXIMO",
                                              "MOVIMENTA_PONTOS",
                                              "PONTOS_EXTRA",
                                              "TIPO_PONTOS",
                                              "EcoValor",
                                              "EcoREEE",
                                              "DireitosAutor"});
    // PRECO_CUSTO stands twice because it feeds two fields of the line: CUSTO_UN, which is kept on
    // locked documents, and PCUSTO, which is refreshed regardless.
    thread_local CamposFixos<Campos> noArtigo({"PRECO_CUSTO",      "PRECO_CUSTO",
                                               "PRECO_COMPRA",     "PRECO_VENDA1",
                                               "PRECO_VENDA2",     "PRECO_VENDA3",
                                               "PRECO_VENDA4",     "PRECO_VENDA5",
                                               "UNIDADE1",         "UNIDADE1_FACTOR",
                                               "UNIDADE2",         "UNIDADE2_FACTOR",
                                               "UNIDADE3",         "UNIDADE3_FACTOR",
                                               "MOVIMENTA_STOCK",  "TIPO_QTD",
                                               "DESCONTO_MAXIMO",  "POS_MOVIMENTA_PONTOS",
                                               "POS_VALOR_PONTOS", "POS_TIPO_VALOR_PONTOS",
                                               "ECO_VALOR",        "ECO_REEE",
                                               "DIREITOS_AUTOR"});
    const std::array<Field*, Campos>& cl = naLinha.de(l);
    const std::array<Field*, Campos>& ca = noArtigo.de(a);
    // The article's row found once for all its columns.
    const LinhaAtual artigo(a);
    const auto lido = LeitorDe(ca, artigo);
    // The line's fields that exist, in the order written.
    MemTable::FieldValues dados;
    dados.reserve(24);
    // Gathers a value only if the line has the field, so the list can go to the table without
    // further tests.
    const auto dado = [&](int i, const QVariant& v) {
        if (cl[i]) dados.emplace_back(cl[i]->index(), v);
    };
    const double custo = Numero(lido(PCusto));
    if (!locked) dado(Custo, custo);
    dado(PCusto, custo);
    dado(PCompra, Numero(lido(PCompra)));
    for (int i = 0; i < 5; ++i) dado(Pvp1 + i, Numero(lido(Pvp1 + i)));
    // Names sit at even offsets and factors at odd ones: for i = 1 the offsets are 2 and 3, which
    // are Uni2 and Uni2Factor.
    for (int i = 0; i < 3; ++i) {
        dado(Uni1 + 2 * i, lido(Uni1 + 2 * i).toString());
        dado(Uni1 + 2 * i + 1, Numero(lido(Uni1 + 2 * i + 1)));
    }
    dado(MovStk, Verdadeiro(lido(MovStk)));
    const QVariant tipoQtd = lido(TipoQtd);
    // An article with no quantity type counts as type 1, while a stored 0 is kept as 0.
    dado(TipoQtd, tipoQtd.isNull() ? 1 : tipoQtd.toInt());
    // The line holds the maximum discount as a whole number, so 12.5 becomes 13.
    dado(DescontoMaximo, qRound(Numero(lido(DescontoMaximo))));
    // The three points fields are written as a group, decided by the first one alone.
    if (cl[MovimentaPontos]) {
        dado(MovimentaPontos, Verdadeiro(lido(MovimentaPontos)));
        dado(PontosExtra, Numero(lido(PontosExtra)));
        dado(TipoPontos, lido(TipoPontos).toInt());
    }
    // These charges come from the article only while the document is open and not being loaded;
    // otherwise the line keeps the amounts it already holds.
    if (cl[EcoValor] && !locked && !fIsDocLoading) {
        dado(EcoValor, Numero(lido(EcoValor)));
        dado(EcoREEE, Numero(lido(EcoREEE)));
        dado(DireitosAutor, Numero(lido(DireitosAutor)));
    }
    // A load, or the engine filling a line (its handlers are silent meanwhile), writes them
    // in one step; a line being typed takes them one by one, as its handlers expect.
    if (fIsDocLoading || IsWorking()) {
        l->setValues(dados);
        return;
    }
    for (const auto& [campo, v] : dados) l->setValue(campo, v);
}

// Fills the line from the article row the article table stands on, so the caller must have located
// the article first. Returns false, with no price set, when the line is not being edited, no
// article is at hand or the article is inactive. The steps depend on each other: the basic fields
// are written first, then extra info, unit factor, price, exchange rate and VAT, each reading what
// the earlier ones left in the line.
bool TDocumento::UpDateLinha(int APos) {
    MemTable* l = fTblMemDocLinhas;
    DataSet* a = fTblArtigos;
    if (!IsLinhaEditada() || !IsOpen(a) || a->isEmpty()) return false;
    // A negative position means the current line. Moving to another row leaves the edit state
    // behind, hence the new edit call.
    if (APos >= 0 && APos != l->recNo()) {
        l->setRecNo(APos);
        l->edit();
    }
    WorkingScope working(*this, fTblMemDocIvas);

    // The article's columns and the line's fields, found once per field list: a load fills
    // thousands of lines through here.
    enum {
        aInactivo,
        aCodigo,
        aNome,
        aQtdMinima,
        aUnVenda,
        aUnCompra,
        aUn,
        aTipo,
        aClasseSaft,
        aDescricao,
        aPeso,
        aVolume,
        aGrelhas,
        aSeries,
        aAutoSeries,
        aCustoSeries,
        aLotes,
        aIvaVenda,
        aIvaCompra,
        aFormula,
        aQtdA,
        aQtdB,
        aQtdC,
        nArtigo
    };
    thread_local CamposFixos<nArtigo> noArtigo({"INACTIVO",
                                                "CODIGO",
                                                "NOME",
                                                "FACTURAR_QTD_MINIMA",
                                                "UNIDADE_VENDA_ID",
                                                "UNIDADE_COMPRA_ID",
                                                "UNIDADE_ID",
                                                "TIPO_ARTIGO",
                                                "CLASSE_SAFT",
                                                "DESCRICAO",
                                                "PESO",
                                                "VOLUME",
                                                "TEM_GRELHAS",
                                                "TEM_NUMSERIES",
                                                "AUTO_NUMSERIES",
                                                "CUSTO_NUMSERIES",
                                                "TEM_LOTES",
                                                "IVA_VENDA_ID",
                                                "IVA_COMPRA_ID",
                                                "FORMULA_ID",
                                                "QTD_A",
                                                "QTD_B",
                                                "QTD_C"});
    enum {
        lCodigo,
        lRefArtigo,
        lDescricao,
        lQtd,
        lUn,
        lTipoCodigo,
        lIrsDeduzir,
        lObs,
        lPeso,
        lVolume,
        lGrelhas,
        lSeries,
        lAutoSeries,
        lCustoSeries,
        lLotes,
        lLote,
        lQtdInicial,
        lReferencia,
        lLinha,
        lIva,
        lPreco,
        lQtdA,
        lQtdB,
        lQtdC,
        nLinha
    };
    thread_local CamposFixos<nLinha> naLinha({"CODIGO",
                                              "REF_ARTIGO",
                                              "DESCRICAO",
                                              "QTD",
                                              "Un",
                                              "TIPO_CODIGO",
                                              "IRS_DEDUZIR",
                                              "OBS",
                                              "PESO_UN",
                                              "VOLUME_UN",
                                              "TEM_GRELHAS",
                                              "TEM_SERIES",
                                              "AUTO_NUMSERIES",
                                              "CUSTO_NUMSERIES",
                                              "TEM_LOTES",
                                              "LOTE",
                                              "QtdInicial",
                                              "IS_REFERENCIA",
                                              "LINHA",
                                              "IVA",
                                              "PRECO",
                                              "Qtd_A",
                                              "Qtd_B",
                                              "Qtd_C"});
    const std::array<Field*, nArtigo>& ca = noArtigo.de(a);
    const std::array<Field*, nLinha>& cl = naLinha.de(l);
    // The article's row found once for its columns; after the extra info and the price
    // (which read it themselves) read as it stands.
    const LinhaAtual linhaArtigo(a);
    const auto va = LeitorDe(ca, linhaArtigo);
    const auto vaAgora = LeitorDe(ca);
    const auto vl = LeitorDe(cl);
    const auto set = EscritorDe(cl);

    // The code is emptied and the message put in the description, so the user sees why the article
    // was refused. The line's other fields keep what they had.
    if (Verdadeiro(va(aInactivo))) {
        set(lCodigo, QString());
        set(lDescricao, QStringLiteral("Artigo Inactivo!!"));
        return false;
    }
    // The article's values are gathered and written in one step before the extra info
    // (its handlers are silent meanwhile): a load fills thousands of lines through here.
    EscritaLinha e(*l);
    // From here to the write, use posto to read a field that may have been gathered: it sees the
    // pending value, while vl sees only what the line itself holds.
    const auto poe = [&](int i, const QVariant& v) { e.set(cl[i], v); };
    const auto posto = [&](int i) { return e.valor(cl[i]); };
    const QString codigo = va(aCodigo).toString();
    if (vl(lCodigo).toString() != codigo) poe(lCodigo, codigo);
    poe(lRefArtigo, codigo);
    poe(lDescricao, va(aNome).toString());

    // Only an empty quantity is filled in, so one already typed survives a change of article. A
    // minimum of 6 gives 6; a minimum of 0 or null gives 1.
    if (posto(lQtd).toDouble() == 0) {
        const double minima = Numero(va(aQtdMinima));
        poe(lQtd, minima != 0 ? minima : 1.0);
    }

    // The unit of the article on the line's side; the line's previous unit belonged to
    // whatever article it had before.
    const bool cliente = fTipoEntidade == teCliente;
    QString un;
    const QString unVenda = va(aUnVenda).toString();
    const QString unCompra = unVenda.isEmpty() ? QString() : va(aUnCompra).toString();
    // The sale and purchase units count only when the article has both. With a sale unit and no
    // purchase unit, even a customer's line takes UNIDADE_ID.
    if (!unVenda.isEmpty() && !unCompra.isEmpty()) un = cliente ? unVenda : unCompra;
    if (un.isEmpty()) un = va(aUn).toString();
    poe(lUn, un);

    poe(lTipoCodigo, va(aTipo));
    // The flag is only ever raised here; an article of another class leaves it as the line had it.
    if (cl[lIrsDeduzir] && TrimEnd(va(aClasseSaft)) == QLatin1String("S")) poe(lIrsDeduzir, true);
    poe(lObs, va(aDescricao));
    poe(lPeso, Numero(va(aPeso)));
    poe(lVolume, Numero(va(aVolume)));

    const bool referencia = Verdadeiro(vl(lReferencia));
    // Must come after the article's name has been gathered, as the grid's two values are added to
    // it: "Camisa" with "M" and "Azul" becomes "Camisa  M  Azul".
    if (referencia) {
        thread_local CamposFixos<2> naReferencia({"HOR", "VER"}); // a load fills every reference here
        const auto vg = LeitorDe(naReferencia.de(fTblArtigosGrelhas));
        poe(lDescricao, posto(lDescricao).toString() + QStringLiteral("  ") + vg(0).toString() +
                            QStringLiteral("  ") + vg(1).toString());
    }

    const int linha = vl(lLinha).toInt();
    // A reference already stands for one cell of the grid, so it gets no grid of its own even if
    // its article has one.
    const bool grelhas = !referencia && Verdadeiro(va(aGrelhas));
    poe(lGrelhas, grelhas);
    if (!grelhas) {
        // The line number ties the detail rows to the line. Those left by the previous article are
        // removed, here and below for serial numbers and batches, when the new one does not use
        // them.
        EliminarMemDocGrelhas(linha);
        // A quantity that was not gathered is read live from the line, so it is tested again now
        // that the grid rows are gone.
        if (posto(lQtd).toDouble() == 0) poe(lQtd, 1.0);
    }

    const bool series = Verdadeiro(va(aSeries));
    poe(lSeries, series);
    // The two serial number options mean nothing without serial numbers, so they are forced to
    // false when the article has none, whatever its own columns say.
    poe(lAutoSeries, series && Verdadeiro(va(aAutoSeries)));
    poe(lCustoSeries, series && Verdadeiro(va(aCustoSeries)));
    if (!series) EliminarMemDocNumSeries(linha);

    // An article table without the batch column leaves the line's batch fields alone.
    if (ca[aLotes]) {
        const bool lotes = Verdadeiro(va(aLotes));
        poe(lLotes, lotes);
        if (!lotes) {
            poe(lLote, QString());
            EliminarMemDocLotes(linha);
        } else if (fDoc_StkDelta == -1) {
            // The batch follows the code as the line holds it.
            e.gravar();
            // Gathered after the write above, the batch reaches the line with the final write
            // below.
            poe(lLote, GetLoteFIFO(vl(lCodigo).toString(), GetArmazemStock()));
        }
    }

    // Records the quantity the line starts with, after the defaults above have been applied, hence
    // the read through posto.
    poe(lQtdInicial, posto(lQtd).toDouble());
    // The methods called next read the code and the article from the line itself, so everything
    // gathered must be in it by now.
    e.gravar();

    // SetExtraInfo comes first because it brings the article's units and their factors into the
    // line. The factor must then be updated before the price, which SetPrecoLinha multiplies by
    // it.
    SetExtraInfo();
    UpdateQtdFactor(l);
    SetPrecoLinha(0);
    // Article prices are in the base currency.
    const double cambio = fConstantesCarga ? fConstantesCarga->Cambio : Cambio();
    // Must follow SetPrecoLinha, which writes the price afresh in the base currency. At a rate of
    // 1.1 a price of 10.00 becomes 11.00.
    if (cambio != 1) set(lPreco, vl(lPreco).toDouble() * cambio);

    QVariant iva = vaAgora(cliente ? aIvaVenda : aIvaCompra);
    // With this setting at "1" a customer's line takes the general sale VAT code whatever the
    // article says; purchases still follow the article.
    if (cliente && m_dm.Iva_Tab_Geral == QLatin1String("1"))
        iva = fConstantesCarga ? fConstantesCarga->IvaVendaGeral
                               : CfgGeralValue(QStringLiteral("IVA_VENDA_ID"));
    set(lIva, iva);
    if (MemTable* ivas = fTblMemDocIvas) {
        DataSet* vista = fTblMemDocTempIvas ? static_cast<DataSet*>(fTblMemDocTempIvas.data()) : ivas;
        double taxa = 0;
        bool incluido = false;
        // A missing code, or one the VAT rows do not have, is replaced by the general code for the
        // document's side, so the line is not left pointing at a rate that cannot be found.
        if (iva.isNull() || !FindTaxaIva(iva.toInt(), *vista, &taxa, &incluido)) {
            iva = fConstantesCarga
                      ? (cliente ? fConstantesCarga->IvaVendaGeral : fConstantesCarga->IvaCompraGeral)
                      : CfgGeralValue(cliente ? QStringLiteral("IVA_VENDA_ID")
                                              : QStringLiteral("IVA_COMPRA_ID"));
            set(lIva, iva);
        }
        if (fConstantesCarga ? fConstantesCarga->EntidadeIsentaIva : IsEntidadeIsentaIva()) {
            // The VAT a price includes is the article's own: taken out at its rate before
            // the exempt code (0 %) replaces it, or it would stay in the net price.
            set(lPreco, PrecoSemIva(iva.toInt(), vista, vl(lPreco).toDouble()));
            iva = CfgGeralValue(QStringLiteral("IVA_ISENTO_ID"));
            set(lIva, iva);
        }
    }

    // The formula's default measures are copied only while all three are zero; one measure already
    // typed keeps the other two from being overwritten.
    if (!vaAgora(aFormula).toString().isEmpty() && vl(lQtdA).toDouble() == 0 && vl(lQtdB).toDouble() == 0 &&
        vl(lQtdC).toDouble() == 0) {
        set(lQtdA, vaAgora(aQtdA).toDouble());
        set(lQtdB, vaAgora(aQtdB).toDouble());
        set(lQtdC, vaAgora(aQtdC).toDouble());
    }
    return true;
}

// ---------------------------------------------------------------- currency

QString TDocumento::Moeda() const {
    // The currency is worked out at the first request and then kept, so a later change in the
    // configuration does not reach this document; SetMoeda is what replaces it.
    if (fMoeda.isEmpty()) {
        const QString empresa = CfgGeralValue(QStringLiteral("MOEDA_ID")).toString();
        fMoeda = empresa.isEmpty() ? kEur : empresa;
    }
    return fMoeda;
}

// Changes the document's currency and brings the master's code and rate into line with it. Without
// a currency table nothing happens. If the master is not being edited, only the remembered
// currency changes.
void TDocumento::SetMoeda(const QString& value) {
    DataSet* t = fTblMoedas;
    if (!t) return;
    if (!t->active()) t->open();
    // A successful search also leaves the table on the currency's row, from which the code is read
    // further down.
    const bool located = !value.isEmpty() && t->locate(QStringLiteral("MOEDA_ID"), value);
    const bool known = located || value == kEur;
    if (known && !value.isEmpty() && value != fMoeda) fMoeda = value;

    DataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return;
    // An empty or unknown code puts the document in EUR at a rate of 1, so that code and rate
    // still belong together.
    if (!known) {
        fMoeda = kEur;
        Set(m, "MOEDA_ID", kEur);
        Set(m, "CAMBIO", 1.0);
        return;
    }
    // The master follows its currency also when the engine chose it (from the entity).
    if (HasF(m, "MOEDA_ID") && Str(m, "MOEDA_ID") != fMoeda) Set(m, "MOEDA_ID", fMoeda);

    const QString codigo = located ? Str(t, "MOEDA_ID") : value;
    // The rate is that of the document's date, not of today. When none is found the master already
    // has the new currency code, while CAMBIO keeps its former value until the user changes it.
    const std::optional<double> r = m_dm.GetCambio(codigo, MasterValue(m, "DATA").toDate());
    if (!r) {
        // A missing rate is never taken as 1: the user types it.
        kv::ReportWarning(QStringLiteral("Não existe câmbio da moeda %1 na data do documento.").arg(codigo));
        return;
    }
    // An unchanged rate ends here, which spares the recalculation of all lines.
    if (*r == Num(m, "CAMBIO")) return;
    // A rate of 0 would bring every converted price to nothing, so it is stored as 1.
    Set(m, "CAMBIO", *r == 0 ? 1.0 : *r);
    // While the master's controls are disabled the lines are not recalculated here; code that
    // changes the currency in that state has to see to the totals itself.
    if (!m->controlsDisabled()) CalcularDocLinhas(true);
}

// ---------------------------------------------------------------- entity and works

bool TDocumento::LocateEntidade(const QVariant& v) {
    FibDataSet* e = fTblEntidades;
    if (!e) return false;
    // Text is taken as the entity's PK and other values as its number, through the other overload.
    // Null finds nothing.
    if (v.typeId() != QMetaType::QString) return !v.isNull() && LocateEntidade(v.toLongLong());
    try {
        // Whether the table has a PK column can only be asked once its fields are known, so they
        // are prepared when there are none yet. A failure here is recorded and counts as not
        // found.
        if (e->fieldCount() == 0) e->prepareFields();
    } catch (const std::exception& ex) {
        SQLError = true;
        SQLErrorText = QString::fromUtf8(ex.what());
        return false;
    }
    // Without a PK column the text is read as a number; text that is not a number becomes 0.
    if (!HasF(e, "PK")) return LocateEntidade(v.toLongLong());
    return LocateByKey(e, QStringLiteral("PK"), v.toString(), SQLError, SQLErrorText);
}

// Remembers the entity, locates its row and, when the master is being edited, copies the entity's
// defaults into the header: currency, price code, seller, payment terms, discount and the VAT of
// carriage.
void TDocumento::SetEntidade(const QVariant& Value) {
    if (Value == fEntidade) return;
    // Stored before the header is written, so a call that comes back here with the same value ends
    // at the test above.
    fEntidade = Value;
    if (Value.isNull()) return;
    FibDataSet* e = fTblEntidades;
    if (!LocateEntidade(Value)) {
        // Forgetting an entity that was not found lets the same value be tried again later instead
        // of being taken as unchanged.
        fEntidade = QVariant();
        return;
    }
    DataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return;

    const QString empresaMoeda = CfgGeralValue(QStringLiteral("MOEDA_ID")).toString();
    if (Flag(e, "INACTIVO")) {
        // An inactive entity is taken off the document, and this happens even while the engine is
        // working, as that test comes later.
        if (!ValueOf(m, QStringLiteral("ENTIDADE_ID")).isNull()) {
            Set(m, "ENTIDADE_ID", QVariant());
            Set(m, "ENTIDADE_PK", QVariant());
        }
        // Only a new document goes back to neutral defaults; one saved earlier keeps its currency,
        // terms and discount.
        if (m->state() == DataSetState::Insert) {
            SetMoeda(empresaMoeda);
            if (HasF(m, "PRECO_VENDA") && ValueOf(m, QStringLiteral("PRECO_VENDA")).isNull())
                Set(m, "PRECO_VENDA", 1);
            for (const char* f : {"VENDEDOR_ID", "COND_PAG_ID", "FORMA_PAG_ID"}) Set(m, f, QVariant());
            Set(m, "DESCONTO_FINAL", 0.0);
        }
        return;
    }
    // While the engine itself fills the document the entity is located but its defaults are not
    // copied, so values already in the header are not overwritten.
    if (IsWorking()) return;

    if (HasF(e, "PK")) Set(m, "ENTIDADE_PK", ValueOf(e, QStringLiteral("PK")));
    const QString moeda = Str(e, "MOEDA_ID");
    // An entity without a currency gets the company's. One whose currency the master already has
    // changes nothing, so the document's rate stays too.
    if (moeda.isEmpty())
        SetMoeda(empresaMoeda);
    else if (moeda != Str(m, "MOEDA_ID"))
        SetMoeda(moeda);

    if (fTipoEntidade != teCliente) {
        Set(m, "VENDEDOR_ID", QVariant());
    } else {
        const QVariant docPreco = TipoDocValue(QStringLiteral("DOC_PRECO"));
        // The entity's price code is used only when the document type does not set one. Codes
        // outside 1 to 5 become 1, so neither 0 nor 7 reaches the header.
        if ((docPreco.isNull() || docPreco.toInt() == 0) && HasF(m, "PRECO_VENDA")) {
            const int p = ValueOf(e, QStringLiteral("PRECO_VENDA")).toInt();
            Set(m, "PRECO_VENDA", p >= 1 && p <= 5 ? p : 1);
        }
        Set(m, "VENDEDOR_ID", ValueOf(e, QStringLiteral("VENDEDOR_ID")));
    }
    // The payment condition stands for both fields: a master without it gets no payment method
    // either.
    if (HasF(m, "COND_PAG_ID")) {
        Set(m, "COND_PAG_ID", ValueOf(e, QStringLiteral("COND_PAG_ID")));
        Set(m, "FORMA_PAG_ID", ValueOf(e, QStringLiteral("FORMA_PAG_ID")));
    }
    // An entity without a discount leaves the one typed on the document.
    if (HasF(m, "DESCONTO_FINAL") && !TipoDocValue(QStringLiteral("IGNORA_DESCONTOS_FINAIS")).toBool()) {
        const double d = Num(e, "DESCONTO");
        if (d != 0 && d != Num(m, "DESCONTO_FINAL")) Set(m, "DESCONTO_FINAL", d);
    }
    // Carriage has a VAT code of its own in the header, so an exempt entity needs it changed here;
    // the lines get theirs in UpDateLinha.
    if (HasF(m, "IVA_PORTES_ID") && IsEntidadeIsentaIva())
        Set(m, "IVA_PORTES_ID", CfgGeralValue(QStringLiteral("IVA_ISENTO_ID")));
}

void TDocumento::SetObra(const QVariant& Value) {
    if (Value == fObra) return;
    fObra = Value;
    // When the works are not found the remembered value is cleared but the master's OBRA_ID is
    // left as it was. Clearing it also lets the same value be tried again.
    if (Value.isNull() || !LocateObra(Value.toLongLong())) {
        fObra = QVariant();
        return;
    }
    DataSet* m = fTblDocMaster;
    if (m && m->isEditing()) Set(m, "OBRA_ID", Value);
}

// ---------------------------------------------------------------- warehouse

void TDocumento::ChangeArmazemLinhas(const QVariant& AArmazem) {
    // Moves all lines and grid rows to one warehouse. The lines' stock, costs and units are
    // refreshed from their articles, but PRECO and the discounts are not touched.
    MemTable* l = fTblMemDocLinhas;
    if (!IsOpen(l)) return;
    MemTable* g = fTblMemDocGrelhas;
    ControlsDisabled offLinhas(*l);
    // Optional because a document may have no grid table, and there is then nothing to disable.
    std::optional<ControlsDisabled> offGrelhas;
    if (g) offGrelhas.emplace(*g);

    // Settles an edit still open on the current line before the loop starts moving through the
    // table and the bookmark is taken.
    l->checkBrowseMode();
    const Bookmark at = l->bookmark();
    for (l->first(); !l->eof(); l->next()) {
        // Lines already in the warehouse are passed over, which saves the article search and the
        // stock query for them.
        if (ValueOf(l, QStringLiteral("ARMAZEM")) == AArmazem) continue;
        l->edit();
        Set(l, "ARMAZEM", AArmazem);
        // Each line's own article gives its stock and costs in the new warehouse.
        const QString artigo = Str(l, "REF_ARTIGO");
        // SetExtraInfo reads the article table's current row, so it runs only when the line's own
        // article was found; otherwise the line would take the data of the article before it. It
        // must also run before the post, while the line is still being edited.
        if (!artigo.isEmpty() && LocateArtigo(artigo, false)) SetExtraInfo();
        l->post();
    }
    // The user's place is restored only if the bookmark still leads to a row.
    if (at && l->bookmarkValid(at)) l->gotoBookmark(at);

    if (IsOpen(g)) {
        // Grid rows carry a warehouse of their own and are changed apart from the lines. Only that
        // column is written, as their stock is not recalculated here.
        g->checkBrowseMode();
        for (g->first(); !g->eof(); g->next()) {
            if (ValueOf(g, QStringLiteral("ARMAZEM_ID")) == AArmazem) continue;
            g->edit();
            Set(g, "ARMAZEM_ID", AArmazem);
            g->post();
        }
    }
}
