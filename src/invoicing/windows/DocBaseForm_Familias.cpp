// What the editor base keeps for every family that holds documents: the user's layout,
// last type and font; the header's and lines' lists; the permission flags of a new
// document; the row lock of the open document; the stock taken back (Ctrl+F5); the
// notes and attachments pages.
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/MasterDetail.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "documents/engine/ReabrirDocs.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/DireitosDoc.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViewLayout.h"

#include <QTabWidget>

// ---------------------------------------------------------------- the user's settings

namespace {
// The line columns only a user with the profit right sees in a customers' editor.
const char* const kColunasLucro[] = {"Custo_Un", "Custo_Total", "Lucro_Valor", "Lucro_Per"};
} // namespace

QString TDocBaseForm::GetGridIniFile(int userId) const {
    return DataModule().GetUserDefsPath(userId) + FicheiroGrelha;
}

void TDocBaseForm::GuardarDefinicoes(int userId) {
    if (userId < 0 || !LinhasGridView || FicheiroGrelha.isEmpty()) return;
    kv::ui::SaveTableViewToIni(LinhasGridView, GetGridIniFile(userId));
    const QString ficheiro = DataModule().GetUserIniFile(userId);
    const QString seccao = QString::number(HelpContext);
    {
        kv::TMyIniFile ini(ficheiro);
        if (Documento) ini.WriteString(seccao, QStringLiteral("TipoDoc"), Documento->TipoDoc());
        ini.UpdateFile();
    }
    kv::SaveFontToIni(ficheiro, seccao, LinhasGridView->font(), LinhasGridView->textColor());
}

bool TDocBaseForm::TrocarUtilizador() {
    TMyDM& dm = DataModule();
    if (dm.UserID == _LastUser) return false;
    // A window closed since it showed wrote its user's settings then (its type cleared
    // since): they are not written again.
    if (_LastUser != -1 && !m_definicoesEscritas) GuardarDefinicoes(_LastUser);
    _LastUser = dm.UserID;
    CarregarDefinicoes(_LastUser);
    return true;
}

void TDocBaseForm::EscolherTipoInicial(const QString& ATipoDoc, const QString& ASerieDoc) {
    // The type asked for, else (the window not shown yet) the user's last one, else the
    // first one offered.
    QString tipo = ATipoDoc;
    if (tipo.isEmpty() && !isVisible())
        tipo = kv::TMyIniFile(DataModule().GetUserIniFile(_LastUser))
                   .ReadString(QString::number(HelpContext), QStringLiteral("TipoDoc"));
    kv::DataSet* t = Tabelas->TiposDoc;
    if (tipo.isEmpty() && !isVisible() && t->active() && !t->isEmpty())
        tipo = t->value(QStringLiteral("CODIGO")).toString().trimmed();
    if (!ATipoDoc.isEmpty() || !isVisible()) SetTipoDoc(tipo, ASerieDoc);
}

void TDocBaseForm::CarregarDefinicoes(int userId) {
    if (!LinhasGridView || FicheiroGrelha.isEmpty()) return;
    LinhasGridView->setTextColor({}); // another user's colour does not stay
    kv::ui::LoadTableViewFromIni(LinhasGridView, GetGridIniFile(userId));
    QFont f = font();
    QColor cor = LinhasGridView->textColor();
    kv::LoadFontFromIni(DataModule().GetUserIniFile(userId), QString::number(HelpContext), f, &cor);
    LinhasGridView->setFont(f);
    LinhasGridView->setTextColor(cor);
}

void TDocBaseForm::ActualizarVisibilidadeLucro() {
    TMyDM& dm = DataModule();
    _User_PVL = ModoClientes && dm.GetUserField(dm.UserID, QStringLiteral("DOC_LUCRO")).toBool();
    if (MargemPanel) MargemPanel->setVisible(_User_PVL);
    if (!LinhasGridView) return;
    if (!ModoClientes) {
        // A supplier's document has no profit of its own.
        for (const char* c : {"Lucro_Valor", "Lucro_Per"}) {
            LinhasGridView->setColumnVisible(QString::fromLatin1(c), false);
            LinhasGridView->setColumnCustomizable(QString::fromLatin1(c), false);
        }
        return;
    }
    if (_User_PVL) {
        for (const char* c : kColunasLucro)
            LinhasGridView->setColumnCustomizable(QString::fromLatin1(c), true);
        return;
    }
    // Whatever the stored layout says.
    for (const char* c : kColunasLucro) {
        LinhasGridView->setColumnVisible(QString::fromLatin1(c), false);
        LinhasGridView->setColumnCustomizable(QString::fromLatin1(c), false);
    }
}

