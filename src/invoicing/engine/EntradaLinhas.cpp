/*
 * Resolves a product code into a filled document line, then handles what hangs on that line: lots,
 * serial numbers, grid, VAT exemption text, entity checks and bulk entry from text. A typed code
 * enters at ProdutoChanged, which holds the guard and hands over to ResolverCodigoLinha; that
 * places the article table on a row, and PreencherLinhaArtigo fills the line from wherever the
 * table then stands, so a locate has to come before a fill. The import drives the same path once
 * per text line, with the engine marked as working and the controls disabled. The flags in
 * TGuardasLinha are shared by reference and tell one step that another is under way.
 */
#include "invoicing/engine/EntradaLinhas.h"

#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocUtils.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/DireitosDoc.h"
#include "platform/data/Cp1252.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QRegularExpression>
#include <algorithm>

using kv::DataSet;
using kv::MemTable;
using namespace kv::camposlinha;

namespace {

// Holds a step's guard for its length.
struct Guarda {
    bool& g;
    explicit Guarda(bool& flag) : g(flag) { g = true; }
    // Clears the flag instead of restoring its earlier value. A second Guarda on a flag already
    // held would release it too early, so a step that can be re-entered tests its flag before
    // building one.
    ~Guarda() { g = false; }
};

} // namespace

// Keeps references only: the data module, the document and the guards belong to the caller and
// must outlive this object.
TEntradaLinhas::TEntradaLinhas(TMyDM& dm, TDocumento& documento, TGuardasLinha& guardas)
    : m_dm(dm), m_doc(documento), m_guardas(guardas) {}

// ---------------------------------------------------------------- a code in a line

bool TEntradaLinhas::ProdutoChanged(const QString& codigo, bool pesquisaForcada) {
    // A call arriving while another code is being resolved returns false without touching the
    // line; this is what stops the CODIGO writes made further down from starting a new resolution.
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !l->isEditing() || m_guardas.ProdutoChanged) return false;
    Guarda guarda(m_guardas.ProdutoChanged);
    if (ActualizacaoVista) ActualizacaoVista(true);
    struct Fim {
        // Declared after the guard, so it is destroyed first: the window gets its closing false
        // while ProdutoChanged is still set, on every way out including an exception.
        const std::function<void(bool)>& f;
        ~Fim() {
            if (f) f(false);
        }
    } fim{ActualizacaoVista};
    const bool resultado = ResolverCodigoLinha(codigo, pesquisaForcada);
    if (resultado && CompostosExpandidos != 0) {
        // The components are appended after the aggregate; the user goes on with the
        // aggregate's own line (its quantity is theirs), not with its last component.
        const int pai = Val(l, "LINHA").toInt();
        // LINHA is read before the components are appended, because appending moves the cursor and
        // the parent could no longer be identified from the current row.
        if (m_doc.CheckComposto(codigo, pai, CompostosExpandidos))
            l->locate(QStringLiteral("LINHA"), pai);
    }
    return resultado;
}

