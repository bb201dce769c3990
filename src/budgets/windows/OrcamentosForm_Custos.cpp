// The budget editor's cost grids: the details of the focused line under the lines, the
// indirect costs, their keys and buttons, and the "Análise" tab's pivot of every cost
// detail. What a cost row does when typed, posted or deleted is TOrcEntradaCustos'.
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/engine/OrcAnaliseCustos.h"
#include "budgets/engine/OrcEntradaCustos.h"
#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/Orcamento.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/PivotModel.h"
#include "core/analysis/windows/PivotOpcoes.h"
#include "core/forms/windows/MemoEditForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace orc_custos_janela_int {

bool campoE(const QString& campo, const char* nome) {
    return campo.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
}

template <typename F> bool semErro(F&& f) {
    try {
        f();
        return true;
    } catch (const kv::Abort&) {
        return false;
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
        return false;
    }
}

} // namespace orc_custos_janela_int

// Qualified: the unity build puts the lines' file-local helpers of the same names beside these.
namespace oj = orc_custos_janela_int;

// ---------------------------------------------------------------- building

void TOrcamentosForm::CriarAnalise() {
    auto* layout = new QVBoxLayout(tsAnalise);
    auto* paginas = new QTabWidget;
    paginas->setObjectName(QStringLiteral("pcAnalise"));
    auto* pagina = new QWidget;
    auto* l = new QVBoxLayout(pagina);
    l->setContentsMargins(0, 0, 0, 0);
    AnaliseMotor = std::make_unique<kv::pivot::TPivotEngine>(CamposAnaliseCustos());
    AnaliseModelo = new TPivotModel(*AnaliseMotor, this);
    AnaliseGrid = new QTableView;
    AnaliseGrid->setObjectName(QStringLiteral("AnaliseGrid"));
    AnaliseGrid->setModel(AnaliseModelo);
    AnaliseGrid->horizontalHeader()->hide();
    AnaliseGrid->verticalHeader()->hide();
    AnaliseGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The field strip and the totals options of every pivot, on a row above the grid.
    AnaliseOpcoes = new TPivotOpcoes(*AnaliseMotor);
    auto* opcoes = new QHBoxLayout;
    btnPersonalizarAnalise = new QToolButton;
    btnPersonalizarAnalise->setObjectName(QStringLiteral("btnPersonalizarAnalise"));
    btnPersonalizarAnalise->setText(QStringLiteral("Personalizar Vista"));
    connect(btnPersonalizarAnalise, &QToolButton::clicked, this, &TOrcamentosForm::PersonalizarAnalise);
    opcoes->addWidget(btnPersonalizarAnalise);
    opcoes->addWidget(new QLabel(QString::fromUtf8("Totais - Posição:")));
    opcoes->addWidget(AnaliseOpcoes->cbPosicaoTotais);
    opcoes->addWidget(new QLabel(QStringLiteral("Visibilidade:")));
    opcoes->addWidget(AnaliseOpcoes->btnTotais);
    opcoes->addWidget(new QLabel(QStringLiteral("Elementos:")));
    opcoes->addWidget(AnaliseOpcoes->btnElementos);
    opcoes->addStretch(1);
    l->addLayout(opcoes);
    l->addWidget(AnaliseOpcoes);
    const auto mostrar = [this] {
        AnaliseModelo->mostrarCamposLinhas = AnaliseOpcoes->Elementos().value(2);
        AnaliseModelo->mostrarCamposDados = AnaliseOpcoes->Elementos().value(1);
        AnaliseModelo->Recalcular();
        AnaliseGrid->clearSpans();
        for (const TPivotModel::Juncao& j : AnaliseModelo->Juncoes())
            AnaliseGrid->setSpan(j.linha, j.coluna, j.linhas, j.colunas);
        AnaliseGrid->resizeColumnsToContents();
        AnaliseOpcoes->Refazer();
    };
    // A move, a value left out or a totals option pivots the rows read again, reading nothing.
    connect(AnaliseOpcoes, &TPivotOpcoes::pivotar, this, [this, mostrar] {
        AnaliseMotor->Pivotar();
        mostrar();
    });
    connect(AnaliseOpcoes, &TPivotOpcoes::mostrar, this, mostrar);
    connect(AnaliseGrid, &QTableView::clicked, this, [this, mostrar](const QModelIndex& i) {
        if (AnaliseModelo->Alternar(i)) mostrar();
    });
    l->addWidget(AnaliseGrid, 1);
    paginas->addTab(pagina, QString::fromUtf8("Tabela Dinâmica"));
    layout->addWidget(paginas, 1);
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        QWidget* atual = pcMain->currentWidget();
        if (atual == tsAnalise) {
            MostrarAnalise();
        } else if (atual == tsConteudo) {
            CustosLinhasGrid->setColumnAutoWidth(true);
            if (isVisible()) LinhasGridView->setFocus();
        } else if (atual == tsCustosIndirectos) {
            CustosDocGrid->setColumnAutoWidth(true);
        }
    });
}

