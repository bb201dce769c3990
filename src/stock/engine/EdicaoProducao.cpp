/*
 * Carries out the editing steps of a production on the document's in-memory tables: header,
 * component lines, labour rows, articles and clients. A product code is resolved as an article or
 * a size/colour reference, written to the header and, for an article, expanded into component
 * lines; a changed quantity then recalculates those lines. Bulk writes run between BeginWorking
 * and EndWorking, and requests for serial numbers go out through callbacks once the product's
 * writes are over. Two flags stop the client and serial number steps from re-entering themselves.
 * Several methods, the name and decimals queries among them, move the article table's current row.
 */
#include "stock/engine/EdicaoProducao.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocFields.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/StockSql.h"
#include "stock/engine/Producao.h"
#include "stock/engine/RegrasLinhasStock.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <cmath>

using kv::DataSet;
using kv::FibDataSet;
using kv::MemTable;
using kv::docfields::IsOpen;
using kv::docfields::SetIf;
using kv::docfields::ValueOf;

namespace edicao_producao_int {

QString S(const char* s) {
    return QString::fromLatin1(s);
}

// The field as trimmed text; a null value gives an empty string, so callers test isEmpty() for
// both null and blank.
QString Txt(DataSet* ds, const char* campo) {
    return ValueOf(ds, S(campo)).toString().trimmed();
}

bool Flag(DataSet* ds, const char* campo) {
    return ValueOf(ds, S(campo)).toBool();
}

// Holds a flag true for a scope, also when it is left by an exception. It ends at false instead of
// the earlier value, so it must not be nested on one flag: callers test the flag before making
// one.
struct Guarda {
    bool& g;
    explicit Guarda(bool& flag) : g(flag) { g = true; }
    ~Guarda() { g = false; }
};

// Pairs BeginWorking with EndWorking on every way out of the scope, early returns and exceptions
// included.
struct Trabalho {
    TDocumento& d;
    explicit Trabalho(TDocumento& doc) : d(doc) { d.BeginWorking(); }
    ~Trabalho() { d.EndWorking(); }
};

} // namespace edicao_producao_int

namespace epi = edicao_producao_int;

TEdicaoProducao::TEdicaoProducao(TProducao& producao) : m_doc(producao) {}

bool TEdicaoProducao::Editando() const {
    FibDataSet* m = m_doc.TblDocMaster();
    return m && m->isEditing();
}

void TEdicaoProducao::LimparDetalhesProduto() {
    // The product's rows are kept at line -1.
    m_doc.EliminarMemDocNumSeries(-1);
    m_doc.EliminarMemDocGrelhas(-1);
    m_doc.EliminarMemDocLotes(-1);
}

// ---------------------------------------------------------------- the product

