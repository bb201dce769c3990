// The lines and attachments of the works movement shown, the article look-up of a line,
// and the reference data the register's columns show (headings, units, decimals).

#include "works/movimentos/engine/MovimentosObras.h"
#include "works/common/engine/ListasObras.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/FieldFormats.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "works/WorksSql.h"

#include <QDate>

namespace kv {

namespace {

const char* const kGuardePrimeiro = "Guarde o registo do documento principal primeiro!!";
const char* const kLinhaLancada =
    "Este movimento foi lançado por um documento: altere ou anule o documento de origem.";

// Compares without regard to case, as field names may come in either.
bool EhCampo(const QString& nome, std::initializer_list<const char*> campos) {
    for (const char* c : campos)
        if (nome.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Both detail tables are keyed by ID, and new rows draw it from the generator named here, so the
// table and its generator must be passed as a pair.
FibDataSet* NovoDetalhe(TMyDM& dm, QObject* parent, const char* nome, const char* select, const char* tabela,
                        const char* gerador) {
    auto* ds = new FibDataSet(dm.WorkDatabase(), parent);
    ds->setObjectName(QString::fromLatin1(nome));
    ds->setSelectSql(WorksSql(select));
    ds->setUpdateTableName(QString::fromLatin1(tabela));
    ds->setKeyFields(QStringLiteral("ID"));
    ds->setKeyGenerator(QStringLiteral("ID"), QString::fromLatin1(gerador));
    return ds;
}

} // namespace

// Needs m_movs to exist already, since most of the work is hooking handlers onto it: the
// constructor calls this as its last step.
void TMovimentosObras::LigarDetalhes() {
    m_linhas = NovoDetalhe(m_dm, this, "ibtObrasMovsDetalhe", "MovimentosObras.Detalhes",
                           "OBRAS_MOVIMENTOS_DETALHE", "GEN_OBRAS_MOVIMENTOS_DETALHE_ID");
    m_anexos = NovoDetalhe(m_dm, this, "ibtObrasMovsAnexos", "MovimentosObras.Anexos", "OBRAS_MOVIMENTOS_ANEXOS",
                           "GEN_OBRAS_MOVIMENTOS_ANEXOS_ID");
    for (FibDataSet* ds : {m_linhas, m_anexos}) {
        // The parent is -1 until a movement is shown; SeguirMovimento puts the real ID in when it
        // opens the rows.
        ds->setParam(QStringLiteral("PARENT_ID"), qint64(-1));
        ds->prepareFields();
        ds->generateModifySql();
        // Passing true also checks the right to create. Edit and delete pass false and check their
        // own right, so that someone who may change rows but not add them can still edit.
        ds->beforeInsert.add([this](DataSet&) { PodeMexerNoDetalhe(true); });
        ds->beforeEdit.add([this](DataSet&) {
            PodeMexerNoDetalhe(false);
            if (!m_rights->Altera(Registo().menu)) throw Abort();
        });
        ds->beforeDelete.add([this](DataSet&) {
            PodeMexerNoDetalhe(false);
            if (!m_rights->Elimina(Registo().menu)) throw Abort();
            // Asked last, so nobody is made to confirm a deletion that would then be refused.
            if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
        });
    }
    m_linhas->fieldByName(QStringLiteral("CODIGO")).setUpperCase(true);
    m_linhas->fieldByName(QStringLiteral("REFERENCIA")).setUpperCase(true);
    m_linhas->onNewRecord.add([this](DataSet& ds) { NovaLinha(ds); });
    m_linhas->onFieldChange.add([this](Field& f) {
        // RecalcDetalhe and LocateArtigo set these same fields, and each setting comes back here;
        // without this test they would call themselves again.
        if (m_recalculando) return;
        if (EhCampo(f.name(), {"QTD", "PRECO", "DESCONTO", "IMPOSTO_TAXA", "IMPOSTO_VALOR"}))
            RecalcDetalhe(f.dataSet());
        else if (EhCampo(f.name(), {"CODIGO"}))
            LocateArtigo(f.dataSet(), f.dataSet().value(f.name()).toString());
    });
    // Amounts are worked out again before the row is written, whatever the last edit was. The flag
    // is raised only afterwards, since RecalcDetalhe manages it by itself. A line whose code is
    // blank loses its article reference too, so it stands as free text instead of pointing to an
    // article no longer named.
    m_linhas->beforePost.add([this](DataSet& ds) {
        RecalcDetalhe(ds);
        m_recalculando = true;
        ds.setValue(QStringLiteral("PARENT_ID"), m_movs->value(QStringLiteral("ID")));
        if (ds.value(QStringLiteral("CODIGO")).toString().trimmed().isEmpty())
            ds.setValue(QStringLiteral("REF_ARTIGO"), QVariant());
        m_recalculando = false;
    });

    // An attachment carries the works as well as the movement, both copied from the movement at
    // the time of posting.
    m_anexos->beforePost.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("PARENT_ID"), m_movs->value(QStringLiteral("ID")));
        ds.setValue(QStringLiteral("OBRA_ID"), m_movs->value(QStringLiteral("OBRA_ID")));
    });
    // The content goes by the attachment's ID in a short transaction of its own, once
    // the row is written; a file that cannot be read keeps the row in edit and says why.
    m_anexosBlob = std::make_unique<AnexoBlobTableOwn>(m_dm.WorkDatabase(), QStringLiteral("OBRAS_MOVIMENTOS_ANEXOS"));
    m_anexosBinding = std::make_unique<AnexosNotasBinding>(m_dm.Anexos(), *m_anexos, m_anexosBlob.get());

