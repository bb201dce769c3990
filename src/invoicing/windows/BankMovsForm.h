#pragma once

#include "core/forms/windows/ContentForm.h"

#include <QStringList>

class QAction;
class QLabel;
class QMenu;
namespace kv {
class TBankMovs;
}
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

// "Registo de Movimentos Bancários": the movements of one account at a time, typed in
// place like a ledger, with the account's totals and balances; moving and copying a
// movement to another account, a conference mode for ticking movements off against the
// statement, printing and export. The balances are the database's.
class TBankMovsForm : public TContentForm {
    Q_OBJECT
public:
    explicit TBankMovsForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TBankMovsForm() override;

    // Needs the register's access right; false when refused or the data failed to open.
    bool Execute();
    kv::TBankMovs& Dados() const { return *m_dados; }

    // An account of the account buttons shown.
    void MostrarConta(const QString& pk);
    // "Mover Movimento" / "Duplicar Movimento" to the account of that key.
    void MoverPara(const QString& pk);
    void DuplicarPara(const QString& pk);
    void RecalcularMovimentos();
    void VerFichaDaConta();
    void PreVisualizar();
    void ImprimirRelatorio(const QString& relatorio);
    void Exportar(int kind);
    // The header: title, account line and the status panel.
    void ActualizarCabecalho();
    // The layout file of a user's grid.
    QString IniFile(int userId) const;

    kv::ui::TDBGrid* Grid;
    QLabel* lblConta;
    QLabel *lblMoeda, *lblSaldoInicial, *lblDebitos, *lblCreditos, *lblSaldoFinal, *lblCambio, *lblDataCambio,
        *lblSaldoReal, *lblSaldoHoje;
    QAction *actActualizar, *actMover, *actDuplicar, *actRecalcular, *actVerFicha, *actUmaLinha,
        *actConferencia, *actPersonalizar, *actFiltro, *actPreVisualizar, *actSair;
    QMenu *ContasMenu, *DestinoMenu, *Relatorios, *ExportarMenu;
    kv::ui::TDataSetActions* Accoes;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void AbrirDados();
    void guardarLayout();
    kv::TBankMovs* m_dados;
    int m_lastUser = -1;
    int m_callerTag = 0; // 1 move, 2 copy: what the account menu was opened for
    QString m_formCaption;
    QStringList m_relatorios;
};

void RegisterBankMovs();