// Tries the code in a fixed order: size/colour reference, article, alternative code, equivalent
// code and, only with pesquisaForcada, the picker. It neither takes nor tests the ProdutoChanged
// guard, so LinhaAssociada can call it for a child line while the parent's resolution still holds
// that guard.
bool TEntradaLinhas::ResolverCodigoLinha(const QString& codigo, bool pesquisaForcada) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l) return false;
    if (!l->isEditing()) l->edit();
    enum { lLinha, lCodigo, lReferencia, lRefArtigo, lGrelhas, lHor, lVer, nLinha };
    thread_local kv::docfields::CamposFixos<nLinha> naLinha(
        {"LINHA", "CODIGO", "IS_REFERENCIA", "REF_ARTIGO", "TEM_GRELHAS", "HOR", "VER"});
    const std::array<kv::Field*, nLinha>& cl = naLinha.de(l);
    const int linha = cl[lLinha] ? cl[lLinha]->value().toInt() : 0;
    // Grid, serial numbers and lots are stored by line number and belong to the old article, so a
    // different code drops them. The comparison ignores case: typing "ab1" over "AB1" keeps them.
    if (codigo.toUpper() != TxtDe(cl[lCodigo]).toUpper()) {
        m_doc.EliminarMemDocGrelhas(linha);
        m_doc.EliminarMemDocNumSeries(linha);
        m_doc.EliminarMemDocLotes(linha);
    }
    bool resultado = false;
    if (!codigo.isEmpty()) {
        m_guardas.CurRecID = linha;
        DataSet* a = m_doc.TblArtigos();
        DataSet* ref = m_doc.TblArtigosGrelhas();
        enum { aCodigo, aSubstituto, aInactivo, aAssociado, nArtigo };
        thread_local kv::docfields::CamposFixos<nArtigo> noArtigo(
            {"CODIGO", "ARTIGO_SUBSTITUTO", "INACTIVO", "ARTIGO_ASSOCIADO"});
        enum { rCodigo, rHor, rVer, nRef };
        thread_local kv::docfields::CamposFixos<nRef> naReferencia({"CODIGO", "HOR", "VER"});
        // Asked after each locate: a look-up may open its table again.
        const auto ca = [&](int i) { return noArtigo.de(a)[i]; };
        const auto cr = [&](int i) { return naReferencia.de(ref)[i]; };
        // The order matters: the first locate places the reference table, and the second looks up
        // the article named in that row. If either fails, the code is tried as a plain article.
        if (ref && m_doc.LocateArtigoGrelhas(codigo) && m_doc.LocateArtigo(TxtDe(cr(rCodigo)), false)) {
            // A size/colour reference: its article, its size and colour.
            SetDe(cl[lReferencia], true);
            SetDe(cl[lRefArtigo], TxtDe(cr(rCodigo)));
            SetDe(cl[lGrelhas], false);
            SetDe(cl[lHor], TxtDe(cr(rHor)));
            SetDe(cl[lVer], TxtDe(cr(rVer)));
            // IS_REFERENCIA must already be set here, since the fill reads it to decide whether
            // CODIGO shows the reference. The fill's result is not used: an inactive article still
            // counts as resolved, which is why the import also tests for an empty CODIGO.
            PreencherLinhaArtigo(-1);
            resultado = true;
        } else if (m_doc.LocateArtigo(codigo, false)) {
            SetDe(cl[lReferencia], false);
            const QString substituto = TxtDe(ca(aSubstituto));
            // The substitute for lack of stock is offered only on document types with TIPO_STK -1.
            if (!substituto.isEmpty() && Val(m_doc.TblDocMaster(), "TIPO_STK").toInt() == -1) {
                const QVariant armazem = Val(l, "ARMAZEM");
                const double stock = m_doc
                                         .GetStockArtigo(Txt(a, "CODIGO"), codigo, armazem, false, false,
                                                         Flag(l, "IS_REFERENCIA"))
                                         .toDouble();
                const double stockSubstituto =
                    m_doc.GetStockArtigo(substituto, substituto, armazem, false, false, false).toDouble();
                // Asked only when the article has nothing and the substitute has something: 0
                // against 5 asks, 1 against 5 does not, whatever quantity the line will carry. If
                // the accepted substitute cannot be located, the table goes back to the original
                // article.
                if (stock <= 0 && stockSubstituto > 0 &&
                    kv::AskConfirm(QStringLiteral(
                        "O artigo indicado não tem quantidade suficiente!\rQuer o artigo substituto?")) &&
                    !m_doc.LocateArtigo(substituto, false))
                    m_doc.LocateArtigo(codigo, false);
            }
            // Read again only where the substitute may have been taken instead.
            const QString substitutoActual = substituto.isEmpty() ? substituto : TxtDe(ca(aSubstituto));
            // This looks at the article the table stands on now. When a substitute was just taken
            // and is itself inactive, the question concerns that article's own substitute.
            if (!substitutoActual.isEmpty() && FlagDe(ca(aInactivo)) &&
                kv::AskConfirm(
                    QStringLiteral("O artigo indicado está Inactivo!\rQuer o artigo substituto?")) &&
                !m_doc.LocateArtigo(substitutoActual, false))
                m_doc.LocateArtigo(codigo, false);
            // Taken from the table and not from the typed code, so an accepted substitute is what
            // the line refers to.
            SetDe(cl[lRefArtigo], TxtDe(ca(aCodigo)));
            PreencherLinhaArtigo(-1);
            resultado = true;
        } else {
            // The equivalent is asked for only when the alternative gave an empty code. An
            // alternative that is returned but cannot be located does not fall back to the
            // equivalent.
            QString outro = ResolverAlternativo ? ResolverAlternativo(codigo) : QString();
            if (outro.isEmpty() && ResolverEquivalente) outro = ResolverEquivalente(codigo);
            if (!outro.isEmpty() && m_doc.LocateArtigo(outro, false)) {
                Set(l, "IS_REFERENCIA", false);
                Set(l, "REF_ARTIGO", Txt(a, "CODIGO"));
                PreencherLinhaArtigo(-1);
                resultado = true;
            } else if (pesquisaForcada) {
                const QString escolhido = SearchProdutos(codigo, Val(l, "ARMAZEM"));
                if (l->controlsDisabled() || escolhido.isEmpty() || !m_doc.LocateArtigo(escolhido, false)) {
                    // LimparLinha, run at the end for an unresolved code, leaves DESCRICAO alone,
                    // so this message stays visible beside the code that was typed.
                    Set(l, "DESCRICAO", QString::fromUtf8(kNaoExistente));
                    Set(l, "REF_ARTIGO", QString());
                } else {
                    Set(l, "IS_REFERENCIA", false);
                    Set(l, "REF_ARTIGO", Txt(a, "CODIGO"));
                    PreencherLinhaArtigo(-1);
                    resultado = true;
                }
            } else {
                Set(l, "DESCRICAO", QString::fromUtf8(kNaoEncontrado));
            }
        }
        // Runs after the fill, while the article table still stands on the parent's article.
        // Resolving the child moves that table, so ARTIGO_ASSOCIADO is copied out first.
        if (resultado) {
            const QString associado = TxtDe(ca(aAssociado));
            if (!associado.isEmpty()) LinhaAssociada(associado);
        }
    }
    // An empty code also ends here: it is never looked up, so erasing the code clears the line's
    // article data and returns false.
    if (!resultado) LimparLinha(codigo);
    return resultado;
}