    // Lines and attachments follow the current movement.
    for (DataSet::Handler* h : {&m_movs->afterScroll, &m_movs->afterPost, &m_movs->afterCancel,
                                &m_movs->afterDelete, &m_movs->afterInsert})
        h->add([this](DataSet&) { SeguirMovimento(); });
    // With the movements closed there is nothing for a half-typed line to belong to, so it is
    // cancelled, not posted. Forgetting the movement makes the next opening read its rows afresh.
    m_movs->afterClose.add([this](DataSet&) {
        for (FibDataSet* ds : {m_linhas, m_anexos}) {
            if (ds->isEditing()) ds->cancel();
            ds->close();
        }
        m_linhasDe = QVariant();
    });
    // Keeps the shown name in step with the chosen code, taken from the look-up list and not from
    // a query. It does not test m_recalculando, so values set by code get their name too. A code
    // with no text gives a null name.
    m_movs->onFieldChange.add([this](Field& f) {
        if (f.name().compare(QLatin1String("RUBRICA_ID"), Qt::CaseInsensitive) != 0) return;
        const QString codigo = f.dataSet().value(f.name()).toString();
        const QString nome = LookupRegistry::instance().get(QStringLiteral("OBRAS_RUBRICAS_NOMES")).textOf(codigo);
        f.dataSet().setValue(QStringLiteral("NOME_RUBRICA"), nome.isEmpty() ? QVariant() : QVariant(nome));
    });
}

// Refuses by throwing, so a caller that gets past it may go on. The checks run from the works, to
// the movement, to the user's right; the first that fails is the one told.
void TMovimentosObras::PodeMexerNoDetalhe(bool inserir) {
    if (!ObraActiva()) Recusar(QString::fromUtf8("A obra está inactiva ou concluída: não aceita lançamentos."));
    // Lines and attachments hang on a saved movement.
    if (!m_movs->active() || m_movs->state() == DataSetState::Insert || m_movs->isEmpty() ||
        m_movs->value(QStringLiteral("ID")).isNull())
        Recusar(QString::fromUtf8(kGuardePrimeiro));
    if (Lancado(*m_movs)) Recusar(QString::fromUtf8(kLinhaLancada));
    if (inserir && !m_rights->Cria(Registo().menu)) throw Abort();
}

