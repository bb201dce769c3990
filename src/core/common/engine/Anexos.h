#pragma once

#include "core/common/engine/RowAccess.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

class QTemporaryDir;

namespace kv::db {
class Database;
class Transaction;
} // namespace kv::db

namespace kv {

class FibDataSet;

// A file to attach that cannot be read.
class AnexoFileError : public std::runtime_error {
public:
    explicit AnexoFileError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The stored content of attachment rows, reached by the row's ID: the record
// window's blob data set, or the table itself.
class AnexoBlob {
public:
    virtual ~AnexoBlob() = default;
    // The content of the row; Null when none is stored.
    virtual QVariant read(const QVariant& id) = 0;
    // Stores the content; Null clears it.
    virtual void write(const QVariant& id, const QVariant& dados) = 0;
};

// DADOS of an attachments table through the data layer, in the caller's transaction
// (the caller commits). The table must have ID and DADOS: std::invalid_argument otherwise.
class AnexoBlobTable : public AnexoBlob {
public:
    AnexoBlobTable(db::Transaction& tr, const QString& table);
    QVariant read(const QVariant& id) override;
    void write(const QVariant& id, const QVariant& dados) override;

private:
    db::Transaction& m_tr;
    QString m_table; // checked against the catalogue, quoted when needed
};

// DADOS of an attachments table, each read and write in a short transaction of its own,
// committed at once: for rows whose data set commits on its own.
class AnexoBlobTableOwn : public AnexoBlob {
public:
    AnexoBlobTableOwn(db::Database& db, const QString& table) : m_db(db), m_table(table) {}
    QVariant read(const QVariant& id) override;
    void write(const QVariant& id, const QVariant& dados) override;

private:
    db::Database& m_db;
    QString m_table;
};

// DADOS through a record window's blob data set: a Firebird data set selecting ID,
// PARENT_PK and DADOS of one row by its parameter ID. It is left open or closed as it
// was found.
class AnexoBlobDataSet : public AnexoBlob {
public:
    explicit AnexoBlobDataSet(FibDataSet& blobDataSet) : m_ds(blobDataSet) {}
    QVariant read(const QVariant& id) override;
    // Nothing is written when the row is not there.
    void write(const QVariant& id, const QVariant& dados) override;

private:
    FibDataSet& m_ds;
};

// The run's private folder for opened attachments: made on first use, readable by its
// owner only, removed with everything in it by removeAll() or when the object goes.
class AnexosTempFolder {
public:
    // parent: where the folder is made (the program's temporary folder); empty: the system's.
    explicit AnexosTempFolder(const QString& parent = {});
    ~AnexosTempFolder();
    AnexosTempFolder(const AnexosTempFolder&) = delete;
    AnexosTempFolder& operator=(const AnexosTempFolder&) = delete;

    // Empty until the first file is written (or after removeAll).
    QString path() const;
    // Writes the content into a new file named after nameHint (the stored file name:
    // folder dropped, characters outside a safe set replaced, a number added when the
    // name is taken), readable and writable by the owner only. Empty on failure.
    QString writeFile(const QString& nameHint, const QByteArray& content);
    void removeAll();

private:
    bool ensureDir();
    QString m_parent;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A safe file name from a stored one (which may be a path of another system).
QString SanitizedAnexoFileName(const QString& storedName);

// Programs, scripts and desktop launchers, known by name, content or type: these are
// never handed to the desktop's opener.
bool IsExecutableFile(const QString& path);

// What happens to the stored content of an attachment row when it is saved.
struct AnexoConteudo {
    enum class Acao { Manter, Guardar, Limpar };
    Acao acao = Acao::Manter;
    QByteArray dados;
};

struct AnexosConfig {
    bool usaLink = false; // cfgANEXOS_USA_LINK: attachments are links, DADOS stays empty
    QString pasta;        // cfgANEXOS_PASTA: where the file dialog starts
};

// Stamping of notes and attachments rows and the file handling of attachments. The
// data module holds one and the record windows reach it through the data module.
// Clock, file dialog, memo editor and the desktop's opener are replaceable.
class AnexosService {
public:
    using Clock = std::function<QDateTime()>;
    // Returns the chosen file's full name, empty on cancel.
    using FileChooser = std::function<QString(const QString& startFolder, const QString& filter)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;
    // Edits the text; false on cancel.
    using MemoEditor = std::function<bool(const QString& caption, QString& text)>;

    enum Action { ChooseFile = 0, ClearFile = 1, OpenFile = 2 };

    static const QString kFileFilter;

    explicit AnexosService(const QString& tempParent = {});

