/*
 * Keeps file attachments for database rows: the row holds the file's name or path in FICHEIRO, and
 * the content goes to a blob reached through AnexoBlob or to the row's own DADOS field. Choosing a
 * file only records its path; AnexosBeforePost later reads it and decides whether the content is
 * kept, stored or cleared, and AnexosAfterPost carries that out once the row is posted. Opening
 * goes the other way, from the blob to a temporary copy and then to the desktop's program.
 * AnexosNotasBinding ties these steps to a data set's events, while PostAnexo runs them for a
 * single row. In link mode (usaLink) no content is stored and the path alone counts.
 */
#include "core/common/engine/Anexos.h"

#include "core/common/engine/Files.h"
#include "core/common/engine/SchemaNames.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <utility>

namespace kv {

namespace {

const QString kFicheiro = QStringLiteral("FICHEIRO");

// Process-wide dialogs, used by a service for each one it has not been given itself. As a local
// static they exist from the first use on.
AnexosService::Dialogs& defaultDialogs() {
    static AnexosService::Dialogs dialogs;
    return dialogs;
}

QString fileOpenFailure(const QString& name) {
    return QStringLiteral("Não foi possivel abrir o ficheiro: ") + name;
}

// Lets one service work on tables that lack some of the optional columns.
void setIfPresent(RowAccess& row, const QString& field, const QVariant& value) {
    if (row.hasField(field)) row.setValue(field, value);
}

// Safe characters of a file name: letters, digits and a few marks; the rest
// (separators, quotes, control characters, shell characters) becomes "_".
QString sanitizePart(const QString& text, bool extension) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // An extension keeps only ASCII letters and digits and drops the rest without a trace,
        // whereas a base name keeps accented letters and shows "_" for what was replaced.
        if (c.isLetterOrNumber() && (!extension || c.unicode() < 128))
            out += c;
        else if (!extension && (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                                c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('.')))
            out += c;
        else if (!extension)
            out += QLatin1Char('_');
    }
    return out;
}

} // namespace

// The message is kept as a QString too, so it can be shown without converting it back from what().
AnexoFileError::AnexoFileError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

// ---------------------------------------------------------------- blob table

QVariant AnexoBlobTableOwn::read(const QVariant& id) {
    // A short reading transaction of its own. The value is taken out before the commit ends it.
    db::Transaction tr(m_db, db::TransactionOptions::reading());
    const QVariant v = AnexoBlobTable(tr, m_table).read(id);
    tr.commit();
    return v;
}

void AnexoBlobTableOwn::write(const QVariant& id, const QVariant& dados) {
    // Commits on its own, apart from any transaction the row is in: a later rollback of the row
    // does not undo it, and it sees only rows that are already committed.
    db::Transaction tr(m_db);
    AnexoBlobTable(tr, m_table).write(id, dados);
    tr.commit();
}

AnexoBlobTable::AnexoBlobTable(db::Transaction& tr, const QString& table) : m_tr(tr) {
    // A table name cannot be bound as a parameter and goes into the SQL text, so it must first
    // match a relation that has ID and DADOS. The catalogue's spelling is then quoted.
    if (!RelationHasFields(tr, table, {QStringLiteral("ID"), QStringLiteral("DADOS")}))
        throw std::invalid_argument("not an attachments table: " + table.toStdString());
    m_table = db::quoteIdentifier(CatalogueName(table));
}

QVariant AnexoBlobTable::read(const QVariant& id) {
    if (id.isNull()) return {};
    db::Query q(m_tr, QStringLiteral("SELECT DADOS FROM %1 WHERE ID = :ID").arg(m_table));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    // A missing row and a row without content both give a null value.
    return q.next() ? q.value(0) : QVariant();
}

void AnexoBlobTable::write(const QVariant& id, const QVariant& dados) {
    // Only updates: the row must exist already, and an ID that matches none changes nothing and
    // raises no error. A null value clears the content.
    db::Query q(m_tr, QStringLiteral("UPDATE %1 SET DADOS = :DADOS WHERE ID = :ID").arg(m_table));
    q.setParam(QStringLiteral("DADOS"), dados);
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
}

// ---------------------------------------------------------------- blob data set

