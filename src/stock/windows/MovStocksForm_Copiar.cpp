// Filling the stock document on screen from elsewhere: "&Copiar" of another stock
// document, the links of "Ligação a outros Documentos" and the spreadsheet import of
// lines. "Pesquisar Documentos" is the editor base's.
#include "stock/windows/MovStocksForm.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/windows/LoadDocForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"
#include "stock/engine/MovimentoStock.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDate>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>

namespace movstocks_copiar_int {

// The widgets stay still (no painting, no clicks) until the fill is over.
struct Parado {
    // The earlier state is kept so that a widget that was already disabled stays disabled after
    // the fill.
    QList<std::pair<QWidget*, bool>> ws; // widget, enabled before
    explicit Parado(const QList<QWidget*>& widgets) {
        for (QWidget* w : widgets) {
            // Null entries are skipped, so callers may list widgets that were not made.
            if (!w) continue;
            ws.append({w, w->isEnabled()});
            w->setUpdatesEnabled(false);
            w->setEnabled(false);
        }
    }
    // Works by scope: the state is given back on every way out of the block, exceptions included.
    // Painting returns last, after the enabled state is settled.
    ~Parado() {
        for (const auto& [w, antes] : std::as_const(ws)) {
            w->setEnabled(antes);
            w->setUpdatesEnabled(true);
        }
    }
};

} // namespace movstocks_copiar_int

using movstocks_copiar_int::Parado;

// Builds the menu with one action for each category; the actions differ only in the category that
// they pass to LigarDocumentosDe. Quotations and measurements are created too, but neither visible
// nor enabled.
void TMovStocksObrasForm::CriarLigacoes() {
    // "Ligação a outros Documentos": the categories whose lines a stock document takes.
    LigarDocMenu = new QMenu(QString::fromUtf8("Ligação a outros Documentos"), this);
    LigarDocMenu->setObjectName(QStringLiteral("LigarDocMenu"));
    auto ligar = [this](const QString& texto, TTipoDocumento categoria, bool visivel) {
        QAction* a = LigarDocMenu->addAction(texto);
        a->setData(int(categoria));
        a->setVisible(visivel);
        a->setEnabled(visivel);
        // The category is captured by value, because the parameter is gone by the time the action
        // is triggered.
        connect(a, &QAction::triggered, this, [this, categoria] { LigarDocumentosDe(categoria); });
        return a;
    };
    LigarEncomendasBtn = ligar(QStringLiteral("Ligar a Encomendas"), tdEncomendas, true);
    ligar(QString::fromUtf8("Ligar a Facturação"), tdVendasCompras, true);
    ligar(QStringLiteral("Ligar a Guias de Remessa"), tdGuiasRemessa, true);
    ligar(QStringLiteral("Ligar a Documentos Diversos"), tdDiversos, true);
    ligar(QString::fromUtf8("Ligar a Orçamentos"), tdOrcamentos, false);
    ligar(QString::fromUtf8("Ligar a Autos de Medição"), tdMedicoes, false);
    // This is the menu's own action, so whatever shows btnLigarDocs opens the menu.
    btnLigarDocs = LigarDocMenu->menuAction();
}

