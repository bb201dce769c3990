/*
 * Hooks the rules for document lines onto the events of the in-memory line table, so that
 * inserting, editing, posting, cancelling and deleting a line run them. The article, warehouse,
 * lot and quantity are remembered when a line is opened, and after the post they are compared with
 * the stored line to decide which lots, serials and child lines must follow. The hooks stay quiet
 * while the document is working or the table's controls are disabled, which lets code change lines
 * in bulk. Irregularities are gathered and reported after the post, not before it.
 */
#include "invoicing/engine/RegrasLinhas.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocUtils.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <cmath>

using kv::DataSet;
using kv::MemTable;
using namespace kv::camposlinha;

namespace {

const char* const kSemGuia =
    "Este documento obriga a ligação a Guias de Remessa. Não pode editar as linhas manualmente.";
const char* const kSemEncomenda =
    "Este documento obriga a ligação a Encomendas. Não pode editar as linhas manualmente.";

} // namespace

// Without a line table nothing is hooked. The document and the entry object are kept by reference
// and must outlive this one.
TRegrasLinhas::TRegrasLinhas(TDocumento& documento, TEntradaLinhas& entrada, Alcance alcance)
    : m_doc(documento), m_entrada(entrada), m_alcance(alcance) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l) return;
    // Wraps a rule as an event handler. m_execucoes counts only the calls that were not silenced.
    auto ganho = [this](auto fn) {
        return [this, fn](DataSet&) {
            if (Silencioso()) return;
            ++m_execucoes;
            (this->*fn)();
        };
    };
    // Each id is stored with a number naming its event, which the destructor's switch uses to
    // remove it from the right one. A new hook needs its own number and its own case, since the
    // default branch removes from afterDelete.
    m_ganchos << std::pair{0, l->onNewRecord.add(ganho(&TRegrasLinhas::NovaLinha))}
              << std::pair{1, l->beforeInsert.add(ganho(&TRegrasLinhas::AntesDeInserir))}
              << std::pair{2, l->beforeEdit.add(ganho(&TRegrasLinhas::AntesDeEditar))}
              << std::pair{3, l->beforePost.add(ganho(&TRegrasLinhas::AntesDeGravar))}
              << std::pair{4, l->afterPost.add(ganho(&TRegrasLinhas::DepoisDeGravar))}
              << std::pair{5, l->beforeCancel.add(ganho(&TRegrasLinhas::AntesDeCancelar))}
              << std::pair{6, l->beforeDelete.add(ganho(&TRegrasLinhas::AntesDeEliminar))}
              << std::pair{7, l->afterDelete.add(ganho(&TRegrasLinhas::DepoisDeEliminar))};
}

// The handlers capture this, so any left on the table would call into a destroyed object.
TRegrasLinhas::~TRegrasLinhas() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l) return;
    for (const auto& [evento, id] : m_ganchos) {
        switch (evento) {
        case 0:
            l->onNewRecord.remove(id);
            break;
        case 1:
            l->beforeInsert.remove(id);
            break;
        case 2:
            l->beforeEdit.remove(id);
            break;
        case 3:
            l->beforePost.remove(id);
            break;
        case 4:
            l->afterPost.remove(id);
            break;
        case 5:
            l->beforeCancel.remove(id);
            break;
        case 6:
            l->beforeDelete.remove(id);
            break;
        default:
            l->afterDelete.remove(id);
        }
    }
}

bool TRegrasLinhas::Silencioso() const {
    MemTable* l = m_doc.TblMemDocLinhas();
    return !l || m_doc.IsWorking() || l->controlsDisabled();
}

// Refuses manual changes when the document type demands an origin. With qualquerOrigem false, a
// document that comes from the required kind is let through, so under OBRIGA_ENCOMENDA a document
// drawn from an order can have lines inserted and edited; deleting passes true and is refused even
// then.
bool TRegrasLinhas::RecusaManual(bool qualquerOrigem) {
    if (!m_alcance.recusaManual) return false;
    DataSet* t = m_doc.TblTipoDoc();
    const int origem = m_doc.REF_DOCUMENTO.isNull() ? -1 : m_doc.REF_DOCUMENTO.toInt();
    const std::pair<const char*, std::pair<int, const char*>> regras[] = {
        {"OBRIGA_GUIA_REMESSA", {int(tdGuiasRemessa), kSemGuia}},
        {"OBRIGA_ENCOMENDA", {int(tdEncomendas), kSemEncomenda}}};
    for (const auto& [campo, regra] : regras) {
        if (Flag(t, campo) && (qualquerOrigem || origem != regra.first)) {
            kv::ReportWarning(QString::fromUtf8(regra.second));
            return true;
        }
    }
    return false;
}