namespace {
// Opens the blob data set on the row; closes it again at the end when it was closed.
class BlobRowOpen {
public:
    // The state is noted before closing. The data set has to be closed and opened again for the
    // new ID to select its row.
    BlobRowOpen(FibDataSet& ds, const QVariant& id) : m_ds(ds), m_wasOpen(ds.active()) {
        m_ds.close();
        m_ds.setParam(QStringLiteral("ID"), id);
        m_ds.open();
    }
    ~BlobRowOpen() {
        // A data set that was open stays open, but on the row selected here and not on the one it
        // showed before.
        if (m_wasOpen) return;
        // An exception leaving a destructor during unwinding would end the program, so a failing
        // close is swallowed.
        try {
            m_ds.close();
        } catch (...) {
        }
    }

private:
    FibDataSet& m_ds;
    bool m_wasOpen;
};
} // namespace

QVariant AnexoBlobDataSet::read(const QVariant& id) {
    if (id.isNull()) return {};
    BlobRowOpen open(m_ds, id);
    // The value is copied into the result before open is destroyed and may close the data set.
    return m_ds.isEmpty() ? QVariant() : m_ds.value(QStringLiteral("DADOS"));
}

void AnexoBlobDataSet::write(const QVariant& id, const QVariant& dados) {
    if (id.isNull()) return;
    BlobRowOpen open(m_ds, id);
    // No row is inserted for an unknown ID; the content is simply not written.
    if (m_ds.isEmpty()) return;
    m_ds.edit();
    try {
        m_ds.setValue(QStringLiteral("DADOS"), dados);
        m_ds.post();
    } catch (...) {
        // Leaves editing before BlobRowOpen closes the data set. The caller still gets the
        // original error.
        if (m_ds.isEditing()) m_ds.cancel();
        throw;
    }
}

// ---------------------------------------------------------------- temporary folder

AnexosTempFolder::AnexosTempFolder(const QString& parent) : m_parent(parent) {}

// Deletes the folder and the copies in it, since a QTemporaryDir removes itself by default.
AnexosTempFolder::~AnexosTempFolder() = default;

// Empty until the first file has been written, as the folder is made only when needed.
QString AnexosTempFolder::path() const {
    return m_dir ? m_dir->path() : QString();
}

bool AnexosTempFolder::ensureDir() {
    if (m_dir && m_dir->isValid()) return true;
    const QString parent = m_parent.isEmpty() ? QDir::tempPath() : m_parent;
    // QTemporaryDir does not create missing parent folders.
    QDir().mkpath(parent);
    // mkdtemp makes the folder owner-only; set it again in case of an odd umask.
    m_dir = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/kv-anexos-XXXXXX"));
    if (!m_dir->isValid()) {
        // Forgetting the failed folder lets the next call try again.
        m_dir.reset();
        return false;
    }
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Gives the path of the new file, or an empty text when the folder or the file cannot be made.
// Names already taken get a number: after "a.pdf" comes "a (2).pdf".
QString AnexosTempFolder::writeFile(const QString& nameHint, const QByteArray& content) {
    if (!ensureDir()) return {};
    const QString name = SanitizedAnexoFileName(nameHint);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate =
            m_dir->filePath(n == 1 ? name : base + QStringLiteral(" (%1)").arg(n) + ext);
        QFile f(candidate);
        // NewOnly: never reuse or follow a name that is already there.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a taken name is worth another number; any other failure would just repeat
            // itself for the remaining candidates.
            if (f.exists()) continue;
            return {};
        }
        // Restricted to the owner while the file is still empty, before any content reaches the
        // disk.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The flush brings out errors, such as a full disk, that a buffered write would hide. A
        // partial copy is removed.
        if (f.write(content) != content.size() || !f.flush()) {
            f.close();
            f.remove();
            return {};
        }
        f.close();
        return candidate;
    }
    return {};
}

// Can be called repeatedly; the next writeFile starts a new folder.
void AnexosTempFolder::removeAll() {
    if (m_dir) m_dir->remove();
    m_dir.reset();
}