TProdutoEscolhido TEdicaoProducao::ArtigoProduzirChanged(const QString& codigoDado) {
    TProdutoEscolhido r;
    const QString codigo = codigoDado.trimmed();
    FibDataSet* m = m_doc.TblDocMaster();
    // The code already in the header stops here: going on would reset the quantity and append the
    // components a second time.
    if (!Editando() || codigo.isEmpty() || codigo == epi::Txt(m, "CODIGO")) return r;
    DataSet* a = m_doc.TblArtigos();
    DataSet* ref = m_doc.TblArtigosGrelhas();
    MemTable* l = m_doc.TblMemDocLinhas();
    bool pedirSeries = false;
    {
        // This scope closes before the modified mark, the answer's texts and the serial number
        // request below, so those run with the working state released.
        epi::Trabalho t(m_doc);
        if (m_doc.LocateArtigo(codigo, false)) {
            r.tipo = TProdutoEscolhido::Tipo::Artigo;
            const QString artigo = epi::Txt(a, "CODIGO");
            m->setValue(epi::S("CODIGO"), codigo);
            // While the document is loading, the code alone is written: the stored unit, quantity
            // and details stay, and no components are appended.
            if (!m_doc.IsDocLoading()) {
                for (const char* f : {"IS_REFERENCIA", "TEM_SERIES", "TEM_GRELHAS", "TEM_LOTES"})
                    SetIf(m, epi::S(f), 0);
                SetIf(m, epi::S("HOR"), QVariant());
                SetIf(m, epi::S("VER"), QVariant());
                m->setValue(epi::S("REF_ARTIGO"), artigo);
                QString un = epi::Txt(a, "UNIDADE_ID");
                if (un.isEmpty()) un = epi::Txt(a, "UNIDADE1");
                m->setValue(epi::S("UNIDADE"), un.isEmpty() ? QVariant() : QVariant(un));
                const bool grelhas = epi::Flag(a, "TEM_GRELHAS");
                // A grid article's quantity is the sum of its grid: none yet.
                m->setValue(epi::S("QTD"), grelhas ? 0.0 : 1.0);
                SetIf(m, epi::S("TEM_GRELHAS"), grelhas ? 1 : 0);
                const bool series = epi::Flag(a, "TEM_NUMSERIES");
                SetIf(m, epi::S("TEM_SERIES"), series ? 1 : 0);
                AutoNumSeriesProduto = series && epi::Flag(a, "AUTO_NUMSERIES");
                // The previous product's serial, grid and batch rows go before the quantity is
                // worked out for the new one.
                LimparDetalhesProduto();
                m_doc.CalcularDocQtdChanges();
                // The components come after the lines there are, as lines of their own.
                const int antes = IsOpen(l) ? l->recordCount() : 0;
                if (ActualizacaoVista) ActualizacaoVista(true);
                // Declared after the view was held, so the release reaches the window even if
                // adding the components throws.
                struct Fim {
                    const std::function<void(bool)>& f;
                    ~Fim() {
                        if (f) f(false);
                    }
                } fim{ActualizacaoVista};
                // A new line not typed in yet is no component: it gives way to them.
                if (l && l->state() == kv::DataSetState::Insert && epi::Txt(l, "Codigo").isEmpty())
                    l->cancel();
                else if (l && l->isEditing())
                    l->post();
                // The article is located again by the code copied earlier, so the components do
                // not depend on which row the article table was left on by the cancel or post
                // above.
                if (m_doc.LocateArtigo(artigo, false))
                    m_doc.CheckComposto(artigo, -1,
                                        TipoCompostoBit(tcComposto) | TipoCompostoBit(tcAgregado));
                // The difference in line count, not a count of components: 3 lines before and 5
                // after give 2.
                r.componentesAcrescentados = (IsOpen(l) ? l->recordCount() : 0) - antes;
                pedirSeries = true;
            }
        } else if (ref && m_doc.LocateArtigoGrelhas(codigo) &&
                   m_doc.LocateArtigo(epi::Txt(ref, "CODIGO"), false)) {
            // The reference's row gave the article code, and locating that article put the article
            // table on it, so the unit below is the article's. No components are appended on this
            // path.
            r.tipo = TProdutoEscolhido::Tipo::Referencia;
            LimparDetalhesProduto();
            AutoNumSeriesProduto = false;
            m->setValue(epi::S("CODIGO"), codigo);
            SetIf(m, epi::S("IS_REFERENCIA"), 1);
            m->setValue(epi::S("REF_ARTIGO"), epi::Txt(ref, "CODIGO"));
            SetIf(m, epi::S("TEM_SERIES"), 0);
            SetIf(m, epi::S("TEM_GRELHAS"), 0);
            SetIf(m, epi::S("HOR"), epi::Txt(ref, "HOR"));
            SetIf(m, epi::S("VER"), epi::Txt(ref, "VER"));
            QString un = epi::Txt(a, "UNIDADE_ID");
            if (un.isEmpty()) un = epi::Txt(a, "UNIDADE1");
            m->setValue(epi::S("UNIDADE"), un.isEmpty() ? QVariant() : QVariant(un));
            // A quantity already typed is kept for a reference; 0 or null becomes 1.
            if (ValueOf(m, epi::S("QTD")).toDouble() == 0) m->setValue(epi::S("QTD"), 1.0);
            m_doc.CalcularDocQtdChanges();
        } else {
            // The product's identity and flags are cleared, while QTD and the component lines stay
            // as they were.
            r.tipo = TProdutoEscolhido::Tipo::Desconhecido;
            LimparDetalhesProduto();
            SetIf(m, epi::S("IS_REFERENCIA"), 0);
            for (const char* f : {"CODIGO", "REF_ARTIGO", "HOR", "VER", "UNIDADE"})
                SetIf(m, epi::S(f), QVariant());
            for (const char* f : {"TEM_SERIES", "TEM_LOTES", "TEM_GRELHAS"}) SetIf(m, epi::S(f), 0);
            AutoNumSeriesProduto = false;
        }
    }
    m_doc.SetIsModified(true);
    r.nome = NomeDoProduto();
    r.qtdSoLeitura = QuantidadeSoLeitura();
    r.qtdDecimais = QuantidadeDecimal();
    // Left until here because the callback may open on the finished header; pedirSeries is set by
    // the article path alone, and not while loading.
    if (pedirSeries) NumSeriesProduto(false);
    return r;
}

