// The budget editor: its versions (a new one, the "Versões" list, showing another), moving
// through budgets and versions, opening a chosen one, and the award with the launch into
// the works.
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/BudgetsSql.h"
#include "budgets/engine/OrcVersoes.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/OrcDialogos.h"
#include "core/common/engine/FibDataSets.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/engine/DocBase.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace orc_versoes_form_int {

// Navegar takes its step as a plain int, so these values are what the four IrPara methods below
// hand to it.
enum Passo { Primeiro, Ultimo, Proximo, Anterior };

// Describes the columns of the versions grid. Each field name has to match a column that the
// "OrcEditor.Versoes" query returns, since the grid is tied to that dataset in AbrirVersoes.
kv::ui::TGridView VistaVersoes() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.others = kv::ui::TGridView::Others::Hidden;
    const struct {
        const char* campo;
        const char* legenda;
        const char* banda;
        int largura;
    } colunas[] = {
        {"VERSAO", "VERSÃO", "DOCUMENTO", 60},
        {"DATA", "DATA", "DOCUMENTO", 85},
        {"NOME_DO_DOCUMENTO", "TIPO", "DOCUMENTO", 150},
        {"NOME_DA_SERIE", "SÉRIE", "DOCUMENTO", 90},
        {"ESTADO", "ESTADO", "DOCUMENTO", 85},
        {"ADJUDICADO", "ADJUDICADO", "DOCUMENTO", 95},
        {"DATA_ADJUDICADO", "DATA ADJUDICAÇÃO", "DOCUMENTO", 135},
        {"ADJUDICOU", "QUEM ADJUDICOU", "DOCUMENTO", 125},
        {"NOME_DA_ENTIDADE", "ENTIDADE", "IDENTIFICAÇÃO", 200},
        {"NOME_DA_OBRA", "OBRA", "IDENTIFICAÇÃO", 160},
        {"TITULO", "TÍTULO", "DETALHE", 200},
        {"REFERENCIA", "REFERÊNCIA", "DETALHE", 100},
        {"NOME_DO_RESPONSAVEL", "RESPONSÁVEL", "DETALHE", 140},
        {"NOME_DO_ESTADO", "SITUAÇÃO", "DETALHE", 120},
        {"NOME_DA_RUBRICA", "RUBRICA", "DETALHE", 160},
        {"MOEDA_ID", "MOEDA", "DADOS COMERCIAS", 60},
        {"NOME_COND_PAG", "CONDIÇÃO DE PAGAMENTO", "DADOS COMERCIAS", 150},
        {"NOME_FORMA_PAG", "FORMA DE PAGAMENTO", "DADOS COMERCIAS", 150},
        {"T_LIQUIDO", "TOTAL LÍQUIDO", "VALORES", 100},
        {"T_IVA", "IVA", "VALORES", 90},
        {"TOTAL", "TOTAL", "VALORES", 100},
    };
    for (const auto& c : colunas) {
        kv::ui::TGridViewColumn col;
        // The field names are plain ASCII, so Latin-1 is enough for them. The captions and bands
        // carry accents and have to be decoded as UTF-8, or "VERSÃO" would show as garbled
        // letters.
        col.field = QString::fromLatin1(c.campo);
        col.caption = QString::fromUtf8(c.legenda);
        col.band = QString::fromUtf8(c.banda);
        col.width = c.largura;
        col.readOnly = true;
        // Two columns do not show their stored value as plain text: the award flag becomes a check
        // box and the state goes through a named lookup.
        if (col.field == QLatin1String("ADJUDICADO")) col.checkBox = true;
        if (col.field == QLatin1String("ESTADO"))
            col.lookup = QStringLiteral("EditRepository_EstadoDocumento");
        v.columns << col;
    }
    return v;
}

} // namespace orc_versoes_form_int

using namespace orc_versoes_form_int;

// ---------------------------------------------------------------- the "Versões" tab

