#pragma once

// The follow-up of a budget: entries of contacts and states reached, shared by every
// version (no version in their key), each written and committed at once in a unit of
// work of its own, whatever becomes of the budget's own changes.

#include <QDateTime>
#include <QObject>
#include <functional>

class TMyDM;

namespace kv {
class LookupList;
class DataSet;
class FibDataSet;
class TMasterDetailLink;
} // namespace kv

class TOrcEvolucao : public QObject {
    Q_OBJECT
public:
    // master: the budget's master (TIPO_DOC, SERIE, ANO, NUMERO); menuId: the editor's,
    // whose create, change and delete rights each write needs.
    TOrcEvolucao(TMyDM& dm, kv::DataSet& master, int menuId, QObject* parent = nullptr);
    ~TOrcEvolucao() override;

    // The entries of the budget the master stands on, oldest first (ibtDocEvolucao).
    kv::FibDataSet* Dados = nullptr;
    // Follows the master while on; off, the entries stay closed (their page not shown).
    kv::TMasterDetailLink* Ligacao = nullptr;
    // The clock of a new entry's date and time (tests put their own).
    std::function<QDateTime()> Relogio;

    // Ready to open: fields and the statements that write them.
    void Preparar();
    void SetActive(bool active);
    bool IsActive() const;

private:
    TMyDM& m_dm;
    kv::DataSet& m_master;
    const int m_menuId;
};

// The program's users by id with their names (general database), for the user of each
// entry; a failure is reported and gives an empty list.
kv::LookupList UtilizadoresDaEvolucao(TMyDM& dm);