// Turns a stored name or path into a bare file name: "C:\docs\-conta?.PDF" loses its folder, then
// "?" becomes "_" and the leading "-" goes, giving "conta_.PDF". Never empty, and at most 97
// characters: 80 of base, the dot and 16 of extension.
QString SanitizedAnexoFileName(const QString& storedName) {
    QString name = ExtractFileNameAny(storedName).trimmed();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot > 0 ? name.left(dot) : name;
    // A dot in first place starts no extension, so ".bashrc" is all base and ends up as "bashrc".
    QString ext = dot > 0 ? sanitizePart(name.mid(dot + 1), true).left(16) : QString();
    base = sanitizePart(base, false);
    // No hidden files and nothing that reads as an option.
    while (!base.isEmpty() &&
           (base[0] == QLatin1Char('.') || base[0] == QLatin1Char('-') || base[0].isSpace()))
        base.remove(0, 1);
    // The cut can leave a space at the end, hence the second trim.
    base = base.left(80).trimmed();
    if (base.isEmpty()) base = QStringLiteral("anexo");
    return ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
}

// Tells whether opening the path could run something. The tests go from the name to the
// permissions, the first bytes and the MIME type, and one match is enough, so a harmless name does
// not outweigh telling content.
bool IsExecutableFile(const QString& path) {
    static const QSet<QString> extensions = [] {
        const QStringList list =
            QStringLiteral(
                "desktop sh bash zsh ksh csh fish py pyc pyw pl rb php lua tcl js mjs jar jnlp exe com bat "
                "cmd msi scr pif vbs vbe wsf wsh ps1 psm1 hta cpl lnk reg url appimage run bin deb rpm "
                "snap flatpak flatpakref apk command out elf so dll x86_64")
                .split(QLatin1Char(' '));
        return QSet<QString>(list.begin(), list.end());
    }();
    const QFileInfo info(path);
    // Only the last suffix counts, so "fatura.pdf.exe" is caught by "exe".
    if (extensions.contains(info.suffix().toLower())) return true;
    // Whatever its name, a file marked executable runs when the desktop "opens" it.
    if (info.isFile() &&
        (info.permissions() & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther)))
        return true;
    QFile f(path);
    // A file that cannot be read skips this test and is still judged by its MIME type.
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(4);
        if (head.startsWith("\177ELF") || head.startsWith("#!")) return true;
    }
    static const char* const launchTypes[] = {
        "application/x-executable",        "application/x-sharedlib",
        "application/x-pie-executable",    "application/x-desktop",
        "application/x-shellscript",       "application/x-msdownload",
        "application/x-ms-dos-executable", "application/x-msi",
        "application/x-java-archive",      "application/vnd.microsoft.portable-executable",
        "application/x-java-jnlp-file",
    };
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    // inherits also matches types derived from those listed.
    for (const char* type : launchTypes)
        if (mime.inherits(QString::fromLatin1(type))) return true;
    return false;
}

// ---------------------------------------------------------------- service

const QString AnexosService::kFileFilter =
    QStringLiteral("Todos os ficheiros (*);;Ficheiros Excel (*.xls *.xlsx);;Ficheiros PDF (*.pdf);;"
                   "Imagens JPG (*.jpg *.jpeg);;Documentos Word (*.doc *.docx);;Ficheiros de texto (*.txt)");

AnexosService::AnexosService(const QString& tempParent) : m_temp(tempParent) {}

void AnexosService::AnexosNotasNewRecord(RowAccess& row) const {
    // One reading of the clock, so that DATA, HORA and CRIADO_EM agree even around midnight.
    const QDateTime stamp = now();
    setIfPresent(row, QStringLiteral("DATA"), stamp.date());
    setIfPresent(row, QStringLiteral("HORA"), stamp.time());
    setIfPresent(row, QStringLiteral("CRIADO_POR"), m_userName);
    setIfPresent(row, QStringLiteral("CRIADO_EM"), stamp);
}

void AnexosService::AnexosNotasAfterEdit(RowAccess& row) const {
    setIfPresent(row, QStringLiteral("ALTERADO_POR"), m_userName);
    setIfPresent(row, QStringLiteral("ALTERADO_EM"), now());
}

