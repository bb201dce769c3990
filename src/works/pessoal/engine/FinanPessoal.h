#pragma once

// Staff pay records (PESSOAL_INFO_HIST) of a salary month, typed in memory for many
// employees (memRegFinan) and written together; the database keeps the month's figures
// (PESSOAL_INFO) from them. A line for an employee starts from his latest month; the
// hourly value is the salary over the unit's hours.

#include "core/session/engine/MainModule.h"

#include <QObject>
#include <QVariant>
#include <QVector>

namespace kv {

class DataSet;
class TLoteLinhas;
class TRegrasHorasPessoal;

class TRegFinanPessoal : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 40150;

    explicit TRegFinanPessoal(TMyDM& dm, QObject* parent = nullptr);
    ~TRegFinanPessoal() override;

    TLoteLinhas& Lote() const { return *m_lote; }
    DataSet& Linhas() const;
    TRegrasHorasPessoal& Regras() const { return *m_regras; }

    // The work units and an empty batch; the next line starts in the current month.
    bool OpenFiles();
    void CloseFiles();
    bool Guardar(QVector<qint64>* ids = nullptr);

    int LastAno = 0, LastMes = 0;

private:
    void Salario(DataSet& l);
    void Unidade(DataSet& l);
    void Pessoa(DataSet& l);
    TMyDM& m_dm;
    TRegrasHorasPessoal* m_regras;
    TLoteLinhas* m_lote;
};

} // namespace kv