    void setUserName(const QString& name) { m_userName = name; }
    const QString& userName() const { return m_userName; }
    void setConfig(const AnexosConfig& config) { m_config = config; }
    const AnexosConfig& config() const { return m_config; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }
    void setMemoEditor(MemoEditor editor) { m_memoEditor = std::move(editor); }
    // What a service without its own chooser, opener or editor uses: the windows side
    // installs its dialogs and the desktop's opener; without them nothing is chosen,
    // edited or opened. Returns the previous ones.
    struct Dialogs {
        FileChooser chooser;
        UrlOpener opener;
        MemoEditor memoEditor;
    };
    static Dialogs SetDefaultDialogs(Dialogs dialogs);
    AnexosTempFolder& tempFolder() { return m_temp; }

    // DATA today (no time), HORA and CRIADO_EM now, CRIADO_POR the user.
    void AnexosNotasNewRecord(RowAccess& row) const;
    // ALTERADO_POR the user, ALTERADO_EM now.
    void AnexosNotasAfterEdit(RowAccess& row) const;

    // The three buttons of the attachment column; nothing happens without a row.
    // Returns true when the row was changed or the file opened.
    bool ExecuteAnexosTableAction(RowAccess* row, AnexoBlob* blob, int actionIndex);

    // Before an attachment row is posted: reads the file when it was chosen or changed
    // in this edit (nothing is read when only other columns changed). A file that
    // cannot be read is reported and gives false: the caller cancels the row.
    bool AnexosBeforePost(RowAccess& row, AnexoConteudo& conteudo);
    // After the row is posted: stores or clears its content as prepared.
    void AnexosAfterPost(AnexoBlob& blob, const RowAccess& row, const AnexoConteudo& conteudo);
    // The edit of the row ended without saving.
    void AnexosAfterCancel(const RowAccess& row) { m_chosen.remove(&row); }
    // Saves an attachment row: before-post, post, after-post. False when the row was
    // cancelled because its file could not be read.
    bool PostAnexo(RowAccess& row, AnexoBlob& blob);

    // Into the blob value: the file's content, or Null in link mode. Throws
    // AnexoFileError for a file that cannot be read.
    void AnexarFicheiro(const QString& fileName, QVariant& blobField) const;
    // The file's whole content; true when it is not empty. Throws AnexoFileError.
    static bool DBFileToBLOB(const QString& fileName, QByteArray* blob);
    // Writes the content into the run's private folder under a name made from
    // fileName and gives that file's path back in fileName; true when written.
    bool DBBLOBToFile(const QByteArray& blob, QString& fileName);

    // Hands the file to the desktop's opener. A program or launcher is not opened: the
    // user may have its folder shown instead. Failures are reported.
    bool AbrirFicheiro(const QString& path);

    // The note button column: 0 edits OBS ("Observação"), 1 clears it.
    void GridViewRepositoryNotasBTVOBS_BTNPropertiesButtonClick(RowAccess& row, int buttonIndex);

private:
    bool chooseFile(RowAccess& row);
    bool clearFile(RowAccess& row);
    bool openFile(RowAccess& row, AnexoBlob* blob);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    QString m_userName;
    AnexosConfig m_config;
    Clock m_clock;
    FileChooser m_chooser;
    UrlOpener m_opener;
    MemoEditor m_memoEditor;
    AnexosTempFolder m_temp;
    // Rows whose file was chosen in the current edit (read again even when the name is the same).
    QSet<const RowAccess*> m_chosen;
};

// A notes or attachments data set of a record window tied to the services for as long
// as the object lives: new rows and rows put into editing are stamped; an attachment
// row's file is read before it is saved (a file that cannot be read is reported and the
// row stays in editing) and its content stored after it, in the blob data set when one
// is given, else in the data set's own DADOS; the attachment buttons and the notes
// button act on the current row.
class AnexosNotasBinding {
public:
    AnexosNotasBinding(AnexosService& service, DataSet& rows, AnexoBlob* blob = nullptr);
    ~AnexosNotasBinding();
    AnexosNotasBinding(const AnexosNotasBinding&) = delete;
    AnexosNotasBinding& operator=(const AnexosNotasBinding&) = delete;

    // The attachment column's buttons (AnexosService::Action); false when nothing changed.
    bool ExecuteAnexosTableAction(int actionIndex);
    // The notes column's buttons: 0 edits OBS, 1 clears it.
    void NotasButtonClick(int buttonIndex);
    DataSetRow& row() { return m_row; }

private:
    AnexosService& m_service;
    DataSet& m_ds;
    DataSetRow m_row;
    AnexoBlob* m_blob;
    AnexoConteudo m_conteudo;
    int m_onNew = 0, m_afterEdit = 0, m_beforePost = 0, m_afterPost = 0, m_afterCancel = 0;
};

} // namespace kv
