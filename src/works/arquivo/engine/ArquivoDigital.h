#pragma once

// The digital archive without its window: the records the user may see (public ones and
// his own private ones), the current record's notes and files, the rights of 80600 on
// every change, new rows' defaults, who created and who last changed each row, and the
// file's content stored after its row.

#include <QDateTime>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

class TMyDM;
class TUserAcessos;

namespace kv {

class AnexoBlob;
struct AnexoConteudo;
class DataSetRow;
class FibDataSet;

class TArquivoDigital : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 80600;
    explicit TArquivoDigital(TMyDM& dm, QObject* parent = nullptr);
    ~TArquivoDigital() override;

    FibDataSet& Registos() const { return *m_registos; }
    FibDataSet& Notas() const { return *m_notas; }
    FibDataSet& Anexos() const { return *m_anexos; }

    // The records (the session's user binds the privacy rule), the last one's notes and
    // files; false (the error told) when they cannot be read.
    bool Abrir();
    void Fechar();

    // A file row's button (0 choose, 1 clear, 2 open); false when nothing changed.
    bool AccaoFicheiro(int botao);

    // "Now" for new rows and stamps (tests fix it).
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

private:
    void seguirRegisto();
    void carimbar(FibDataSet& ds);
    void recusarSemRegisto();

    TMyDM& m_dm;
    std::unique_ptr<TUserAcessos> m_rights;
    FibDataSet* m_registos;
    FibDataSet* m_notas;
    FibDataSet* m_anexos;
    std::unique_ptr<DataSetRow> m_linhaAnexo;
    std::unique_ptr<AnexoBlob> m_blob;
    std::unique_ptr<AnexoConteudo> m_conteudo;
};

} // namespace kv