// Copies another stock document into the one being edited. The dialog starts from the header's own
// key, with the document's series and type where the header or the combo has none. The copy runs
// with the reactions off, so the steps after the block bring the document, the names and the
// totals up to date by hand.
void TMovStocksObrasForm::CopiarDocumento() {
    if (_SaveDocActive || !Documento || !EnsureLoadDocForm()) return;
    kv::FibDataSet* m = Tabelas->Master;
    // The columns are written to the header, so it must already be in edition; otherwise the
    // dialog is not even shown.
    if (!m->isEditing()) return;
    int numero = m->value(QStringLiteral("NUMERO")).toInt();
    int ano = QDate::currentDate().year();
    QString serie = m->value(QStringLiteral("SERIE")).toString();
    if (serie.isEmpty()) serie = Documento->Serie();
    QString tipo = TipoDocComboBox->currentData().toString();
    if (tipo.isEmpty()) tipo = Documento->TipoDoc();
    if (!LoadDocForm->ExecCopy(numero, ano, serie, tipo, _TblDocWhereSQL) || numero <= 0) return;
    // A key that names no document copies nothing and says nothing.
    if (NumDocExists(numero, ano, tipo, serie) < 0) return;
    QVariant entidade;
    {
        kv::ui::WaitCursor ampulheta;
        Parado parado({tsCabecalho, LinhasGridView});
        try {
            // Created inside the try so that an exception ends both this and the reactions' flag
            // before the handler reports the error.
            kv::ControlsDisabled semControlos(*m);
            // The copied columns start none of the header's reactions.
            const QScopedValueRollback<bool> semReaccoes(m_reagindo, true);
            TOpcoesCopia opcoes;
            opcoes.naoCopiadas = ColunasNaoCopiadas(Tabelas->Kind, Tabelas->Lado);
            ::CopiarDocumento(DataModule(), *Documento, *Tabelas, {tipo, serie, numero, ano}, opcoes,
                              &entidade);
        } catch (const std::exception& e) {
            kv::ReportError(kv::ui::ErrorText(e));
        }
    }
    // The copied document's entity comes back separately and is written here, after the block,
    // when the reactions are on again. If none came back, the header keeps its own.
    if (!entidade.isNull()) m->setValue(QStringLiteral("ENTIDADE_ID"), entidade);
    // Field changes told the document nothing during the copy, so it is given the header's entity
    // and works here, before the names and the lines are worked out from them.
    Documento->SetEntidade(m->value(QStringLiteral("ENTIDADE_ID")));
    Documento->SetObra(m->value(QStringLiteral("OBRA_ID")));
    MostrarEntidade();
    ObraChanged();
    RecalcularLinhas(true);
    ActualizarCabecalho();
}

// Links documents of one category to the lines. The user picks them for the header's entity and
// side, may clear the present lines, and for orders may link without importing lines.
void TMovStocksObrasForm::LigarDocumentosDe(TTipoDocumento categoria) {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->isEditing() || Documento->IsWorking()) return;
    // DESTINO 1 asks for the suppliers' form of the picker; any other value asks for the
    // customers'.
    TFastListDocsBaseForm* picker =
        GetSelectDocsForm(int(categoria), m->value(QStringLiteral("DESTINO")).toInt() == 1);
    if (!picker) return;
    if (!picker->SelectDocs(m->value(QStringLiteral("ENTIDADE_ID")), QVariant(), QString(), true, true))
        return;
    // A copy of the list, so the work below does not depend on what the picker holds later.
    const QList<TDocItem> docs = picker->fSelectedDocs;
    if (docs.isEmpty()) return;
    {
        kv::ui::WaitCursor ampulheta;
        Parado parado({LinhasGridView});
        try {
            // A single line with nothing typed in it is no line to keep.
            if (TemLinhas(*Documento) && kv::AskConfirm(QStringLiteral("Quer limpar as linhas existentes?")))
                Documento->LimparTblMemDocLinhas();
            // Only orders ask the question. For the other categories the first half is already
            // true, so the lines are imported without asking.
            const bool importar = categoria != tdEncomendas ||
                                  kv::AskConfirm(QString::fromUtf8(
                                      "Quer importar as linhas do(s) documento(s) seleccionado(s)?"));
            LigarDocumentos(*Documento, categoria, docs, importar,
                            Tabelas->CfgGeral->value(QStringLiteral("LIGA_DOC_NOME")).toBool());
        } catch (const std::exception& e) {
            kv::ReportError(kv::ui::ErrorText(e));
        }
    }
    // Runs after an error too: the lines may have been cleared or partly imported by then.
    RecalcularLinhas(true);
    ActualizarTotais();
}

void TMovStocksObrasForm::ImportarLinhasDeExcel() {
    if (!Documento || !Tabelas->Master->isEditing()) return;
    // The stock documents' import: code, quantity, price and warehouse per row.
    ImportarLinhasExcel(true);
    ActualizarTotais();
}