// Adds the associated article as a child of the current line. The parent is posted first, since
// appending needs a finished row, and its LINHA is kept because the cursor then moves to the
// child.
void TEntradaLinhas::LinhaAssociada(const QString& associado) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (l->isEditing()) l->post();
    const int pai = Val(l, "LINHA").toInt();
    if (!l->isEditing()) l->append();
    // The search is forced, so an associated code that is not found opens the picker. If that
    // gives nothing either, the appended row is cancelled and the parent stays as it was posted.
    if (!ResolverCodigoLinha(associado, true)) {
        l->cancel();
        return;
    }
    if (!l->isEditing()) l->edit();
    Set(l, "PARENT_LINHA", pai);
    l->post();
    // The parent line learns it has children; a failure there undoes only that edit.
    MemTable* pais = m_doc.TblMemDocTempLinhas();
    if (!pais) return;
    try {
        if (!pais->active()) pais->open();
        if (pais->locate(QStringLiteral("LINHA"), pai)) {
            pais->edit();
            Set(pais, "TEM_LINHAS", true);
            pais->post();
        }
    } catch (const std::exception&) {
        if (pais->isEditing()) pais->cancel();
    }
}

// Takes the article out of the line but keeps the typed code, so the user can correct it.
// REF_ARTIGO empty and TIPO_CODIGO -1 mark a line without an article. Does nothing when the line
// is not being edited.
void TEntradaLinhas::LimparLinha(const QString& codigo) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !l->isEditing()) return;
    Set(l, "TEM_LINHAS", false);
    Set(l, "CUSTO_UN", 0.0);
    for (const char* u : {"UNI1", "UNI2", "UNI3"}) Set(l, u, QString());
    for (const char* f : {"UNI1FACTOR", "UNI2FACTOR", "UNI3FACTOR"}) Set(l, f, 0.0);
    for (const char* f :
         {"TEM_SERIES", "AUTO_NUMSERIES", "CUSTO_NUMSERIES", "TEM_LOTES", "IS_REFERENCIA", "TEM_GRELHAS"})
        Set(l, f, false);
    Set(l, "LOTE", QString());
    Set(l, "CODIGO", codigo);
    Set(l, "REF_ARTIGO", QString());
    Set(l, "HOR", QString());
    Set(l, "VER", QString());
    Set(l, "TIPO_CODIGO", -1);
    const int linha = Val(l, "LINHA").toInt();
    m_doc.EliminarMemDocGrelhas(linha);
    m_doc.EliminarMemDocNumSeries(linha);
    m_doc.EliminarMemDocLotes(linha);
}

