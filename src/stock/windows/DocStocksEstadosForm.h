#pragma once

// The delivery states of stock documents: the dialog of one document's four states
// (from the editor's "Editar Estados") and the window that sets one state on many
// documents by their bar codes. What they decide is the stock engine's (EstadosDocStocks).

#include "core/forms/windows/ContentForm.h"
#include "stock/engine/EstadosDocStocks.h"

#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class TDocumento;
namespace kv {
class MemTable;
}
namespace kv::ui {
class TDBGrid;
}

// "Estados do documento de Movimento de Stocks".
class TDocStocksEstadosForm : public TContentForm {
    Q_OBJECT
public:
    explicit TDocStocksEstadosForm(TMyDM& dm, QWidget* parent = nullptr);

    // The states that hold after "Ok" for the document the object stands on; the empty
    // set on "Cancelar", on a refused "Ok" (another warehouse's lines, a database error)
    // or without a document.
    TTipoDocStocksEstados Execute(TDocumento* ADocClass);
    // The stored states of a document.
    static TTipoDocStocksEstados GetEstados(TMyDM& dm, TDocumento* ADocClass);
    static TTipoDocStocksEstados GetEstados(TMyDM& dm, int ADocNumero, int ADocAno, const QString& ADocTipo,
                                            const QString& ADocSerie);
    // Whether the last "Ok" brought a transfer's goods into their warehouses.
    bool UltimaChegada() const { return m_chegada; }

    QTabWidget* pcEstados;
    QCheckBox* cbEstado[4];
    QLabel *lblOperador[4], *lblEm[4];
    QPlainTextEdit* meObs[4];
    QPushButton *btnOk, *btnCancelar;

private:
    void Marcar(int i, bool valor);
    void AplicarRegras();
    TChaveDocStocks m_chave;
    TEstadosDocStocks m_guardados;
    bool m_alterado[4] = {};
    bool m_aplicando = false;
    bool m_chegada = false;
};

TDocStocksEstadosForm* EnsureDocStocksEstadosForm();

// "Edição de Estados de Documentos de Entradas e Saídas de Armazém".
class TEditarDocStocksEstadosForm : public TContentForm {
    Q_OBJECT
public:
    explicit TEditarDocStocksEstadosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TEditarDocStocksEstadosForm() override;

    // Empty lists, the window modal; true when it closed through "Aceitar".
    bool Execute();
    // A code scanned into the current tab's list (Enter in "Código de Barras:").
    void CodigoLido();
    // "Aceitar": the lists stored; true when none kept a row.
    bool Gravar();
    // The observation of the current row: 0 edits it, 1 clears it.
    void EditarObservacao(int botao);

    QTabBar* tcEstados;
    kv::ui::TDBGrid* Grelha;
    QLineEdit* edCodigoBarras;
    QPushButton *btnAceitar, *btnCancelar;
    kv::MemTable* Lista[4];

private:
    void MostrarLista();
};

TEditarDocStocksEstadosForm* EnsureEditarDocStocksEstadosForm();

// The bar-code window's opener for its command.
void RegisterDocStocksEstados();
