#pragma once

// Importing the rows of a spreadsheet into a data set: which column feeds which target,
// the rows to take, the named models of those settings, and the import loop.

#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>

namespace kv {
class Sheet;
} // namespace kv

// The marks a row can carry (the background colour of its first cell); the imports read
// them to skip a row or, in the budget import, to start chapters.
enum TImportRowMark {
    imNenhuma = 1,
    imIgnorar = 2,
    imSubCapitulo = 3,
    imCapitulo = 4,
    imSoDescricao = 5,
    imSoSumario = 45,
};

class TImportFromExcelSettings {
public:
    // "TARGET=COLUMN", one per linked target, in the order of the settings window's rows.
    QStringList Items;
    int primeiraLinha = 1; // counted from 1
    int ultimaLinha = 0;   // 0: up to the last row with content
    bool ignoraLinhasVazias = true;
    // The mode: exactly one is meant to be set. Not kept in models.
    bool importarTudo = false;
    bool naoActualizar = false;
    bool naoCriar = false;
    QString user1C, user2C, user3C, user4C, user5C, user6C;

    // Links and rows back to their defaults; the mode stays.
    void Clear();
    // Clear, then the model ASettingsName of the file (defaults for what is missing; a
    // file that cannot be read gives the defaults).
    void LoadFromIni(const QString& ASettingsName, const QString& AIniFileName);
    // Writes the model (the mode is not written); false when the file cannot be written.
    bool SaveToIni(const QString& ASettingsName, const QString& AIniFileName) const;

    // The column linked to a target (compared without case); empty when none.
    QString Column(const QString& target) const;
    void SetColumn(const QString& target, const QString& column);

    // How the links are kept in a model: the lines, each ended by CR LF, in Windows-1252,
    // as two upper-case hexadecimal digits per byte.
    static QString EncodeColunas(const QStringList& items);
    static QStringList DecodeColunas(const QString& hex);
};

// The models file of a settings window for a user: "<defs>/<user>_<window>.ini".
QString ImportModelsFile(const QString& defsDir, int userId, const QString& settingsWindowName);
// The models in a file, in file order (none when it is missing or unreadable).
QStringList ImportModelNames(const QString& fileName);

// The column choices of the settings window: an empty entry, then "A" to "EZ".
QStringList ImportColumnChoices();

// The fields of a data set the user may link: data fields that can be written and are
// not binary, by name.
QStringList ImportTargetFields(const kv::DataSet& ds);

// For each target, the column whose first-row header equals it (without case); only
// columns with a header. Keys and values as "target" → "column letters".
QHash<QString, QString> AutoLinkColumns(const kv::Sheet& sheet, const QStringList& targets);

// A cell its field refused: "Linha 5, coluna C: " and the field's own reason.
class TCelulaRecusada : public kv::DataSetError {
public:
    using kv::DataSetError::DataSetError;
};

// Writes the cell of column `letters` in `row` (from 0) into the field as the field takes
// a value typed into it: a text field the text the cell shows; any other field a cell of
// its kind as it is (a number, a date), or a text cell read as that kind is typed — a
// number in the Portuguese form ("1.234,5", "-2,5") or the plain one with a point
// ("12.5"). False, writing nothing, when the letters are not a column or the cell is
// empty. A value the field refuses (a text that is no number, a number it cannot hold,
// a text longer than its column) throws TCelulaRecusada naming the row, the column and
// the field.
bool ReadCellIntoField(const kv::Sheet& sheet, int row, const QString& letters, kv::Field& field);

// One import of sheet rows into a data set by the settings. Subclasses add what runs
// after the rows were copied (AfterImportRows), and may set the counts there.
class TSpreadsheetImport {
public:
    virtual ~TSpreadsheetImport() = default;

    TImportFromExcelSettings Settings;
    int RecordCount = 0;
    int ErrorCount = 0;
    // Why each row counted in ErrorCount was refused ("Linha 5, coluna C: …").
    QStringList Erros;

    // The rows to import (from 0): from primeiraLinha to the last with content, or to
    // ultimaLinha when that is smaller; first > last when there is none.
    static QPair<int, int> RowRange(const TImportFromExcelSettings& s, int rowCount);

    // The loop. False without a target, and with a warning when nothing is linked. Rows
    // marked imIgnorar are skipped. A target that is a database data set whose key
    // field is a parameter of its select, with that field linked and the row's key cell
    // filled, is read again for that key: a found record is changed (unless naoActualizar),
    // a missing one added (unless naoCriar); otherwise a record is added (unless
    // naoCriar). A record with no field written is dropped; a row whose cell or record
    // is refused is dropped and counted as an error, with its reason in Erros. A failure
    // that is not the row's own (memory, the database gone) stops the loop with an error
    // message and false; a memory table is then put back as it was before the import.
    bool ImportRows(const kv::Sheet& sheet, const QHash<int, int>& marks, kv::DataSet* target);
    virtual void AfterImportRows() {}

    // "- Foram importadas N linhas." and "- Foram encontrados N erros." on two lines.
    static QString ResultText(int records, int errors);
    // The same, then the reasons of the rows refused (the first ones, when many).
    static QString ResultText(int records, int errors, const QStringList& erros);

    // Whether a failure is the row's own — a value or a record refused — which leaves the
    // other rows to go on; any other stops the import.
    static bool FalhaDaLinha(const std::exception& e);
    // The message of an import stopped by such a failure, whose lines were taken back.
    static QString ImportacaoInterrompida(const std::exception& e);

protected:
    // Why a failure stopped an import, for the user.
    static QString MotivoDaFalha(const std::exception& e);
    // A row refused (from 0): counted, its reason kept (`mostrado`, what the refusal
    // showed, when the failure gives none of its own).
    void LinhaRecusada(int row, const std::exception& e, const QString& mostrado = {});

    // While it lives, the errors shown as a row is written are held rather than shown a
    // box for each row: the reason of a row refused (RetirarMotivo), or shown after all
    // when the row goes in (Mostrar). Other messages (questions) pass as they come.
    class TErrosRetidos {
    public:
        TErrosRetidos();
        ~TErrosRetidos();
        TErrosRetidos(const TErrosRetidos&) = delete;
        TErrosRetidos& operator=(const TErrosRetidos&) = delete;
        // The first error held, the others dropped.
        QString RetirarMotivo();
        void Mostrar();

    private:
        int Passar(kv::MessageKind kind, const QString& title, const QString& text);
        kv::MessageSink m_anterior;
        QList<QPair<QString, QString>> m_retidos; // title, text
    };
};