// True only when the action was carried out. The blob is used for opening alone and may be null.
bool AnexosService::ExecuteAnexosTableAction(RowAccess* row, AnexoBlob* blob, int actionIndex) {
    if (!row) return false;
    switch (actionIndex) {
    case ChooseFile:
        return chooseFile(*row);
    case ClearFile:
        return clearFile(*row);
    case OpenFile:
        return openFile(*row, blob);
    default:
        return false;
    }
}

// Hands back the replaced dialogs so that the caller can restore them.
AnexosService::Dialogs AnexosService::SetDefaultDialogs(Dialogs dialogs) {
    return std::exchange(defaultDialogs(), std::move(dialogs));
}

bool AnexosService::chooseFile(RowAccess& row) {
    QString chosen;
    const FileChooser& choose = m_chooser ? m_chooser : defaultDialogs().chooser;
    if (choose) chosen = choose(m_config.pasta, kFileFilter);
    if (chosen.isEmpty()) return false;
    // Comes after the choice, so a cancelled dialog does not put the row into editing.
    row.ensureEditing();
    const QString fullName = QFileInfo(chosen).absoluteFilePath();
    row.setValue(kFicheiro, fullName);
    const QString suffix = QFileInfo(fullName).suffix();
    // Stored with its dot: "relatorio.pdf" gives ".pdf", and a name without a suffix gives an
    // empty text.
    setIfPresent(row, QStringLiteral("EXTENSO"), suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    // The mark makes the next post read the file even when the path is the same as before, since
    // its content may have changed. It is keyed by the object's address, so the same RowAccess
    // must be used until the post.
    m_chosen.insert(&row);
    return true;
}

bool AnexosService::clearFile(RowAccess& row) {
    if (!AskConfirm(QStringLiteral("Quer mesmo limpar o ficheiro deste registo de anexos?"))) return false;
    row.ensureEditing();
    row.setValue(kFicheiro, QVariant());
    // Without the mark, the post decides by the name alone: an existing row that had a file gets
    // its content cleared, and a new row has nothing to write.
    m_chosen.remove(&row);
    return true;
}

bool AnexosService::openFile(RowAccess& row, AnexoBlob* blob) {
    const QString stored = row.value(kFicheiro).toString();
    QVariant content;
    // A separate blob comes before the row's own DADOS. With neither, or with no content, the
    // stored path is opened directly.
    if (blob)
        content = blob->read(row.value(QStringLiteral("ID")));
    else if (row.hasField(QStringLiteral("DADOS")))
        content = row.value(QStringLiteral("DADOS"));
    QString name = stored;
    const QByteArray bytes = content.isNull() ? QByteArray() : content.toByteArray();
    // On success name changes from the stored name to the path of the temporary copy, which is
    // what gets opened below.
    if (!bytes.isEmpty() && !DBBLOBToFile(bytes, name)) {
        ReportError(fileOpenFailure(stored));
        return false;
    }
    if (name.isEmpty()) return false;
    return AbrirFicheiro(name);
}

// Works out what the post has to do with the content and reads the file if needed. False means the
// file could not be read, the user has been told, and the row must not be posted.
bool AnexosService::AnexosBeforePost(RowAccess& row, AnexoConteudo& conteudo) {
    conteudo = AnexoConteudo();
    if (!row.hasField(kFicheiro)) return true;
    const QString name = row.value(kFicheiro).toString();
    bool changed = m_chosen.remove(&row);
    // A new row has no earlier name to compare with, so any name counts as a change.
    if (row.isInserting())
        changed = changed || !name.isEmpty();
    else
        changed = changed || name != row.oldValue(kFicheiro).toString();
    if (!changed) return true;
    // Clearing is the starting point and stands for an empty name, for link mode and for an empty
    // file. Only content actually read turns it into storing.
    conteudo.acao = AnexoConteudo::Acao::Limpar;
    if (name.isEmpty() || m_config.usaLink) return true;
    try {
        QVariant data;
        AnexarFicheiro(name, data);
        if (!data.toByteArray().isEmpty()) {
            conteudo.acao = AnexoConteudo::Acao::Guardar;
            conteudo.dados = data.toByteArray();
        }
    } catch (const AnexoFileError& e) {
        // Only file errors are reported here; other exceptions pass on to the caller.
        ReportError(e.message() + QStringLiteral("\nO registo de anexo não foi guardado."));
        return false;
    }
    return true;
}

// Must follow the post, because the blob writers change an existing row found by its ID and do not
// insert one.
void AnexosService::AnexosAfterPost(AnexoBlob& blob, const RowAccess& row, const AnexoConteudo& conteudo) {
    const QVariant id = row.value(QStringLiteral("ID"));
    switch (conteudo.acao) {
    case AnexoConteudo::Acao::Manter:
        break;
    case AnexoConteudo::Acao::Guardar:
        blob.write(id, conteudo.dados);
        break;
    case AnexoConteudo::Acao::Limpar:
        blob.write(id, QVariant());
        break;
    }
}

bool AnexosService::PostAnexo(RowAccess& row, AnexoBlob& blob) {
    AnexoConteudo conteudo;
    if (!AnexosBeforePost(row, conteudo)) {
        // A failed read discards the row's changes here, whereas the binding below aborts the post
        // and leaves the row in editing.
        row.cancel();
        AnexosAfterCancel(row);
        return false;
    }
    row.post();
    AnexosAfterPost(blob, row, conteudo);
    return true;
}

void AnexosService::AnexarFicheiro(const QString& fileName, QVariant& blobField) const {
    if (m_config.usaLink) {
        blobField = QVariant();
        return;
    }
    QByteArray data;
    DBFileToBLOB(fileName, &data);
    // An empty file is stored as null, not as an empty blob.
    blobField = data.isEmpty() ? QVariant() : QVariant(data);
}

bool AnexosService::DBFileToBLOB(const QString& fileName, QByteArray* blob) {
    if (!blob) return false;
    QFile f(fileName);
    // The content goes into one database row and the memory at once: a bound, said before reading.
    constexpr qint64 kMaxFileBytes = qint64(64) * 1024 * 1024;
    // Exactly 64 MB (67108864 bytes) still passes. The test needs the size only, so an oversized
    // file is refused before any memory is taken for it.
    if (QFileInfo(fileName).isFile() && QFileInfo(fileName).size() > kMaxFileBytes)
        throw AnexoFileError(
            QStringLiteral("O ficheiro é demasiado grande para ser guardado (máximo %1 MB): ")
                .arg(kMaxFileBytes / (1024 * 1024)) +
            fileName);
    // Folders and other things that are not regular files are refused before the open is tried.
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly))
        throw AnexoFileError(
            QStringLiteral("Não foi possível ler o ficheiro: ") + fileName +
            (f.errorString().isEmpty() ? QString() : QStringLiteral(" (") + f.errorString() + ')'));
    *blob = f.readAll();
    // readAll returns what it got so far when a read fails, so only the error state tells a cut
    // content from a whole one.
    if (f.error() != QFileDevice::NoError)
        throw AnexoFileError(QStringLiteral("Não foi possível ler o ficheiro: ") + fileName +
                             QStringLiteral(" (") + f.errorString() + ')');
    // False without an exception means the file was read and is empty.
    return !blob->isEmpty();
}

