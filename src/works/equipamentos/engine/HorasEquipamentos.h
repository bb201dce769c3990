#pragma once

// Equipment usage (EQUIPAMENTOS_HORAS) without a window: the batch of any equipment,
// whose lines are priced from the equipment's three units and posted to their works as
// they are written (a posting that fails fails the whole save), and the sheet of one
// equipment, changed in place in its no-wait transaction (the database keeps the works
// cost of a posted row in step with it).

#include "core/session/engine/MainModule.h"
#include "works/common/engine/FolhaHoras.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class TUserAcessos;

namespace kv {

class DataSet;
class FibDataSet;
class TFolhaNoWait;
class TLoteLinhas;

class TRegHorasEquipamentos : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 50200;
    static const char* const kListaUnidades;

    explicit TRegHorasEquipamentos(TMyDM& dm, QObject* parent = nullptr);
    ~TRegHorasEquipamentos() override;

    TLoteLinhas& Lote() const { return *m_lote; }
    DataSet& Linhas() const;

    // Units, rubrics and an empty batch; the next line starts with no equipment, no works
    // and the company's rubric for equipment.
    bool OpenFiles();
    void CloseFiles();
    bool Guardar(QVector<qint64>* ids = nullptr);

    QVariant LastEquipamento, LastObra, LastRubrica;
    // The names the bars show for the current line.
    QString NomeEquipamento, NomeObra;

signals:
    void barrasMudaram();

private:
    struct TEquipamento {
        bool achou = false;
        QString nome;
        QString unidades[3];
        double precos[3] = {0, 0, 0};
    };
    TEquipamento Equipamento(const QVariant& id);
    void Reprecar(DataSet& l);
    void ActualizarBarras(DataSet& l);
    TMyDM& m_dm;
    TLoteLinhas* m_lote;
    QVariant m_equipamentoId;
    TEquipamento m_equipamento;
    bool m_aMudar = false;
};

class TGestaoHorasEquip : public TFolhaHoras {
    Q_OBJECT
public:
    static constexpr int kMenu = 50250;

    explicit TGestaoHorasEquip(TMyDM& dm, QObject* parent = nullptr);
    ~TGestaoHorasEquip() override;

    FibDataSet& Equipamentos() const { return *m_equipamentos; }
    FibDataSet& Horas() const override { return *m_horas; }
    FibDataSet& Chaves() const override { return *m_equipamentos; }

    // Every equipment (on the first) and its usage rows.
    bool OpenFiles() override;
    void AbrirHoras() override;
    void CloseFiles() override;
    bool Gravar() override;
    bool TemAlteracoes() const override;
    // Commits what the sheet wrote; false with the reason shown.
    bool Concluir() override;
    void Anular() override;

    QVariant LastObra;

private:
    TMyDM& m_dm;
    FibDataSet* m_equipamentos;
    FibDataSet* m_horas;
    std::unique_ptr<TFolhaNoWait> m_folha;
    std::unique_ptr<TUserAcessos> m_rights;
};

} // namespace kv