// Fills the line through UpDateLinha and then adds what depends on the entry: the reference shown
// as code, the IRS flag, the formula and the amounts. When UpDateLinha refuses, none of these run
// and the window is not told.
bool TEntradaLinhas::PreencherLinhaArtigo(int recNo) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !l->isEditing()) return false;
    // Found once per field list: a load fills every line through here.
    enum { lReferencia, lIrsDeduzir, nLinha };
    thread_local kv::docfields::CamposFixos<nLinha> naLinha({"IS_REFERENCIA", "IRS_DEDUZIR"});
    // Flag and reference text are copied before UpDateLinha writes to the line, so those writes
    // cannot change which code is shown afterwards.
    const bool referencia = FlagDe(naLinha.de(l)[lReferencia]);
    const QString ref = referencia ? Txt(m_doc.TblArtigosGrelhas(), "REFERENCIA") : QString();
    if (!m_doc.UpDateLinha(recNo)) return false;
    // A reference shows itself, not its article (written as the engine's own change).
    if (referencia && !ref.isEmpty()) {
        m_doc.BeginWorking();
        Set(l, "CODIGO", ref);
        m_doc.EndWorking();
    }
    // Only articles with TIPO_ARTIGO 1 turn the flag on; for the others the value already in the
    // line is left, not reset to false.
    if (kv::Field* irs = naLinha.de(l)[lIrsDeduzir]; irs && Val(m_doc.TblArtigos(), "TIPO_ARTIGO").toInt() == 1)
        irs->setValue(true);
    if (LinhaPreenchida) LinhaPreenchida();
    // Has to come before the calculation, so that the amounts see the measures the dialog wrote. A
    // cancelled formula is not an error: the line stays filled and is calculated with the measures
    // it has.
    PassoFormula();
    // The line shows its amounts at once, as typing a quantity would.
    if (CalcularAoPreencher) m_doc.CalcularDocLinhaChanges(l);
    return true;
}

bool TEntradaLinhas::PassoFormula(DataSet* tabela) {
    DataSet* l = tabela ? tabela : m_doc.TblMemDocLinhas();
    DataSet* a = m_doc.TblArtigos();
    thread_local kv::docfields::CamposFixos<1> campoFormula({"FORMULA_ID"}); // asked for every line filled
    const QString formulaId = TxtDe(campoFormula.de(a)[0]);
    // A batch (the text import) asks nothing.
    if (formulaId.isEmpty() || l->controlsDisabled() || !EditarFormula) return false;
    // A transaction for reading only, which lives until the method returns and so stays open while
    // the formula dialog is shown.
    kv::db::Transaction tr(m_dm.WorkDatabase(), kv::db::TransactionOptions::reading());
    kv::db::Query q(tr, InvoicingSql("EntradaLinhas.Formula"));
    q.setParam(QStringLiteral("CODIGO"), formulaId);
    q.execute();
    if (!q.next()) return false;
    const QString formula = q.value(QStringLiteral("FORMULA")).toString();
    const bool variaveis = q.value(QStringLiteral("VARIAVEIS")).toInt() != 0;
    double qa = Num(l, "Qtd_A"), qb = Num(l, "Qtd_B"), qc = Num(l, "Qtd_C");
    // The article's measures are proposed only when all three of the line are zero. A line with 2,
    // 0, 0 keeps exactly that; the zeros are not completed from the article.
    if (qa == 0 && qb == 0 && qc == 0) {
        qa = Num(a, "QTD_A");
        qb = Num(a, "QTD_B");
        qc = Num(a, "QTD_C");
    }
    double r = 0;
    // The dialog works on local copies, so cancelling leaves the row untouched.
    if (!EditarFormula(formula, r, qa, qb, qc)) return false;
    // A formula with VARIAVEIS at 0 puts 1 in Qtd_ABC and ignores the computed result, though the
    // three measures are still written.
    Set(l, "Qtd_ABC", variaveis ? r : 1.0);
    Set(l, "Qtd_A", qa);
    Set(l, "Qtd_B", qb);
    Set(l, "Qtd_C", qc);
    return true;
}