QString TEdicaoProducao::NomeDoProduto() const {
    FibDataSet* m = m_doc.TblDocMaster();
    if (!IsOpen(m) || (m->isEmpty() && !m->isEditing())) return {};
    // REF_ARTIGO comes first because for a reference CODIGO holds the reference's own code. An
    // article "Camisa" with size "M" and colour "Azul" gives " Camisa  M  Azul".
    const QString artigo =
        epi::Txt(m, "REF_ARTIGO").isEmpty() ? epi::Txt(m, "CODIGO") : epi::Txt(m, "REF_ARTIGO");
    if (artigo.isEmpty() || !m_doc.LocateArtigo(artigo, false)) return {};
    QString nome = epi::Txt(m_doc.TblArtigos(), "NOME");
    if (epi::Flag(m, "IS_REFERENCIA"))
        nome += QStringLiteral("  ") + epi::Txt(m, "HOR") + QStringLiteral("  ") + epi::Txt(m, "VER");
    return QStringLiteral(" ") + nome;
}

bool TEdicaoProducao::QuantidadeSoLeitura() const {
    FibDataSet* m = m_doc.TblDocMaster();
    // A reference stands for a single size and colour, so its quantity is typed even if the grid
    // flag is set.
    return IsOpen(m) && epi::Flag(m, "TEM_GRELHAS") && !epi::Flag(m, "IS_REFERENCIA");
}

// Decimals are allowed unless the article is found with a TIPO_QTD of 0; a closed header, no
// product or an unknown article all give true.
bool TEdicaoProducao::QuantidadeDecimal() const {
    FibDataSet* m = m_doc.TblDocMaster();
    if (!IsOpen(m)) return true;
    const QString artigo = epi::Txt(m, "REF_ARTIGO");
    if (artigo.isEmpty() || !m_doc.LocateArtigo(artigo, false)) return true;
    return ValueOf(m_doc.TblArtigos(), epi::S("TIPO_QTD")).toInt() != 0;
}

void TEdicaoProducao::QuantidadeAlterada() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!Editando()) return;
    // The total quantity comes before the lines, and is worked out even when there are no lines
    // open.
    m_doc.CalcularDocQtdChanges();
    if (!IsOpen(l)) return;
    epi::Trabalho t(m_doc);
    if (ActualizacaoVista) ActualizacaoVista(true);
    l->checkBrowseMode();
    const int pos = l->recNo();
    l->disableControls();
    // On the way out the row is restored first, while controls are still off, then controls come
    // back and the window is released. The range check covers an empty table. Being declared after
    // the working scope, this ends before it.
    struct Fim {
        MemTable* l;
        int pos;
        const std::function<void(bool)>& f;
        ~Fim() {
            if (pos >= 0 && pos < l->recordCount()) l->setRecNo(pos);
            l->enableControls();
            if (f) f(false);
        }
    } fim{l, pos, ActualizacaoVista};
    for (l->first(); !l->eof(); l->next()) {
        try {
            l->edit();
            m_doc.CalcularDocLinhaChanges(l);
            l->post();
        } catch (const std::exception&) {
            // Dropping the edit leaves this line with its old values and lets the loop go on to
            // the next one.
            l->cancel();
        }
    }
}