// Reopens lines and attachments for the movement now current. It is hooked to several events of
// m_movs, so it is called more often than the movement changes and must cost nothing when it has
// not.
void TMovimentosObras::SeguirMovimento() {
    // While the register loads and jumps to its last row, the scrolls on the way are ignored; the
    // loading method calls this once when it is done.
    if (m_abrindo) return;
    QVariant id;
    if (m_movs->active() && !m_movs->isEmpty() && m_movs->state() != DataSetState::Insert)
        id = m_movs->value(QStringLiteral("ID"));
    // The ID alone is not enough: on an empty register both IDs are null, yet the lines are still
    // closed while the movements are open, and they have to be opened for the grid to show its
    // columns.
    if (id == m_linhasDe && m_linhas->active() == m_movs->active()) return;
    for (FibDataSet* ds : {m_linhas, m_anexos}) {
        // What was being typed on the lines goes with the movement it belongs to; a line
        // its checks refused (the reason already shown) is dropped, not carried over.
        if (ds->isEditing()) {
            try {
                ds->checkBrowseMode();
            } catch (...) {
                if (ds->isEditing()) ds->cancel();
            }
        }
        ds->close();
    }
    m_linhasDe = id;
    if (!m_movs->active()) return;
    // A movement being typed shows no lines, and one added says why it cannot be.
    for (FibDataSet* ds : {m_linhas, m_anexos}) {
        // A null ID, from a movement being inserted or an empty register, opens the detail on
        // parent -1.
        ds->setParam(QStringLiteral("PARENT_ID"), id.isNull() ? QVariant(qint64(-1)) : id);
        ds->open();
    }
}

// The movement that lines take their defaults and rate from: the data set in Movimento when one is
// given, else the register's own.
DataSet& TMovimentosObras::MovimentoDasLinhas() const {
    return Movimento ? *Movimento : static_cast<DataSet&>(*m_movs);
}

// A new line starts as a copy of its movement's heading. The flag is up throughout, so that no
// recalculation runs on a line only half filled.
void TMovimentosObras::NovaLinha(DataSet& l) {
    const DataSet& m = MovimentoDasLinhas();
    m_recalculando = true;
    for (const char* f : {"OBRA_ID", "FRACCAO_ID", "IMPOSTO_TAXA", "TIPO_DOC", "TIPOMOV", "TIPOVALOR", "DATA",
                          "MOEDA_ID", "CAMBIO"})
        l.setValue(QString::fromLatin1(f), m.value(QString::fromLatin1(f)));
    l.setValue(QStringLiteral("PARENT_ID"), m.value(QStringLiteral("ID")));
    const QDate data = m.value(QStringLiteral("DATA")).toDate();
    // The year, month and week are derived only from a valid date; otherwise they are left as they
    // are.
    if (data.isValid()) {
        l.setValue(QStringLiteral("ANO"), data.year());
        l.setValue(QStringLiteral("MES"), data.month());
        l.setValue(QStringLiteral("SEMANA"), data.weekNumber());
    }
    l.setValue(QStringLiteral("IMPOSTO_VALOR"), 0);
    l.setValue(QStringLiteral("DESCONTO"), 0);
    m_recalculando = false;
}