// ---------------------------------------------------------------- the header's lists

void TDocBaseForm::DefinirListasCabecalho() {
    kv::TTableLookups& listas = kv::TTableLookups::Of(DataModule());
    auto definir = [&](const char* lista, const char* tabela, const char* sql, const char* chave,
                       const char* texto) {
        listas.Define(QString::fromLatin1(lista), QString::fromLatin1(tabela), InvoicingSql(sql),
                      QString::fromLatin1(chave), QString::fromLatin1(texto));
    };
    definir(kListaVendedores, "VENDEDORES", "DocFact.ListaVendedores", "ID", "NOME");
    definir(kListaCondPag, "TAB_CONDICOES_PAGAMENTO", "DocFact.ListaCondPag", "ID", "DESIGNACAO");
    definir(kListaFormasPag, "TAB_FORMAS_PAGAMENTO", "DocFact.ListaFormasPag", "ID", "DESIGNACAO");
    definir(kListaLocais, "TAB_LOCAIS", "DocFact.ListaLocais", "DESIGNACAO", "DESIGNACAO");
    definir(kListaRubricas, "TAB_RUBRICAS", "DocFact.ListaRubricas", "ID", "TEXTO_COMPLETO");
    kv::LookupList precos;
    for (int n = 1; n <= 5; ++n) precos.add(n, QString::fromUtf8("Preço %1").arg(n));
    kv::LookupRegistry::instance().set(QString::fromLatin1(kListaPrecos), precos);
}

// ---------------------------------------------------------------- permissions of a new document

void TDocBaseForm::AplicarPermissoes() {
    if (!Tabelas || !Documento) return;
    kv::DataSet* t = Tabelas->TiposDoc;
    kv::DataSet* u = Tabelas->Users;
    auto tipo = [&](const char* c) { return t->value(QString::fromLatin1(c)).toBool(); };
    auto user = [&](const char* c) { return u && u->active() && u->value(QString::fromLatin1(c)).toBool(); };
    const TDireitosDoc direitos = DireitosDoc(t, u);
    _Doc_ROS = tipo("DOC_ROS");
    _User_PAI = direitos.Iva;
    _Doc_StkNeg = tipo("STK_MOV_NEG");
    _Doc_AUTO_CC = tipo("AUTO_CC");
    _Doc_TIPO_CC = t->value(QStringLiteral("TIPO_CC")).toInt();
    _User_VAC = user("DOC_VAC") || tipo("IGNORA_CHECK_PRECO_VENDA");
    _User_PAP = direitos.Precos;
    const int delta = Documento->Doc_StkDelta();
    _User_MSN = (user("STK_MSN") && tipo("STK_MOV_NEG")) || delta == 1 || delta == 0;
    _Doc_PFD = direitos.Descontos;
    _Doc_PSA = direitos.ArmazemDoc;
    _Doc_PSMA = direitos.ArmazemLinhas;
    if (LinhasGridView)
        for (const auto& [coluna, soLeitura] : direitos.ColunasLinhas())
            LinhasGridView->setColumnReadOnly(coluna, soLeitura);
    if (QWidget* armazem = MasterBinder->editorOf(QStringLiteral("ARMAZEM_ID")))
        MasterBinder->setLocked(armazem, !_Doc_PSA);
}

// ---------------------------------------------------------------- the lock of the open document

QString TDocBaseForm::SqlBloqueio() const {
    return InvoicingSql("DocFact.Bloquear");
}