// Opens the picker only while the document itself is being edited. The guard stays set while it is
// open, and CheckEntidadeIndicada then lets everything pass, so no entity message appears over the
// picker. On success the article table is left on the chosen article.
QString TEntradaLinhas::SearchProdutos(const QString& codigo, const QVariant& armazem) {
    Guarda guarda(m_guardas.SearchProdutos);
    DataSet* m = m_doc.TblDocMaster();
    if (!m || !m->isEditing() || !EscolherArtigo) return {};
    const QString escolhido = EscolherArtigo(codigo, armazem);
    if (escolhido.isEmpty() || !m_doc.LocateArtigo(escolhido, false)) return {};
    return Txt(m_doc.TblArtigos(), "CODIGO");
}

// ---------------------------------------------------------------- lots, serial numbers, grids

void TEntradaLinhas::CheckForLotes(bool mostrar) {
    MemTable* l = m_doc.TblMemDocLinhas();
    const int delta = m_doc.Doc_StkDelta();
    // Lots matter only to documents that move stock, so a delta of 0 asks nothing.
    if (m_guardas.Lotes || !l || Txt(l, "CODIGO").isEmpty() || delta == 0 || !Flag(l, "TEM_LOTES")) return;
    Guarda guarda(m_guardas.Lotes);
    // Only stock coming in from a supplier takes the incoming lot dialog. Stock coming in from a
    // customer has delta 1 as well, but goes to the choice of a lot like an outgoing line.
    const bool compra = delta == 1 && m_doc.TipoEntidade() == teFornecedor;
    if (compra) {
        if (LoteEntrada) LoteEntrada(mostrar);
    } else {
        double custo = 0;
        if (LoteSaida && LoteSaida(mostrar, custo)) {
            l->disableControls();
            struct Fim {
                MemTable* t;
                ~Fim() { t->enableControls(); }
            } fim{l};
            if (!l->isEditing()) l->edit();
            // LOTE is read after the dialog has closed, so QtdStk becomes the stock of the lot the
            // line now holds, not the stock of the whole article.
            if (Tem(l, "QtdStk") && Tem(l, "ARMAZEM"))
                Set(l, "QtdStk",
                    m_doc.GetStockArtigo(Txt(l, "REF_ARTIGO"), Txt(l, "LOTE"), Val(l, "ARMAZEM"), true, false,
                                         false));
            // The same flag that lets serial numbers set the unit cost governs lots too; without
            // it the cost returned by the dialog is dropped.
            if (Flag(l, "CUSTO_NUMSERIES")) {
                Set(l, "CUSTO_UN", custo);
                m_doc.CalcularDocLinhaChanges(l);
            }
        }
    }
    // Recorded after a cancelled dialog as well, so it reflects what the line holds and does not
    // prove that a lot was chosen.
    m_guardas.LastLote = Txt(l, "LOTE");
}

void TEntradaLinhas::CheckForNumSeries(bool mostrar) {
    MemTable* l = m_doc.TblMemDocLinhas();
    // A delta of 0, as well as -1, counts as not incoming for the dialog.
    const bool entrada = m_doc.Doc_StkDelta() == 1;
    if (m_guardas.NumSeries || !l || Txt(l, "CODIGO").isEmpty() || !Flag(l, "TEM_SERIES")) return;
    // Incoming serial numbers of automatic numbering are made, not asked.
    if (Flag(l, "AUTO_NUMSERIES") && entrada && !SeriesContadas) return;
    if (!NumerosSerie) return;
    Guarda guarda(m_guardas.NumSeries);
    double custo = 0;
    // The cost is written only when the dialog was accepted and the line takes its cost from
    // serial numbers; the line is then recalculated, since its sums were made with the old cost.
    if (NumerosSerie(entrada, mostrar, custo) && Flag(l, "CUSTO_NUMSERIES")) {
        if (!l->isEditing()) l->edit();
        Set(l, "CUSTO_UN", custo);
        m_doc.CalcularDocLinhaChanges(l);
    }
}

// Shows the serial numbers on request. Unlike CheckForNumSeries it does not look at
// AUTO_NUMSERIES, so automatically numbered lines can be opened too. It shares that method's
// guard, so the two cannot overlap.
void TEntradaLinhas::VerNumSeries() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !Flag(l, "TEM_SERIES") || m_guardas.NumSeries) return;
    Guarda guarda(m_guardas.NumSeries);
    DataSet* m = m_doc.TblDocMaster();
    // With the document not in edit, only the display callback runs and nothing is written to the
    // line.
    if (!m || !m->isEditing()) {
        if (MostrarNumerosSerie) MostrarNumerosSerie();
        return;
    }
    double custo = 0;
    if (NumerosSerie && NumerosSerie(m_doc.Doc_StkDelta() == 1, true, custo) && Flag(l, "CUSTO_NUMSERIES")) {
        if (!l->isEditing()) l->edit();
        Set(l, "CUSTO_UN", custo);
        m_doc.CalcularDocLinhaChanges(l);
    }
}