void TOrcamentosForm::LigarCustos() {
    if (!Orcamento || !EntradaOrc) return;
    EntradaCustos = std::make_unique<TOrcEntradaCustos>(*Orcamento, *EntradaOrc);
    // A code typed into a cost row fills it as it is written; the row is posted (and a
    // composite expanded) once the grid is done with the cell, unless leaving it did.
    EntradaCustos->CodigoDigitado = [this](kv::MemTable* t, const QString&) {
        QMetaObject::invokeMethod(
            this,
            [this, t] {
                if (EntradaOrc) oj::semErro([&] { EntradaOrc->ConcluirCodigo(t); });
            },
            Qt::QueuedConnection);
    };
    // A cost row left for another part of the window is posted, as one left for another row
    // is: its line's cost follows it at once. Focus going to a dialog or a pop-up leaves it
    // being typed.
    const QMetaObject::Connection foco =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
            if (m_gravandoCusto || !antes || !agora || !isAncestorOf(agora)) return;
            for (kv::ui::TDBGrid* g : {CustosLinhasGrid, CustosDocGrid}) {
                if (!g->isAncestorOf(antes) || g->isAncestorOf(agora)) continue;
                auto* t = qobject_cast<kv::MemTable*>(g->dataSet());
                if (!t || !t->isEditing()) continue;
                const QScopedValueRollback<bool> gravando(m_gravandoCusto, true);
                if (g->currentEditor()) g->commitEditor();
                oj::semErro([t] {
                    if (t->isEditing()) t->post();
                });
            }
        });
    // The focused line's details keep a few rows in sight under the lines.
    CustosLinhasGrid->setMinimumHeight(150);
    for (kv::ui::TDBGrid* g : {CustosLinhasGrid, CustosDocGrid}) {
        g->setRowEditing(true);
        g->setAppendAllowed(true);
        g->setColumnButtons(QStringLiteral("Obs"), {QString::fromUtf8("…"), QStringLiteral("X")}, true);
        g->editKeyDown = [this, g](const QString& campo, QKeyEvent* e) { return CustosKeyDown(g, campo, e); };
        connect(g, &kv::ui::TDBGrid::columnButtonClicked, this,
                [this, g](const QString& campo, int botao) { CustosButtonClick(g, campo, botao); });
    }
    // The details shown follow the focused line, once the line's own steps are done.
    kv::MemTable* l = Tabelas->MemLinhas;
    const auto seguir = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (EntradaCustos) EntradaCustos->MostrarDetalhesDaLinha();
            },
            Qt::QueuedConnection);
    };
    const QMetaObject::Connection c1 = connect(l, &kv::DataSet::currentRowChanged, this, seguir);
    const QMetaObject::Connection c2 = connect(l, &kv::DataSet::dataSetReset, this, seguir);
    EntradaCustos->MostrarDetalhesDaLinha();
    // Enter in "Desconto (%):" recalculates as a change of it does.
    QWidget* desconto = MasterBinder->editorOf(QStringLiteral("DESCONTO_FINAL"));
    auto* caixa = qobject_cast<QLineEdit*>(desconto);
    if (!caixa && desconto) caixa = desconto->findChild<QLineEdit*>();
    if (caixa)
        connect(caixa, &QLineEdit::returnPressed, this, [this] {
            if (Documento && !Documento->IsWorking()) RecalcularDocumento(true);
        });
    m_desligar.prepend([this, c1, c2, foco] {
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        QObject::disconnect(foco);
        EntradaCustos.reset();
    });
}

// ---------------------------------------------------------------- keys and buttons

bool TOrcamentosForm::CustosKeyDown(kv::ui::TDBGrid* g, const QString& campo, QKeyEvent* e) {
    if (!EntradaOrc || !Tabelas) return false;
    auto* t = qobject_cast<kv::MemTable*>(g->dataSet());
    if (!t) return false;
    if (EntradaOrc->SeparadorIgnorado(campo, e->text())) return true;
    if (g == CustosLinhasGrid && oj::campoE(campo, "Preco") && e->key() == Qt::Key_F3) {
        if (!t->isEditing()) return true;
        if (g->currentEditor()) g->commitEditor();
        oj::semErro([&] { EntradaOrc->MultiplicarPrecoPorFactor(t); });
        return true;
    }
    if (oj::campoE(campo, "Codigo") && e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier) {
        CustosButtonClick(g, campo, 0);
        return true;
    }
    return false;
}

void TOrcamentosForm::CustosButtonClick(kv::ui::TDBGrid* g, const QString& campo, int botao) {
    auto* t = qobject_cast<kv::MemTable*>(g->dataSet());
    if (!t || !EntradaOrc) return;
    if (oj::campoE(campo, "Codigo") && botao == 1) {
        if (t->active() && !t->isEmpty()) VerFichaArtigo(t->value(QStringLiteral("Codigo")).toString());
        return;
    }
    if (!Editavel()) return;
    g->cancelEditor();
    if (oj::campoE(campo, "Codigo")) {
        const QString escolhido = Entrada->SearchProdutos(QString(), QVariant());
        if (escolhido.isEmpty()) return;
        oj::semErro([&] {
            if (!t->isEditing()) t->isEmpty() ? t->append() : t->edit();
            EntradaOrc->ResolverArtigoLinha(t, escolhido);
        });
        return;
    }
    if (oj::campoE(campo, "Obs")) {
        if (Documento->IsDocEstadoLocked() || !t->active() || t->isEmpty()) return;
        if (!oj::semErro([t] {
                if (!t->isEditing()) t->edit();
            }))
            return;
        if (botao == 1) {
            oj::semErro([t] { t->setValue(QStringLiteral("Obs"), QVariant()); });
            return;
        }
        if (TMemoEditForm* f = EnsureMemoEditForm())
            f->Execute(t->findField(QStringLiteral("Obs")), QString::fromUtf8("Observação"));
    }
}

// ---------------------------------------------------------------- analysis

void TOrcamentosForm::MostrarAnalise() {
    if (!AnaliseMotor || !Tabelas || !Tabelas->MemCustosLinhas) return;
    LerAnaliseCustos(*AnaliseMotor, *Tabelas->MemCustosLinhas);
    emit AnaliseOpcoes->mostrar(); // read and pivoted above
}

void TOrcamentosForm::PersonalizarAnalise() {
    if (!AnaliseOpcoes) return;
    TPersonalizarPivotForm f(DataModule(), *AnaliseOpcoes, this);
    f.ShowModal();
}
