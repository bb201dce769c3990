#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QLineEdit;
namespace kv {
class TFichaLotes;
}
namespace kv::ui {
class TDBGrid;
}

// "Ficha de Lotes": one lot of an article (or that lot number of every article): its
// observations and dates, its stock per warehouse and its movements. Shown modally.
class TFichaLotesForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaLotesForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaLotes& Dados() const { return *m_dados; }
    // The lot (and the article, when given) shown modally.
    bool Execute(const QString& lote, const QString& artigo);
    // From its command: the lot search on an empty window.
    bool Execute() { return Execute(QString(), QString()); }
    void BeforeOpenData() override;
    bool LocateRecord(const QVariant& keyField, const QVariant& value) override;
    // "Pesquisar" (and Enter in either box): "Registo não encontrado!" when nothing is there.
    void PesquisarLote(const QString& lote, const QString& artigo);

    QLineEdit* edtPesquisaLote = nullptr;
    QLineEdit* edtPesquisaArtigo = nullptr;
    kv::ui::TDBGrid *StocksGrid, *MovimentosGrid;

private:
    kv::TFichaLotes* m_dados;
    QString m_lote;
    QString m_artigo;
};

void RegisterFichaLotes();