void TEntradaLinhas::CheckForGrelhas() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (m_guardas.Grelhas || !l || Txt(l, "CODIGO").isEmpty() || !Flag(l, "TEM_GRELHAS") || !EditarGrelha)
        return;
    Guarda guarda(m_guardas.Grelhas);
    if (MemTable* g = m_doc.TblMemDocGrelhas(); g && !g->active()) g->open();
    DataSet* m = m_doc.TblDocMaster();
    // The grid may be opened on a document that is only being viewed; the dialog is then told it
    // is read-only and its result is ignored.
    const bool editavel = m && m->isEditing();
    const double qtd = EditarGrelha(Txt(l, "CODIGO").toUpper(), Val(l, "LINHA").toInt(), Val(l, "ARMAZEM"),
                                    Val(l, "VENDEDOR"), !editavel);
    // A negative quantity means no change, while 0 is a real answer and is written to the line.
    if (!editavel || m_doc.IsDocEstadoLocked() || qtd < 0) return;
    l->disableControls();
    struct Fim {
        MemTable* t;
        ~Fim() { t->enableControls(); }
    } fim{l};
    if (!l->isEditing()) l->edit();
    Set(l, "QTD", qtd);
    // Calculated before the post, so that the quantity and the amounts made from it are stored
    // together.
    m_doc.CalcularDocLinhaChanges(l);
    l->post();
}

void TEntradaLinhas::EditarMotivoIsencaoIVA() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !l->isEditing() || m_doc.IsDocEstadoLocked() || !EditarTexto) return;
    if (DataSet* ivas = m_doc.TblIvas(); ivas && Tem(l, "iva_obs")) {
        if (!ivas->active()) ivas->open();
        // The rate table is moved only when it stands on another rate than the line's.
        if (Val(ivas, "ID") != Val(l, "Iva")) ivas->locate(QStringLiteral("ID"), Val(l, "Iva"));
        // Written before the dialog opens, so the user starts from the rate's text. A reason
        // already in the line is never overwritten.
        if (Txt(l, "iva_obs").isEmpty()) Set(l, "iva_obs", Val(ivas, "OBS"));
    }
    EditarTexto(QStringLiteral("iva_obs"), QStringLiteral("Motivo de Isenção de IVA"));
}

// ---------------------------------------------------------------- the entity

bool TEntradaLinhas::CheckCCBloqueada(bool mostrar) {
    // True means the document may go on. Delta -1 is checked whatever the account type; delta 0 or
    // 1 is checked only when the type has AUTO_CC and TIPO_CC 0. A name written in ENTIDADE_NOME
    // lets even a blocked client pass.
    if (!ModoClientes) return true;
    DataSet* t = m_doc.TblTipoDoc();
    const bool debita = Flag(t, "AUTO_CC") && Val(t, "TIPO_CC").toInt() == 0;
    if (m_doc.Doc_StkDelta() != -1 && !debita) return true;
    if (!m_doc.IsEntidadeIndicada()) return true;
    if (!Flag(m_doc.TblEntidades(), "CC_BLOQUEADA")) return true;
    if (!Txt(m_doc.TblDocMaster(), "ENTIDADE_NOME").isEmpty()) return true;
    if (mostrar) kv::ReportInfo(QStringLiteral("- O cliente indicado tem a conta corrente bloqueada!"));
    return false;
}