// Reads the line's inputs, has CalcularValoresLinha work out the rest, and writes everything back,
// inputs included, because a button with its value x may change them. Does nothing unless the line
// is being edited.
void TMovimentosObras::RecalcDetalhe(DataSet& l, TBotaoValor botao, double x) {
    if (!l.isEditing()) return;
    // The earlier state is restored at the end, not simply cleared, so a caller that already had
    // the flag up keeps it up.
    const bool antes = m_recalculando;
    m_recalculando = true;
    TValoresLinha d;
    d.qtd = l.value(QStringLiteral("QTD")).toDouble();
    d.preco = l.value(QStringLiteral("PRECO")).toDouble();
    d.desconto = l.value(QStringLiteral("DESCONTO")).toDouble();
    d.impostoValor = l.value(QStringLiteral("IMPOSTO_VALOR")).toDouble();
    d.impostoTaxa = l.value(QStringLiteral("IMPOSTO_TAXA")).toDouble();
    const QVariant tv = l.value(QStringLiteral("TIPOVALOR"));
    // The line's rate is its movement's: what the line carries, else the movement's.
    QVariant cambio = l.value(QStringLiteral("CAMBIO"));
    const DataSet& m = MovimentoDasLinhas();
    if (cambio.isNull() && m.active() && !m.isEmpty()) cambio = m.value(QStringLiteral("CAMBIO"));
    // A missing value type is passed as no value, not as 0, because 0 is a value type of its own.
    const TValoresLinha v = CalcularValoresLinha(d, tv.isNull() ? std::nullopt : std::optional<int>(tv.toInt()),
                                                 cambio.toDouble(), botao, x);
    l.setValue(QStringLiteral("QTD"), v.qtd);
    l.setValue(QStringLiteral("PRECO"), v.preco);
    l.setValue(QStringLiteral("DESCONTO"), v.desconto);
    l.setValue(QStringLiteral("IMPOSTO_VALOR"), v.impostoValor);
    l.setValue(QStringLiteral("IMPOSTO_TAXA"), v.impostoTaxa);
    l.setValue(QStringLiteral("TOTAL"), v.total);
    l.setValue(QStringLiteral("QTD_TOTAL"), v.qtdTotal);
    l.setValue(QStringLiteral("PRECO_BASE"), v.precoBase);
    l.setValue(QStringLiteral("DESCONTO_BASE"), v.descontoBase);
    l.setValue(QStringLiteral("IMPOSTO_VALOR_BASE"), v.impostoValorBase);
    l.setValue(QStringLiteral("TOTAL_BASE"), v.totalBase);
    m_recalculando = antes;
}

// Fills the line from an article code: first as the article's own code, then as an alternative
// code. Whichever was typed, the line ends up with the code read from the article itself.
void TMovimentosObras::LocateArtigo(DataSet& l, const QString& codigoDado) {
    if (!l.isEditing()) return;
    const QString codigo = codigoDado.trimmed().toUpper();
    // Remembers the last article found, so the same code on the next line costs no query. A code
    // that was not found is not remembered and is looked up again each time.
    const auto ler = [this](const QString& c) {
        if (c == m_artigoCodigo && !m_artigo.isEmpty()) return true;
        m_artigo.clear();
        m_artigoCodigo.clear();
        if (c.isEmpty()) return false;
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, WorksSql("MovimentosObras.Artigo"));
        q.setParam(QStringLiteral("CODIGO"), c);
        q.execute();
        // The columns are used by position further down: code, designation, unit, price and
        // article type, so the statement must keep this order.
        if (q.next())
            for (int i = 0; i < 5; ++i) m_artigo << q.value(i);
        q.close();
        tr.commit();
        if (!m_artigo.isEmpty()) m_artigoCodigo = c;
        return !m_artigo.isEmpty();
    };
    bool achou = ler(codigo);
    if (!achou && !codigo.isEmpty()) {
        // An alternative code: the movement's supplier's, else the first held.
        QVariant artigo;
        const DataSet& m = MovimentoDasLinhas();
        const QVariant entidade = m.active() ? m.value(QStringLiteral("ENTIDADE_ID")) : QVariant();
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, WorksSql("MovimentosObras.CodigosAlternativos"));
        q.setParam(QStringLiteral("CODIGO"), codigo);
        q.execute();
        bool primeiro = true;
        // The first row is held in case no row matches the movement's entity. With rows for
        // entities 7 and 9 and a movement of entity 9, the second row wins; with entity 5, or
        // none, the first does.
        while (q.next()) {
            if (primeiro) artigo = q.value(0);
            primeiro = false;
            if (!entidade.isNull() && q.value(1) == entidade) {
                artigo = q.value(0);
                break;
            }
        }
        q.close();
        tr.commit();
        // The article found goes through the same reading, so it is remembered under its own code
        // and not under the alternative one.
        if (!artigo.isNull()) achou = ler(artigo.toString());
    }
    const bool antes = m_recalculando;
    // Setting CODIGO below would otherwise start this look-up again from the field-change handler.
    m_recalculando = true;
    // An unknown or blank code clears the reference, the code and the designation; the quantity
    // and price already on the line stay.
    if (!achou) {
        l.setValue(QStringLiteral("REF_ARTIGO"), QVariant());
        l.setValue(QStringLiteral("CODIGO"), QString());
        l.setValue(QStringLiteral("DESIGNACAO"), QString());
        m_recalculando = antes;
        return;
    }
    l.setValue(QStringLiteral("REF_ARTIGO"), m_artigo[0]);
    l.setValue(QStringLiteral("CODIGO"), m_artigo[0]);
    l.setValue(QStringLiteral("DESIGNACAO"), m_artigo[1]);
    // A found article always resets the line to one unit at the article's price, with a null price
    // taken as 0.
    l.setValue(QStringLiteral("QTD"), 1);
    l.setValue(QStringLiteral("UNIDADE"), m_artigo[2]);
    l.setValue(QStringLiteral("PRECO"), m_artigo[3].isNull() ? QVariant(0) : m_artigo[3]);
    l.setValue(QStringLiteral("TOTAL"), m_artigo[3].isNull() ? QVariant(0) : m_artigo[3]);
    l.setValue(QStringLiteral("TIPO_ARTIGO"), m_artigo[4]);
    m_recalculando = antes;
    // Runs after the fields are in place, so the discount, tax and rate the line already carries
    // are taken into the total and the base amounts.
    RecalcDetalhe(l);
}