void TOrcamentosForm::CriarPaginaVersoes() {
    // The dataset is only created here and given its query. It stays closed, and the grid has no
    // columns, until AbrirVersoes runs for a stored budget.
    auto* l = new QVBoxLayout(tsVersoes);
    l->setContentsMargins(0, 4, 0, 0);
    ibtDocVersoes = kv::NewFIBDataSet(this, DataModule().WorkDatabase());
    ibtDocVersoes->setObjectName(QStringLiteral("ibtDocVersoes"));
    ibtDocVersoes->setSelectSql(BudgetsSql("OrcEditor.Versoes"));
    VersoesGrid = new kv::ui::TDBGrid;
    VersoesGrid->setObjectName(QStringLiteral("VersoesGrid"));
    VersoesGrid->setReadOnly(true);
    l->addWidget(VersoesGrid, 1);
    // The version comes from the dataset's current row, not from the clicked index. A double click
    // can also arrive while the list is closed or empty, as it is for a budget not yet stored,
    // hence the test.
    connect(VersoesGrid->view(), &QTableView::doubleClicked, this, [this] {
        if (ibtDocVersoes->active() && !ibtDocVersoes->isEmpty())
            MostrarVersao(ibtDocVersoes->value(QStringLiteral("VERSAO")).toString());
    });
    NovaVersaoButton = new QAction(QStringLiteral("Nova versão deste Orçamento"), this);
    NovaVersaoButton->setObjectName(QStringLiteral("NovaVersaoButton"));
    connect(NovaVersaoButton, &QAction::triggered, this, [this] { CriarNovaVersao(); });
    // In the drop-down of "&Novo".
    auto* novo = new QMenu(this);
    novo->addAction(NovaVersaoButton);
    // The button is found through the action it is bound to, so EmissaoBar must have its buttons
    // before this runs; otherwise the loop matches nothing and the menu has no place to open from.
    for (QToolButton* b : EmissaoBar->findChildren<QToolButton*>())
        if (b->property("boundAction").value<QObject*>() == NewButton) {
            // With MenuButtonPopup a click on the button itself still runs the ordinary "new"
            // action, and only the arrow beside it opens this menu.
            b->setMenu(novo);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
}

// Reloads the list for the budget in the master and can be called at any time. It closes the list
// first, so a budget still being inserted is left with an empty list instead of the rows of the
// one shown before. The return inside the lambda leaves only the lambda.
void TOrcamentosForm::AbrirVersoes() {
    if (!ibtDocVersoes || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    const bool guardado = m->active() && !m->isEmpty() && m->state() != kv::DataSetState::Insert;
    DataModule().Guard([&] {
        ibtDocVersoes->close();
        if (!guardado) return;
        // VERSAO is left out of the parameters on purpose: the list is asked for by budget, not by
        // version. The version on screen is found among the rows at the end, with locate.
        for (const char* c : {"TIPO_DOC", "SERIE", "ANO", "NUMERO"})
            ibtDocVersoes->setParam(QString::fromLatin1(c), m->value(QString::fromLatin1(c)));
        ibtDocVersoes->open();
        // The view is assigned only when the grid is not yet on this dataset, that is on the first
        // opening. Later calls just reopen the data and leave the grid's columns as they are.
        if (VersoesGrid->dataSet() != ibtDocVersoes)
            kv::ui::AssignView(*VersoesGrid, VistaVersoes(), ibtDocVersoes);
        ibtDocVersoes->locate(QStringLiteral("VERSAO"), m->value(QStringLiteral("VERSAO")));
    });
}

// ---------------------------------------------------------------- a new version

void TOrcamentosForm::CriarNovaVersao() {
    // Copies the stored version on screen into a new one and then refreshes the list. The editor
    // itself does not move to the copy: the user opens it from the list.
    if (!Documento || _SaveDocActive || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    // A row in insert state has no stored version behind it, so there would be nothing to copy
    // from.
    if (m->state() == kv::DataSetState::Insert || m->isEmpty()) {
        kv::ReportWarning(
            QStringLiteral("Não é possível criar versões de orçamentos que ainda não foram criados!"));
        return;
    }
    if (!UserAcessos().Cria(HelpContext)) return;
    // The copy is made of what is stored: asked only when something is not.
    if (HasUnsavedChanges() &&
        !kv::AskConfirm(QStringLiteral(
            "O orçamento actual tem de estar guardado para poder fazer esta operação. Quer prosseguir?")))
        return;
    // These five fields together identify one version of one budget. The same key is built for the
    // award and for the launch into the works.
    const TChaveVersao origem{
        m->value(QStringLiteral("TIPO_DOC")).toString(), m->value(QStringLiteral("SERIE")).toString(),
        m->value(QStringLiteral("ANO")).toInt(), m->value(QStringLiteral("NUMERO")).toInt(),
        m->value(QStringLiteral("VERSAO")).toString()};
    // The leading :: in the call below is needed: inside this method the bare name finds the
    // member CriarNovaVersao, which takes no arguments and hides the free function.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The copy runs on a connection of its own: the editor's lock and edits stay as they are.
    const TNovaVersao r = ::CriarNovaVersao(DataModule().WorkDatabase(), origem, DataModule().UserName,
                                            QDate::currentDate(), QDateTime::currentDateTime());
    // Restored before the result is reported, so the message boxes below do not come up under the
    // wait cursor.
    QGuiApplication::restoreOverrideCursor();
    // Success has no message of its own; the new row in the list shows it. Reaching the limit is a
    // warning, and only a real failure carries the error text.
    switch (r.resultado) {
    case TNovaVersao::Resultado::Criada:
        break;
    case TNovaVersao::Resultado::Limite:
        kv::ReportWarning(QStringLiteral(
            "Foi atingido o limite de versões que um orçamento pode ter. Não pode continuar!"));
        break;
    case TNovaVersao::Resultado::Falhou:
        kv::ReportError(QStringLiteral("Não foi possível criar a nova versão do orçamento.\n%1").arg(r.erro));
        break;
    }
    // Runs after every outcome. The master has not moved, so the list is placed again on the
    // version that was copied, not on the new one.
    AbrirVersoes();
}

// ---------------------------------------------------------------- showing and moving

void TOrcamentosForm::MostrarVersao(const QString& AVersao) {
    if (!Tabelas || AVersao.isEmpty()) return;
    if (HasUnsavedChanges() &&
        !kv::AskConfirm(
            QStringLiteral("Esta operação vai anular alterações que tenha feito ao documento actual sem "
                           "gravar. Quer prosseguir?")))
        return;
    // Read after the question has been answered, so a save that is under way by then still stops
    // the switch.
    if (_SaveDocActive) return;
    kv::FibDataSet* m = Tabelas->Master;
    // Only the version changes, so number and year are taken from the document on screen. With
    // number 12 of 2024 in version A, a double click on B leads to AbrirMaster(12, 2024, "B").
    // Type and series are not passed, because they stay those the editor is already set to.
    const int numero = m->value(QStringLiteral("NUMERO")).toInt();
    const int ano = m->value(QStringLiteral("ANO")).toInt();
    AbrirMaster(numero, ano, AVersao);
    DoAfterSkipDoc();
    ActualizarCabecalho();
}

qint64 TOrcamentosForm::LocalizarOrcamento(int ANumero, int AAno, const QString& AVersao,
                                           const QString& ASerie, const QString& ATipo) {
    // Stays -1 unless the procedure returns an ID that is not null, so callers test for a value
    // below zero to learn that the version does not exist.
    qint64 id = -1;
    DataModule().Guard([&] {
        kv::db::Transaction tr(DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::StoredProc sp(tr, QStringLiteral("LOCATE_DOC_ORCAMENTO"));
        sp.setParam(QStringLiteral("TIPO"), ATipo);
        sp.setParam(QStringLiteral("ANO"), AAno);
        sp.setParam(QStringLiteral("SERIE"), ASerie);
        sp.setParam(QStringLiteral("NUMERO"), ANumero);
        sp.setParam(QStringLiteral("VERSAO"), AVersao);
        sp.execute();
        // The ID is copied into a local variable before the commit ends the transaction it was
        // read in.
        const QVariant v = sp.output(QStringLiteral("ID"));
        if (!v.isNull()) id = v.toLongLong();
        tr.commit();
    });
    return id;
}

// Shared body of the four moves. It does nothing while another move or a save is running or before
// the files are open, and PodeLargarDocumento can refuse to let go of the current document.
void TOrcamentosForm::Navegar(int passo) {
    if (!Documento || !Tabelas || _SkipDocActive || _SaveDocActive || !FilesOpened) return;
    if (!PodeLargarDocumento()) return;
    kv::FibDataSet* m = Tabelas->Master;
    QString versao;
    // A number of 0 means that no document was found. The lookups below also fill versao and ano,
    // which belong to the number they return, so the three must be used together.
    int ano = -1, numero = 0;
    DataModule().Guard([&] {
        switch (passo) {
        case Primeiro:
            numero = Orcamento->GetFirstDocNumber(versao, ano);
            break;
        case Ultimo:
            numero = Orcamento->GetLastDocNumber(versao, ano);
            break;
        case Proximo:
            numero = Orcamento->GetNextDocNumber(versao, ano, QVariant());
            break;
        case Anterior:
            // A document being inserted has no stored position to step back from, so the one
            // before it is taken to be the last stored one.
            numero = m->state() == kv::DataSetState::Insert
                         ? Orcamento->GetLastDocNumber(versao, ano)
                         : Orcamento->GetPrevDocNumber(versao, ano, QVariant());
            break;
        }
    });
    if (numero != 0) {
        AbrirMaster(numero, ano, versao);
    } else {
        // Nothing further: the version shown is loaded again, as it was stored.
        m->cancel();
        // The flag makes Navegar return at once if it is entered again during SkipDoc. The small
        // struct lowers it when the block ends, even if SkipDoc throws; left raised, it would
        // block every later move.
        _SkipDocActive = true;
        struct Fim {
            bool& f;
            ~Fim() { f = false; }
        } fim{_SkipDocActive};
        SkipDoc();
    }
    // Needed on both paths, since the document was loaded again even when there was nowhere
    // further to go.
    DoAfterSkipDoc();
    ActualizarCabecalho();
}

void TOrcamentosForm::IrParaPrimeiroDocumento() {
    Navegar(Primeiro);
}
void TOrcamentosForm::IrParaUltimoDocumento() {
    Navegar(Ultimo);
}
void TOrcamentosForm::IrParaProximoDocumento() {
    Navegar(Proximo);
}
void TOrcamentosForm::IrParaAnteriorDocumento() {
    Navegar(Anterior);
}

void TOrcamentosForm::ConsultarDocumento() {
    if (!Documento || !Tabelas || _SaveDocActive || !FilesOpened) return;
    TLoadOrcForm* dialogo = EnsureLoadOrcForm();
    if (!dialogo) return;
    if (Documento->IsModified() && !kv::AskConfirm(QStringLiteral("Quer Cancelar e perder as alterações?")))
        return;
    kv::FibDataSet* m = Tabelas->Master;
    // A row still being inserted has no stored key to propose. The dialog then starts from number
    // 0, the current year and version "A".
    const bool temLinha = !m->isEmpty() && m->state() != kv::DataSetState::Insert;
    int numero = temLinha ? m->value(QStringLiteral("NUMERO")).toInt() : 0;
    int ano = temLinha ? m->value(QStringLiteral("ANO")).toInt() : QDate::currentDate().year();
    // The five values go into ExecLoad as a proposal and are read back as the user's choice. A
    // number of 0 or less counts as no choice.
    QString serie = Documento->Serie(), tipo = Documento->TipoDoc();
    QString versao = temLinha ? m->value(QStringLiteral("VERSAO")).toString() : QStringLiteral("A");
    // The editor's types, their values bound.
    if (!dialogo->ExecLoad(numero, ano, serie, versao, tipo, _TabTipoDocSQL) || numero <= 0) return;
    if (!VerificarSerie(serie)) return;
    // Existence is checked before anything is cancelled, so a mistyped number leaves the current
    // document and its edits as they were.
    if (versao.isEmpty() || LocalizarOrcamento(numero, ano, versao, serie, tipo) < 0) {
        kv::ReportWarning(QString::fromUtf8(kDocumentoNaoExiste));
        return;
    }
    m->cancel();
    // AbrirMaster takes neither type nor series, so the editor has to be switched to them first.
    if (tipo != Documento->TipoDoc() || serie != Documento->Serie()) SetTipoDoc(tipo, serie);
    // Checks that the switch took effect. If the editor had stayed on another series, the same
    // number would be looked up there and a different budget could open.
    if (Documento->TipoDoc() != tipo || Documento->Serie() != serie) return;
    AbrirMaster(numero, ano, versao);
    DoAfterSkipDoc();
    ActualizarCabecalho();
}

void TOrcamentosForm::PesquisarDocumento() {
    if (!Documento || !Tabelas || Documento->IsWorking() || _SaveDocActive) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (Documento->IsModified() && !kv::AskConfirm(QStringLiteral("Quer Cancelar e perder as alterações?")))
        return;
    // The budget picker of this side (the budget lists' own when they are registered).
    TFastListDocsBaseForm* picker = GetSelectDocsForm(int(TipoDocumento), !ModoClientes);
    if (!picker) return;
    // Only the series of the current document is handed over. Giving up in the picker or choosing
    // no row ends here, with the current document untouched.
    if (!picker->SelectDocs(QVariant(), QVariant(), m->value(QStringLiteral("SERIE")).toString(), false,
                            false) ||
        picker->fSelectedDocs.isEmpty())
        return;
    // Only the first selected document is opened, whatever else was marked in the picker.
    const TDocItem d = picker->fSelectedDocs.first();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out below, the early returns included.
    struct Fim {
        ~Fim() { QGuiApplication::restoreOverrideCursor(); }
    } fim;
    // Only a type this editor offers the user (its list: the user's types of the side).
    if (d.Tipo != Documento->TipoDoc() &&
        Tabelas->TiposDoc->lookup(QStringLiteral("CODIGO"), d.Tipo, QStringLiteral("CODIGO")).isNull()) {
        kv::ReportWarning(QStringLiteral("Não tem permissões para aceder a este Tipo de Documento!"));
        return;
    }
    m->cancel();
    if (d.Tipo != Documento->TipoDoc() || d.Serie != Documento->Serie()) SetTipoDoc(d.Tipo, d.Serie);
    // Same check as in ConsultarDocumento: the number is only opened once the editor really is on
    // the chosen type and series.
    if (Documento->TipoDoc() != d.Tipo || Documento->Serie() != d.Serie) return;
    // An entry without a version is opened as version "A", the same default ConsultarDocumento
    // proposes.
    AbrirMaster(d.Numero, d.Ano, d.Versao.isEmpty() ? QStringLiteral("A") : d.Versao);
    DoAfterSkipDoc();
    ActualizarCabecalho();
}

// ---------------------------------------------------------------- award and works

void TOrcamentosForm::ReverMestre() {
    // The award and the launch are written by free functions straight to the database, not through
    // this dataset. The row has to be read again before ESTADO is used to set the buttons.
    kv::FibDataSet* m = Tabelas->Master;
    DataModule().Guard([&] { m->refresh(); });
    // The buttons follow what the version now is (awarded: "Lançar em Obras").
    EnableDoc(m->value(QStringLiteral("ESTADO")).toInt());
}

void TOrcamentosForm::AdjudicarOrcamento() {
    if (!Documento || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    // Only a version with ESTADO 1 can be awarded. In any other state the call ends without a
    // message, as it does in LancarDocumentoEmObras.
    if (m->isEmpty() || m->value(QStringLiteral("ESTADO")).toInt() != 1) return;
    if (!UserAcessos().Altera(HelpContext)) return;
    const TChaveVersao v{m->value(QStringLiteral("TIPO_DOC")).toString(),
                         m->value(QStringLiteral("SERIE")).toString(),
                         m->value(QStringLiteral("ANO")).toInt(), m->value(QStringLiteral("NUMERO")).toInt(),
                         m->value(QStringLiteral("VERSAO")).toString()};
    // Versions stay independent (two may be awarded), but not without the user knowing.
    QString outra;
    // The search for another awarded version is skipped when this one is already awarded; outra
    // then stays empty and no question is asked. With A awarded and B on screen, the user is asked
    // about A and B, and the default answer is no.
    if (!m->value(QStringLiteral("ADJUDICADO")).toBool())
        DataModule().Guard([&] { outra = OutraVersaoAdjudicada(DataModule().WorkDatabase(), v); });
    if (!outra.isEmpty() &&
        !kv::AskConfirmDefaultNo(
            QString::fromUtf8("A versão %1 deste orçamento já está adjudicada. Adjudicar também a versão %2?")
                .arg(outra, v.versao)))
        return;
    // The flag of the document type decides whether the award is also to launch into the works.
    // LancarDocumentoEmObras tests the same flag.
    const bool lanca = Tabelas->TiposDoc->value(QStringLiteral("DOC_LANCA_OBRAS")).toBool();
    DataModule().Guard([&] {
        ::AdjudicarOrcamento(DataModule().WorkDatabase(), v, QDate::currentDate(), DataModule().UserName,
                             lanca);
    });
    ReverMestre();
}

void TOrcamentosForm::LancarDocumentoEmObras() {
    if (!Documento || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    // The launch needs an award first, so a version not yet awarded is left alone without a
    // message.
    if (m->isEmpty() || m->value(QStringLiteral("ESTADO")).toInt() != 1 ||
        !m->value(QStringLiteral("ADJUDICADO")).toBool())
        return;
    if (!UserAcessos().Altera(HelpContext)) return;
    // Posting nothing is said, with why.
    if (!Tabelas->TiposDoc->value(QStringLiteral("DOC_LANCA_OBRAS")).toBool()) {
        kv::ReportInfo(QString::fromUtf8(kTipoNaoLancaObras));
        return;
    }
    const TChaveVersao v{m->value(QStringLiteral("TIPO_DOC")).toString(),
                         m->value(QStringLiteral("SERIE")).toString(),
                         m->value(QStringLiteral("ANO")).toInt(), m->value(QStringLiteral("NUMERO")).toInt(),
                         m->value(QStringLiteral("VERSAO")).toString()};
    // Starts at -1 so that a call which never gave a result is not mistaken for one. Only 2, a
    // budget without a work, is reported here.
    int r = -1;
    DataModule().Guard([&] { r = ::LancarOrcamentoEmObra(DataModule().WorkDatabase(), v); });
    if (r == 2) kv::ReportInfo(QString::fromUtf8("O orçamento não tem obra: não há nada a lançar em obras."));
    ReverMestre();
}