bool TEntradaLinhas::CheckEntidadeIndicada(bool mostrar) {
    DataSet* t = m_doc.TblTipoDoc();
    if (!Flag(t, "OBRIGA_ENTIDADE")) return true;
    DataSet* m = m_doc.TblDocMaster();
    MemTable* l = m_doc.TblMemDocLinhas();
    // During engine work, a batch with disabled controls, a code being resolved or an open picker,
    // the check passes silently. The import therefore never stops here for a missing entity.
    if (!m || !m->isEditing() || m_doc.IsWorking() || (l && l->controlsDisabled()) ||
        m_guardas.ProdutoChanged || m_guardas.SearchProdutos)
        return true;
    if (EntidadeNegativaRecusada) {
        const QVariant id = Val(m, "ENTIDADE_ID");
        bool numero = false;
        const qint64 n = id.toString().trimmed().toLongLong(&numero);
        // An empty id passes only with DOC_ACG; any other id must be a number from 0 up that the
        // document accepts as an entity. So -5 is refused even with DOC_ACG, while the rule in the
        // branch below would let it pass.
        if (id.isNull() ? Flag(t, "DOC_ACG") : numero && n >= 0 && m_doc.IsEntidadeIndicada()) return true;
    } else if (m_doc.IsEntidadeIndicada() || Flag(t, "DOC_ACG")) {
        return true;
    }
    if (mostrar) kv::ReportInfo(QStringLiteral("- Deve escolher uma entidade primeiro!"));
    return false;
}

// Leaves the article table on the article asked for, so a caller relying on its position must
// locate again. When the VAT table is closed or the code is unknown, the prices stay 0 and
// encontrado false, but decimais is already valid.
TPrecosArtigo TEntradaLinhas::PrecosArtigo(const QString& codigo) {
    TPrecosArtigo p;
    p.decimais = Val(m_doc.TblCfgGeral(), "A_DECIMAIS_PRECO").isNull()
                     ? 2
                     : Val(m_doc.TblCfgGeral(), "A_DECIMAIS_PRECO").toInt();
    DataSet* ivas = m_doc.TblIvas();
    if (!ivas || !ivas->active() || !m_doc.LocateArtigo(codigo, false)) return p;
    DataSet* a = m_doc.TblArtigos();
    const int iva = Val(a, "IVA_VENDA_ID").toInt();
    for (int n = 0; n < 5; ++n) {
        // Fields count from 1 and the arrays from 0: PRECO_VENDA1 goes to index 0, PRECO_VENDA5 to
        // index 4.
        const double preco =
            Val(a, QStringLiteral("PRECO_VENDA%1").arg(n + 1).toLatin1().constData()).toDouble();
        p.comIva[n] = kv::RoundToDecimals(p.decimais, PrecoComIva(iva, ivas, preco));
        p.semIva[n] = kv::RoundToDecimals(p.decimais, PrecoSemIva(iva, ivas, preco));
    }
    p.encontrado = true;
    return p;
}

// ---------------------------------------------------------------- lines from a text file

QStringList TEntradaLinhas::CamposDaLinha(const QString& linha) {
    QStringList campos;
    QString atual;
    bool temCampo = false, aspas = false, separado = false;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        const QChar c = linha[i];
        if (aspas) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote character: "a""b" gives a"b.
                if (i + 1 < linha.size() && linha[i + 1] == QLatin1Char('"')) {
                    atual += c;
                    ++i;
                } else {
                    aspas = false;
                }
            } else {
                atual += c;
            }
        } else if (c == QLatin1Char('"')) {
            aspas = true;
            // Marks the field as present even if the quotes are empty, so a lone "" still yields
            // one empty field.
            temCampo = true;
        } else if (c == QLatin1Char(',')) {
            campos << atual;
            atual.clear();
            temCampo = false;
            separado = true;
        } else if (c.isSpace()) {
            // Blanks end a field; next to a comma they are only padding.
            if (temCampo) {
                campos << atual;
                atual.clear();
                temCampo = false;
                separado = true;
                while (i + 1 < linha.size() && linha[i + 1].isSpace()) ++i;
                // The comma after the blanks belongs to the separator already counted: "A  , 2"
                // gives "A" and "2", with no empty field between them.
                if (i + 1 < linha.size() && linha[i + 1] == QLatin1Char(',')) ++i;
            }
        } else {
            atual += c;
            temCampo = true;
        }
    }
    // Once a separator has been seen the last field is added even when empty, so "A," gives two
    // fields. A blank line gives none.
    if (temCampo || separado) campos << atual;
    return campos;
}

