#pragma once

// "Arquivo Digital": the archive records typed in the analysis base's grid (their rules
// in ArquivoDigital.h), the current record's files and notes on tabs below.

#include "core/analysis/windows/AnaliseBaseForm.h"

#include <memory>

class QAction;
class QTabWidget;
namespace kv {
class DataSetRow;
class TArquivoDigital;
namespace ui {
class TDataSetActions;
}
} // namespace kv

class TArquivoDigitalForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TArquivoDigitalForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    ~TArquivoDigitalForm() override;

    void ConfigurarBotoes() override {}
    void InitQuery() override;
    void CloseDataSets() override;

    kv::TArquivoDigital& Dados() const { return *m_dados; }
    // "OBSERVAÇÕES": the current record's notes in the long-text box, saved on OK.
    void EditarObservacoes();
    QAction* ObservacoesAct;
    // The bar "DataSet" on the records: insert … delete, refresh and the four moves.
    kv::ui::TDataSetActions* Registos;
    QAction* RefreshAct;
    QTabWidget* Detalhe;
    kv::ui::TDBGrid* GrelhaFicheiros;
    kv::ui::TDBGrid* GrelhaNotas;

private:
    std::unique_ptr<kv::TArquivoDigital> m_dados;
    std::unique_ptr<kv::DataSetRow> m_linhaNota;
};

void RegisterArquivoDigital();
TAnaliseMembro MembroArquivoDigital();