// Needs the fields of both data sets to exist, so it follows the opening of the movements. A
// setting that is null counts as 2 decimals, while a stored 0 is kept as no decimals.
void TMovimentosObras::ApplyDecimals() {
    const QVariant q = m_dm.GetTabGeralField(QStringLiteral("M_DECIMAIS_QTD"));
    const QVariant p = m_dm.GetTabGeralField(QStringLiteral("M_DECIMAIS_PRECO"));
    const int casasQtd = q.isNull() ? 2 : q.toInt();
    const int casasPreco = p.isNull() ? 2 : p.toInt();
    for (const char* f : {"QTD", "QTD_FACTOR", "QTD_A", "QTD_B", "QTD_C", "QTD_ABC", "QTD_TOTAL"})
        SetFieldDecimals(m_linhas->findField(QString::fromLatin1(f)), casasQtd);
    for (const char* f : {"PRECO", "TOTAL", "IMPOSTO_VALOR"})
        SetFieldDecimals(m_linhas->findField(QString::fromLatin1(f)), casasPreco);
    // The line's discount is an amount as the movement's is.
    SetFieldDecimals(m_linhas->findField(QStringLiteral("DESCONTO")), 2);
    for (const char* f : {"VALOR", "DESCONTO", "IMPOSTO_VALOR", "TOTAL"})
        SetFieldDecimals(m_movs->findField(QString::fromLatin1(f)), casasPreco);
}

QString TMovimentosObras::RubricaPai(const QString& codigo) {
    return RubricaPaiObras(codigo);
}

QString TMovimentosObras::ListaRubricas() const {
    return ListaRubricasObras(m_dm);
}

// Registers the list under a fixed name, replacing the one before, and returns that name for an
// editor to refer to. A code "M2" with the text "Metro" shows as "M2 - Metro".
QString TMovimentosObras::ListaUnidades() const {
    LookupList lista;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("MovimentosObras.Unidades"));
    q.execute();
    while (q.next()) lista.add(q.value(0), q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString());
    q.close();
    tr.commit();
    LookupRegistry::instance().set(QStringLiteral("OBRAS_UNIDADES"), lista);
    return QStringLiteral("OBRAS_UNIDADES");
}

} // namespace kv