TImportacaoLinhas TEntradaLinhas::ImportarLinhas(const QByteArray& conteudo) {
    TImportacaoLinhas r;
    // Checked on the raw bytes, before decoding and splitting make further copies of the content.
    if (conteudo.size() > kTamanhoMaximo) {
        r.erro = QStringLiteral("O ficheiro é demasiado grande para ser importado (mais de 16 MB).");
        return r;
    }
    DataSet* m = m_doc.TblDocMaster();
    MemTable* l = m_doc.TblMemDocLinhas();
    // A document not being edited gives back an empty result with no error text: nothing imported
    // and nothing refused.
    if (!m || !m->isEditing() || !l) return r;
    // The pair \r\n comes first in the pattern so that it counts as one line end; otherwise each
    // would add an empty line and the reported line numbers would be wrong.
    const QStringList linhas =
        kv::DecodeTextFile(conteudo).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Only lines with text count towards the limit, so blank lines never cause a refusal.
    const auto comTexto =
        std::count_if(linhas.begin(), linhas.end(), [](const QString& t) { return !t.trimmed().isEmpty(); });
    if (comTexto > kLinhasMaximo) {
        r.erro = QStringLiteral("O ficheiro tem demasiadas linhas (máximo %1).").arg(kLinhasMaximo);
        return r;
    }
    // The same rights as typing: a price or a warehouse the user may not change is left
    // as the article and the document give it.
    const TDireitosDoc direitos = DireitosDoc(m_doc.TblTipoDoc(), m_doc.TblUsers());
    {
        m_doc.BeginWorking();
        // ProdutoChanged makes its own true and false calls for each line, so the window receives
        // those pairs nested inside this one.
        if (ActualizacaoVista) ActualizacaoVista(true);
        l->disableControls();
        struct Fim {
            TEntradaLinhas* e;
            MemTable* l;
            // Runs at the end of the inner block, on an exception too. The block closes before the
            // final calculation because that needs the engine no longer marked as working.
            ~Fim() {
                e->m_doc.EndWorking();
                l->enableControls();
                if (e->ActualizacaoVista) e->ActualizacaoVista(false);
            }
        } fim{this, l};
        // Numbers go in as text, so the field reads them as any typed number ("." or ","
        // as the decimal mark) and refuses what it cannot hold, naming itself.
        auto numero = [&](const char* campo, const QString& texto) { Set(l, campo, texto.trimmed()); };
        for (int i = 0; i < linhas.size(); ++i) {
            const QStringList campos = CamposDaLinha(linhas[i]);
            // A blank line is skipped without a word, but one with text and no code, such as ",5",
            // is reported as refused. Blank lines still count in the numbering.
            if (campos.isEmpty() || campos[0].trimmed().isEmpty()) {
                if (!linhas[i].trimmed().isEmpty()) {
                    r.recusadas << i + 1;
                    r.mensagens << QStringLiteral("Linha %1: sem código de artigo.").arg(i + 1);
                }
                continue;
            }
            // Each line stands alone: a refusal, including the one thrown here for an unknown or
            // inactive article, is caught below, recorded, and the loop goes on with the next
            // line.
            try {
                if (l->isEditing()) l->cancel();
                l->append();
                m_doc.InitTblMemDocLinhas();
                // An unknown or inactive article is not a line the user meant.
                if (!ProdutoChanged(campos[0].trimmed(), false) || Txt(l, "CODIGO").isEmpty())
                    throw kv::DataSetError(QStringLiteral("O artigo \"%1\" não existe ou está inactivo.")
                                               .arg(campos[0].trimmed()));
                // A missing or empty field leaves what the article and the document put in the
                // line. These writes come after the code is resolved, because the fill would
                // otherwise replace them.
                if (campos.size() > 1 && !campos[1].trimmed().isEmpty()) numero("QTD", campos[1]);
                if (campos.size() > 2 && !campos[2].trimmed().isEmpty() && direitos.Precos)
                    numero("PRECO", campos[2]);
                if (campos.size() > 3 && !campos[3].trimmed().isEmpty() && direitos.ArmazemLinhas)
                    numero("ARMAZEM", campos[3]);
                l->post();
                ++r.importadas;
            } catch (const kv::DataSetError& e) {
                // Drops the half-filled row, so a refused line leaves no remains in the document.
                if (l->isEditing()) l->cancel();
                r.recusadas << i + 1;
                r.mensagens << QStringLiteral("Linha %1: %2").arg(i + 1).arg(e.message());
            } catch (const std::exception&) {
                if (l->isEditing()) l->cancel();
                r.recusadas << i + 1;
                r.mensagens << QStringLiteral("Linha %1: não foi possível importar.").arg(i + 1);
            }
        }
    }
    // Every line is calculated once the import is over: while it ran, the engine's own
    // work kept each line's sums from being made.
    m_doc.CalcularDocLinhas(true);
    return r;
}