// A new line has no earlier article or lot, so DepoisDeGravar finds no old details to discard on
// their account. The -1 makes an ordinary quantity, 0 included, count as changed.
void TRegrasLinhas::NovaLinha() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (l->readOnly()) return;
    m_lastProduto.clear();
    m_lastLote.clear();
    m_lastArmazem = Val(l, "Armazem");
    m_lastQtd = -1;
}

void TRegrasLinhas::AntesDeInserir() {
    if (m_doc.TblMemDocLinhas()->readOnly() || RecusaManual(false)) throw kv::Abort();
}

// The values are remembered only once the edit is allowed and before the user alters them;
// DepoisDeGravar depends on them.
void TRegrasLinhas::AntesDeEditar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (l->readOnly() || Flag(l, "ReadOnly") || RecusaManual(false)) throw kv::Abort();
    m_lastProduto = Txt(l, "Codigo");
    m_lastArmazem = Val(l, "Armazem");
    m_lastLote = Txt(l, "LOTE");
    m_lastQtd = Num(l, "Qtd");
}

void TRegrasLinhas::AntesDeGravar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    DataSet* m = m_doc.TblDocMaster();
    // While the header is not being edited, the line is posted without being recalculated or
    // linked.
    if (!m || !m->isEditing()) return;
    // A code that found no article is not kept: the line is free text.
    if (Txt(l, "REF_ARTIGO").isEmpty()) Set(l, "Codigo", QString());
    if (ModoClientes && Num(l, "taxa_iva") == 0 && Txt(l, "iva_obs").isEmpty())
        m_entrada.EditarMotivoIsencaoIVA();
    m_doc.CalcularDocLinhaChanges(l);
    m_doc.CalcularDocLinhaPontos();
    if (m_alcance.ligarOrigem) LigarLinhaAOrigem(m_doc, l);
}

void TRegrasLinhas::DepoisDeGravar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    // With ProdutoChanged set, the follow-up is skipped and the remembered values stay as they
    // were.
    if (l->readOnly() || m_entrada.Guardas().ProdutoChanged) return;
    const int linha = Val(l, "Linha").toInt();
    m_entrada.Guardas().CurRecID = linha;
    if (Num(l, "Qtd") != m_lastQtd) m_doc.UpDateChildLinhasQtd();
    if (m_alcance.lotesSeries) {
        // Moving a line from warehouse 1 to 2, or changing its article, drops both serials and
        // lots; changing only the lot, below, drops just the lots. An empty earlier value means
        // there was nothing to compare with.
        if ((!m_lastArmazem.isNull() && m_lastArmazem != Val(l, "Armazem")) ||
            (!m_lastProduto.isEmpty() && m_lastProduto != Txt(l, "Codigo"))) {
            m_doc.EliminarMemDocNumSeries(linha);
            m_doc.EliminarMemDocLotes(linha);
        }
        const QString lote = Txt(l, "LOTE");
        if (!m_lastLote.isEmpty() && m_lastLote != lote) m_doc.EliminarMemDocLotes(linha);
        // Lots are asked for when the lot changed, when the article works with lots and none is
        // given, or when the lot details do not agree with the line.
        if (lote != m_lastLote || (Flag(l, "Tem_Lotes") && lote.isEmpty()) || !m_doc.CheckLinhaLoteInfo(l))
            m_entrada.CheckForLotes(true);
        m_entrada.CheckForNumSeries(false);
    }
    m_entrada.CheckForGrelhas();
    ValidarLinha();
    // What the line is now is where the next change starts from.
    m_lastProduto = Txt(l, "Codigo");
    m_lastArmazem = Val(l, "Armazem");
    m_lastLote = Txt(l, "LOTE");
    m_lastQtd = Num(l, "Qtd");
}