void TEdicaoProducao::UnidadeAlterada() {
    if (!Editando()) return;
    m_doc.UpdateDocQtdFactor();
    m_doc.CalcularDocQtdChanges();
}

// ---------------------------------------------------------------- the components' warehouse

bool TEdicaoProducao::MudarArmazem(TRegrasLinhasStock& regras, const QVariant& armazem) {
    MemTable* l = m_doc.TblMemDocLinhas();
    // Each line's warehouse before the move, by line number. It has to be read now, since
    // afterwards the lines no longer tell which of them moved.
    QHash<int, QVariant> antes;
    if (IsOpen(l)) {
        l->checkBrowseMode();
        const kv::Bookmark at = l->bookmark();
        for (l->first(); !l->eof(); l->next())
            antes.insert(ValueOf(l, epi::S("Linha")).toInt(), ValueOf(l, epi::S("Armazem")));
        if (at && l->bookmarkValid(at)) l->gotoBookmark(at);
    }
    // A refusal leaves before any serial number or batch is deleted.
    if (!regras.MudarArmazem(armazem)) return false;
    epi::Trabalho t(m_doc);
    for (auto it = antes.cbegin(); it != antes.cend(); ++it)
        if (it.value().toInt() != armazem.toInt()) {
            m_doc.EliminarMemDocNumSeries(it.key());
            m_doc.EliminarMemDocLotes(it.key());
        }
    return true;
}

// ---------------------------------------------------------------- the client

TClienteMostrado TEdicaoProducao::MostrarCliente(const QString& tituloJanela) {
    TClienteMostrado r;
    FibDataSet* m = m_doc.TblDocMaster();
    const bool linha = IsOpen(m) && (!m->isEmpty() || m->isEditing());
    const QString pk = linha ? epi::Txt(m, "CLIENTE_PK") : QString();
    // A call arriving from inside SetEntidade skips this block and just builds the texts from the
    // client the document has by then.
    if (!m_cliente) {
        // Giving the document an inactive client clears the key, which comes back here.
        epi::Guarda g(m_cliente);
        const QVariant valor = pk.isEmpty() ? QVariant() : QVariant(pk);
        if (valor != m_doc.Entidade()) m_doc.SetEntidade(valor);
    }
    const QVariant entidade = m_doc.Entidade();
    FibDataSet* e = m_doc.TblEntidades();
    if (!entidade.isNull() && e && m_doc.LocateEntidade(entidade)) {
        const QString nome = epi::Txt(e, "NOME");
        // An inactive client is reported as such while editing; a production merely being viewed
        // still shows the client's name.
        r.inactivo = epi::Flag(e, "INACTIVO") && Editando();
        r.nome = r.inactivo ? QString::fromUtf8(kClienteInactivo) : nome;
    } else {
        r.emFalta = true;
        r.nome = QString::fromUtf8(kClienteEmFalta);
    }
    r.titulo = tituloJanela + QStringLiteral(" - ") + r.nome;
    return r;
}