// On entry fileName is the hint for the name; on success it becomes the full path of the copy. On
// failure it is left alone, so the caller can still name it in a message.
bool AnexosService::DBBLOBToFile(const QByteArray& blob, QString& fileName) {
    if (blob.isEmpty()) return false;
    const QString written = m_temp.writeFile(fileName, blob);
    if (written.isEmpty()) return false;
    fileName = written;
    return true;
}

bool AnexosService::AbrirFicheiro(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        ReportError(fileOpenFailure(path));
        return false;
    }
    const UrlOpener open = m_opener ? m_opener : defaultDialogs().opener;
    // A file that could run is not opened. The user may only see its folder, and the answer is
    // false in both cases.
    if (IsExecutableFile(path)) {
        if (AskConfirm(
                QStringLiteral("O ficheiro \"%1\" é um programa ou um atalho e não é aberto directamente.\n"
                               "Quer ver a pasta onde está?")
                    .arg(info.fileName())))
            if (open) open(QUrl::fromLocalFile(info.absolutePath()));
        return false;
    }
    // Having no opener counts as a failure to open and is reported the same way.
    if (!open || !open(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        ReportError(fileOpenFailure(path));
        return false;
    }
    return true;
}

void AnexosService::GridViewRepositoryNotasBTVOBS_BTNPropertiesButtonClick(RowAccess& row, int buttonIndex) {
    const QString obs = QStringLiteral("OBS");
    // Button 0 edits the note and button 1 clears it. Other indexes leave before the row is put
    // into editing.
    if (buttonIndex != 0 && buttonIndex != 1) return;
    row.ensureEditing();
    if (buttonIndex == 1) {
        row.setValue(obs, QVariant());
        return;
    }
    QString text = row.value(obs).toString();
    bool ok = false;
    const QString caption = QStringLiteral("Observação");
    const MemoEditor& edit = m_memoEditor ? m_memoEditor : defaultDialogs().memoEditor;
    if (edit) ok = edit(caption, text);
    // The editor works on a copy, so cancelling it, or having no editor, leaves the note as it
    // was.
    if (ok) row.setValue(obs, text);
}