void TRegrasLinhas::AntesDeCancelar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    // Only a cancelled insert makes the line vanish and would orphan its details. Cancelling an
    // edit keeps the line, so its details must stay.
    if (l->readOnly() || l->state() != kv::DataSetState::Insert) return;
    EliminarDetalhes(Val(l, "Linha").toInt());
}

void TRegrasLinhas::AntesDeEliminar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (l->readOnly()) return;
    if (RecusaManual(true)) throw kv::Abort();
    const int linha = Val(l, "Linha").toInt();
    // Noted now because the record is gone by the time DepoisDeEliminar runs; -1 means there are
    // no children to remove.
    m_delChildLinhas = Flag(l, "Tem_Linhas") ? linha : -1;
    EliminarDetalhes(linha);
}

void TRegrasLinhas::DepoisDeEliminar() {
    if (m_delChildLinhas < 0) return;
    const int pai = m_delChildLinhas;
    m_delChildLinhas = -1;
    MemTable* l = m_doc.TblMemDocLinhas();
    // The children go with their parent, silently: they are not the user's deletes.
    m_doc.BeginWorking();
    // Ends the working state on every way out, exceptions included; otherwise the hooks would stay
    // silenced.
    struct Fim {
        TDocumento& d;
        ~Fim() { d.EndWorking(); }
    } fim{m_doc};
    // The numbers are collected first, because deleting during the scan would move the cursor
    // under the loop.
    QList<int> filhos;
    for (l->first(); !l->eof(); l->next())
        if (Val(l, "Parent_Linha").toInt() == pai) filhos << Val(l, "Linha").toInt();
    for (int filho : filhos) {
        if (!l->locate(QStringLiteral("Linha"), filho)) continue;
        // The hooks are silenced here, so AntesDeEliminar does not run for the children and their
        // details must be removed by hand.
        EliminarDetalhes(filho);
        l->deleteRecord();
    }
}

void TRegrasLinhas::EliminarDetalhes(int linha) {
    m_doc.EliminarMemDocGrelhas(linha);
    m_doc.EliminarMemDocNumSeries(linha);
    m_doc.EliminarMemDocLotes(linha);
}

// ---------------------------------------------------------------- the line check

QStringList TRegrasLinhas::IrregularidadesDaLinha() {
    MemTable* l = m_doc.TblMemDocLinhas();
    // Cleared before any return, so the flags never describe a line checked earlier.
    LinhaSemArmazem = LinhaSemStock = LinhaAbaixoCusto = LinhaDescontoAcimaMaximo = false;
    QStringList msgs;
    if (ModoClientes && Num(l, "taxa_iva") == 0 && Txt(l, "iva_obs").isEmpty())
        msgs << QStringLiteral("É necessário indicar o motivo da isenção de IVA!");
    if (!m_alcance.verificacoes) return msgs;
    const bool artigo = !Txt(l, "Codigo").isEmpty() && !Txt(l, "REF_ARTIGO").isEmpty();
    const bool movStk = Flag(l, "MovStk");
    const int tipoStk = Val(l, "tipo_stk").toInt();
    // The warehouse may be missing when the header names an OBRA_ID.
    LinhaSemArmazem = artigo && movStk && m_doc.CheckTIPO_STK() && tipoStk != 0 &&
                      Val(l, "Armazem").toInt() == 0 && Val(m_doc.TblDocMaster(), "OBRA_ID").isNull();
    LinhaSemStock = !User_MSN && m_doc.Doc_StkDelta() == -1 && artigo && movStk && tipoStk == -1 &&
                    Num(l, "QtdStk") < Num(l, "QtdTotal");
    const double qtdTotal = Num(l, "QtdTotal");
    if (m_doc.Doc_StkDelta() != 1 && qtdTotal != 0 && Num(l, "VIncidencia") != 0 && ModoClientes) {
        kv::DataSet* ivas = m_doc.TblMemDocIvas();
        const int iva = Val(l, "Iva").toInt();
        // A net total of 180 for 2 units gives 90 each. Against a gross price of 100 the discount
        // is 10 percent, which breaks a maximum of 5 but not one of 10. The condition above keeps
        // the divisor from being zero.
        LinhaPrecoLiquido = PrecoSemIva(iva, ivas, Num(l, "Total")) / qtdTotal;
        LinhaAbaixoCusto = !User_VAC && !Flag(m_doc.TblTipoDoc(), "IGNORA_CHECK_PRECO_VENDA") &&
                           LinhaPrecoLiquido != 0 && !Txt(l, "Codigo").isEmpty() &&
                           Num(l, "Custo_Un") > LinhaPrecoLiquido;
        // The net discount against the gross unit price, both without VAT.
        const double bruto = PrecoSemIva(iva, ivas, Num(l, "Preco"));
        LinhaDescontoPercent = 0;
        // A net price at or above the gross one counts as no discount; a gross price of zero is
        // set to 100 to avoid the division.
        if (LinhaPrecoLiquido < bruto)
            LinhaDescontoPercent = bruto == 0 ? 100 : std::abs((LinhaPrecoLiquido / bruto - 1) * 100);
        // A maximum of 0 means no limit.
        const double maximo = Num(l, "desconto_maximo");
        LinhaDescontoAcimaMaximo = !Txt(l, "Codigo").isEmpty() && maximo > 0 && maximo < LinhaDescontoPercent;
    }
    if (LinhaSemArmazem)
        msgs << QStringLiteral(
            "É necessário indicar um armazém nesta linha, para movimentar o stock correctamente!");
    if (LinhaSemStock)
        msgs << QStringLiteral("Este artigo não tem stock suficiente para movimentação neste documento!");
    if (LinhaAbaixoCusto) msgs << QStringLiteral("O preço indicado está abaixo do preço de custo do artigo!");
    if (LinhaDescontoAcimaMaximo)
        msgs << QStringLiteral("O desconto aplicado ao artigo é superior ao máximo que o artigo permite!");
    return msgs;
}