QString TEdicaoProducao::ClienteVizinho(const QString& pk, int direccao) const {
    static const char* const kPassos[] = {"Producoes.ClientePrimeiro", "Producoes.ClienteAnterior",
                                          "Producoes.ClienteSeguinte", "Producoes.ClienteUltimo"};
    // With no client there is nothing to be before or after, so both steps become the first;
    // asking for the last still works.
    if (pk.isEmpty() && (direccao == 1 || direccao == 2)) direccao = 0;
    // Keeps the index inside the table of statements: -1 becomes 0 and 7 becomes 3.
    direccao = std::clamp(direccao, 0, 3);
    // Stays the answer when the select finds no row, which is how either end of the list gives
    // back the same client.
    QString r = pk;
    kv::db::Transaction tr(m_doc.DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
    kv::db::Query q(tr, StockSql(kPassos[direccao]));
    if (direccao == 1 || direccao == 2) q.setParam(QStringLiteral("PK"), pk);
    q.execute();
    if (q.next()) r = q.value(0).toString().trimmed();
    tr.commit();
    return r;
}

// ---------------------------------------------------------------- labour rows

void TEdicaoProducao::NovaLinhaTempo() {
    MemTable* t = m_doc.TblMemDocTempos();
    if (!t || !t->isEditing()) return;
    epi::Trabalho w(m_doc);
    // Read once, so the task's date, start and end agree even if midnight passes meanwhile.
    const QDate hoje = QDate::currentDate();
    SetIf(t, epi::S("TECNICO_PK"), ValueOf(m_doc.TblDocMaster(), epi::S("TECNICO_PK")));
    SetIf(t, epi::S("DATA_TAREFA"), hoje);
    SetIf(t, epi::S("INICIO"), QDateTime(hoje, QTime(0, 0)));
    SetIf(t, epi::S("FIM"), QDateTime(hoje, QTime(0, 0)));
    SetIf(t, epi::S("DURACAO"), QTime(0, 0));
    for (const char* f : {"HORAS", "VALOR_HORA", "VALOR_TOTAL"}) SetIf(t, epi::S(f), 0.0);
    SetIf(t, epi::S("DURACAO_HORAS"), TextoDuracao(0));
    SetIf(t, epi::S("ReadOnly"), false);
}

// ---------------------------------------------------------------- serial numbers

bool TEdicaoProducao::PedeNumSeries(bool produto, int delta, bool autoNumSeries) {
    // The product enters when D is 1; the components then leave, and the reverse.
    const bool entra = produto ? delta == 1 : delta == -1;
    return !(autoNumSeries && entra);
}

void TEdicaoProducao::NumSeriesProduto(bool mostrar) {
    FibDataSet* m = m_doc.TblDocMaster();
    // The flag is shared with the component's request, so neither can start while the other's
    // callback is running.
    if (m_numSeries || !IsOpen(m) || epi::Txt(m, "CODIGO").isEmpty() || !epi::Flag(m, "TEM_SERIES")) return;
    epi::Guarda g(m_numSeries);
    const int delta = m_doc.Doc_StkDelta();
    if (mostrar && !Editando()) {
        if (MostrarNumerosSerieProduto) MostrarNumerosSerieProduto();
        return;
    }
    // Automatic numbering silences the unprompted request alone; a call with mostrar goes on to
    // the dialog.
    if (!mostrar && !PedeNumSeries(true, delta, AutoNumSeriesProduto)) return;
    if (NumerosSerieProduto) NumerosSerieProduto(delta == 1, mostrar);
}

void TEdicaoProducao::NumSeriesComponente(bool mostrar) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (m_numSeries || !IsOpen(l) || l->isEmpty() || !epi::Flag(l, "Tem_Series")) return;
    if (!mostrar && epi::Txt(l, "Codigo").isEmpty()) return;
    epi::Guarda g(m_numSeries);
    const int delta = m_doc.Doc_StkDelta();
    if (mostrar && !Editando()) {
        if (MostrarNumerosSerieComponente) MostrarNumerosSerieComponente();
        return;
    }
    if (!mostrar && !PedeNumSeries(false, delta, epi::Flag(l, "AUTO_NUMSERIES"))) return;
    double custo = 0;
    // With no callback, or when it returns false, the line's cost stays untouched.
    if (!NumerosSerieComponente || !NumerosSerieComponente(delta == -1, mostrar, custo)) return;
    if (!epi::Flag(l, "CUSTO_NUMSERIES")) return;
    // The line may have been posted already, so it is reopened to take the cost. The flag is still
    // held during the post below, so a call back into this method from there returns at once
    // instead of asking again.
    if (!l->isEditing()) l->edit();
    l->setValue(epi::S("Custo_Un"), custo);
    m_doc.CalcularDocLinhaChanges(l);
    l->post();
}