// ---------------------------------------------------------------- binding to a data set

AnexosNotasBinding::AnexosNotasBinding(AnexosService& service, DataSet& rows, AnexoBlob* blob)
    : m_service(service), m_ds(rows), m_row(rows), m_blob(blob) {
    // The handlers capture this and use the service and the data set by reference, so both must
    // outlive the binding. The kept handles are what the destructor uses to take the handlers off
    // again.
    m_onNew = m_ds.onNewRecord.add([this](DataSet&) { m_service.AnexosNotasNewRecord(m_row); });
    m_afterEdit = m_ds.afterEdit.add([this](DataSet&) { m_service.AnexosNotasAfterEdit(m_row); });
    m_beforePost = m_ds.beforePost.add([this](DataSet&) {
        // The file is read while the row can still be kept in editing.
        if (!m_service.AnexosBeforePost(m_row, m_conteudo)) throw Abort();
        // With a separate blob, or without a DADOS field, the content waits in m_conteudo for the
        // after-post handler. Otherwise it goes into the row and is saved by the same post.
        if (m_blob || !m_row.hasField(QStringLiteral("DADOS"))) return;
        if (m_conteudo.acao == AnexoConteudo::Acao::Guardar)
            m_row.setValue(QStringLiteral("DADOS"), m_conteudo.dados);
        else if (m_conteudo.acao == AnexoConteudo::Acao::Limpar)
            m_row.setValue(QStringLiteral("DADOS"), QVariant());
        m_conteudo = AnexoConteudo();
    });
    m_afterPost = m_ds.afterPost.add([this](DataSet&) {
        // Emptied before the write, so if that throws, this row's content cannot end up in the
        // next row posted.
        const AnexoConteudo conteudo = std::exchange(m_conteudo, AnexoConteudo());
        if (m_blob) m_service.AnexosAfterPost(*m_blob, m_row, conteudo);
    });
    m_afterCancel = m_ds.afterCancel.add([this](DataSet&) {
        // Content read for a post that did not go through must not reach another row.
        m_conteudo = AnexoConteudo();
        m_service.AnexosAfterCancel(m_row);
    });
}

AnexosNotasBinding::~AnexosNotasBinding() {
    // The data set may live on, and a handler left behind would call into a destroyed object.
    m_ds.onNewRecord.remove(m_onNew);
    m_ds.afterEdit.remove(m_afterEdit);
    m_ds.beforePost.remove(m_beforePost);
    m_ds.afterPost.remove(m_afterPost);
    m_ds.afterCancel.remove(m_afterCancel);
    m_service.AnexosAfterCancel(m_row);
}

bool AnexosNotasBinding::ExecuteAnexosTableAction(int actionIndex) {
    if (!m_ds.active()) return false;
    // An empty data set has no file to open, unless a new row is being entered. The other actions
    // are let through, as they can start a row's data.
    if (actionIndex == AnexosService::OpenFile && m_ds.isEmpty() && !m_ds.isEditing()) return false;
    return m_service.ExecuteAnexosTableAction(&m_row, m_blob, actionIndex);
}

void AnexosNotasBinding::NotasButtonClick(int buttonIndex) {
    if (!m_ds.active()) return;
    m_service.GridViewRepositoryNotasBTVOBS_BTNPropertiesButtonClick(m_row, buttonIndex);
}

} // namespace kv