void TRegrasLinhas::ValidarLinha() {
    QStringList msgs = IrregularidadesDaLinha();
    for (QString& m : msgs) m.prepend(QStringLiteral("- "));
    kv::ReportValidation(QStringLiteral("Irregularidades na linha do documento"), msgs);
}

// Runs the formula step on the current line, then recalculates and posts it. If the step returns
// false, an edit with no changes is cancelled, while a new or already modified line stays open
// with the user's data.
void TRegrasLinhas::Formula() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || Txt(l, "REF_ARTIGO").isEmpty() || !m_doc.LocateArtigo(Txt(l, "REF_ARTIGO"), false)) return;
    if (!l->isEditing()) l->edit();
    if (m_entrada.PassoFormula()) {
        m_doc.CalcularDocLinhaChanges(l);
        l->post();
    } else if (l->state() == kv::DataSetState::Edit && !l->modified()) {
        l->cancel();
    }
}

// Fills in the reference to the origin document's line holding the same article and code. A line
// that already has a REF_NUMERO is left alone, so an existing link is not overwritten.
void LigarLinhaAOrigem(TDocumento& doc, DataSet* l) {
    if (!l || doc.REF_DOCUMENTO.isNull() || Txt(l, "REF_ARTIGO").isEmpty() || Txt(l, "Codigo").isEmpty() ||
        !Val(l, "REF_NUMERO").isNull())
        return;
    const auto origem = static_cast<TTipoDocumento>(doc.REF_DOCUMENTO.toInt());
    const int linha = doc.IsArtigoInDoc(origem, doc.REF_NUMERO, doc.REF_ANO, doc.REF_TIPO_DOC, doc.REF_SERIE,
                                        Txt(l, "REF_ARTIGO"), Txt(l, "Codigo"));
    // Negative means no matching line was found; 0 is accepted as a line number.
    if (linha < 0) return;
    Set(l, "REF_DOCUMENTO", doc.REF_DOCUMENTO);
    Set(l, "REF_ANO", doc.REF_ANO);
    Set(l, "REF_NUMERO", doc.REF_NUMERO);
    Set(l, "REF_TIPO_DOC", doc.REF_TIPO_DOC);
    Set(l, "REF_SERIE", doc.REF_SERIE);
    Set(l, "REF_DOC_LINHA", linha);
}