bool TDocBaseForm::Bloquear() {
    Desbloquear();
    if (!Tabelas) return false;
    kv::FibDataSet* m = Tabelas->Master;
    if (m->isEmpty()) return false;
    auto tr = std::make_unique<kv::db::Transaction>(DataModule().WorkDatabase(),
                                                    kv::db::TransactionOptions::noWait());
    try {
        kv::db::Query q(*tr, SqlBloqueio());
        q.setParam(QStringLiteral("ID"), m->value(QStringLiteral("ID")));
        q.execute();
        q.next();
    } catch (const kv::db::DbError&) {
        // Another session or window holds it.
        tr->rollback();
        return false;
    }
    m_bloqueio = std::move(tr);
    TDocReabertura chave;
    chave.tipo = m->value(QStringLiteral("TIPO_DOC")).toString();
    chave.serie = m->value(QStringLiteral("SERIE")).toString();
    chave.numero = m->value(QStringLiteral("NUMERO")).toInt();
    chave.ano = m->value(QStringLiteral("ANO")).toInt();
    if (Tabelas->Kind.TemVersao()) chave.versao = m->value(QStringLiteral("VERSAO")).toString();
    RetidoNoEditor(this, chave);
    return true;
}

void TDocBaseForm::RetomarBloqueio() {
    if (m_bloqueio || m_emUso || !Documento || !Tabelas || Tabelas->Master->isEmpty() ||
        !Documento->IsDocAberto() || !EmEdicao())
        return;
    Bloquear();
}

void TDocBaseForm::Desbloquear() {
    LargadoNoEditor(this);
    if (!m_bloqueio) return;
    try {
        if (m_bloqueio->isActive()) m_bloqueio->rollback();
    } catch (const std::exception&) {
    }
    m_bloqueio.reset();
}

bool TDocBaseForm::DocumentoBloqueado() const {
    return m_bloqueio && m_bloqueio->isActive();
}

// ---------------------------------------------------------------- stock back, notes and attachments

void TDocBaseForm::ReverterStock() {
    if (!Documento || !Tabelas || _SaveDocActive) return;
    kv::FibDataSet* m = Tabelas->Master;
    // Only a closed document shown as stored has stock to give back.
    if (!m->active() || m->isEmpty() || m->isEditing() || !Documento->IsDocFechado()) return;
    // Nothing to ask of a document whose type moves no stock (a receipt, say).
    if (!Documento->CheckTIPO_STK()) return;
    if (!kv::AskConfirm(QStringLiteral("Quer remover este documento do movimento de stock?"))) return;
    // The posting checks the change right of the editor; the rights checker says why it
    // refused ("Opção não autorizada!"), once.
    TDocPostings(*Documento, DataModule()).ReverterStocks(HelpContext);
}

void TDocBaseForm::ActivarAnexosNotas(bool AActivar) {
    if (!Tabelas || !m_paginaNotas || !m_paginaAnexos) return;
    QTabWidget* paginas = nullptr;
    for (QWidget* w = m_paginaNotas->parentWidget(); w && !paginas; w = w->parentWidget())
        paginas = qobject_cast<QTabWidget*>(w);
    if (!paginas) return;
    const int notas = paginas->indexOf(m_paginaNotas), anexos = paginas->indexOf(m_paginaAnexos);
    const bool naPagina = paginas->currentWidget() == m_paginaNotas || paginas->currentWidget() == m_paginaAnexos;
    if (!AActivar) {
        // A new document has none yet.
        if (naPagina) {
            if (PaginaLinhas && paginas->indexOf(PaginaLinhas) >= 0)
                paginas->setCurrentWidget(PaginaLinhas);
            else
                paginas->setCurrentIndex(0);
        }
        Tabelas->LigacaoNotas->SetActive(false);
        Tabelas->LigacaoAnexos->SetActive(false);
    } else {
        if (paginas->currentWidget() == m_paginaNotas) Tabelas->LigacaoNotas->SetActive(true);
        if (paginas->currentWidget() == m_paginaAnexos) Tabelas->LigacaoAnexos->SetActive(true);
    }
    paginas->setTabVisible(notas, AActivar);
    paginas->setTabVisible(anexos, AActivar);
    NotasGrid->setEnabled(AActivar);
    AnexosGrid->setEnabled(AActivar);
}
