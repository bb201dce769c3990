/*
 * Copies spreadsheet rows into a data set by a list of "field=column" pairs, kept with the row
 * limits in a named section of an INI file. ImportRows finds or appends the record for a row,
 * fills it through ReadCellIntoField and posts it. A row that FalhaDaLinha counts as refused is
 * noted by LinhaRecusada and the loop goes on; another failure ends the import, with a memory
 * table put back as it was and a database table keeping what was posted. Rows count from 0 in the
 * code and from 1 in settings and messages.
 */
#include "core/common/engine/ImportFromExcel.h"

#include "core/common/engine/Numbers.h"
#include "platform/data/Cp1252.h"
#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/data/Spreadsheet.h"
#include "platform/db/DbError.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPair>
#include <QRegularExpression>
#include <algorithm>
#include <new>
#include <optional>
#include <utility>

using kv::DataSet;
using kv::Field;
using kv::FieldType;
using kv::Sheet;

namespace {

// Key names inside saved INI files: changing one makes existing models fall back to the default
// for that value.
const QString kPrimeiraLinha = QStringLiteral("PrimeiraLinha");
const QString kUltimaLinha = QStringLiteral("UltimaLinha");
const QString kIgnoraLinhasVazias = QStringLiteral("IgnoraLinhasVazias");
const QString kColunas = QStringLiteral("Colunas");

// Lets the six separate user fields be handled in a loop. The index must be 0 to 5, and the
// pointer leads into the settings object itself.
QString* userField(TImportFromExcelSettings& s, int i) {
    QString* fields[] = {&s.user1C, &s.user2C, &s.user3C, &s.user4C, &s.user5C, &s.user6C};
    return fields[i];
}

} // namespace

// ---- settings ---------------------------------------------------------------------------------

void TImportFromExcelSettings::Clear() {
    Items.clear();
    // Row limits count from 1 as the user sees them; 0 as the last row means up to the end of the
    // sheet.
    primeiraLinha = 1;
    ultimaLinha = 0;
    ignoraLinhasVazias = true;
    for (int i = 0; i < 6; ++i) userField(*this, i)->clear();
}

void TImportFromExcelSettings::LoadFromIni(const QString& ASettingsName, const QString& AIniFileName) {
    // Removes what an earlier model left. The defaults passed below match those of Clear, so an
    // absent section gives the same settings as a cleared object.
    Clear();
    const kv::TMyIniFile ini(AIniFileName);
    primeiraLinha = ini.ReadInteger(ASettingsName, kPrimeiraLinha, 1);
    ultimaLinha = ini.ReadInteger(ASettingsName, kUltimaLinha, 0);
    ignoraLinhasVazias = ini.ReadBool(ASettingsName, kIgnoraLinhasVazias, true);
    for (int i = 0; i < 6; ++i)
        *userField(*this, i) = ini.ReadString(ASettingsName, QStringLiteral("User%1C").arg(i + 1));
    Items = DecodeColunas(ini.ReadString(ASettingsName, kColunas));
}

bool TImportFromExcelSettings::SaveToIni(const QString& ASettingsName, const QString& AIniFileName) const {
    kv::TMyIniFile ini(AIniFileName);
    ini.WriteInteger(ASettingsName, kPrimeiraLinha, primeiraLinha);
    ini.WriteInteger(ASettingsName, kUltimaLinha, ultimaLinha);
    ini.WriteBool(ASettingsName, kIgnoraLinhasVazias, ignoraLinhasVazias);
    // userField hands out writable pointers; here they are only read, so the object stays
    // unchanged.
    auto* self = const_cast<TImportFromExcelSettings*>(this);
    for (int i = 0; i < 6; ++i)
        ini.WriteString(ASettingsName, QStringLiteral("User%1C").arg(i + 1), *userField(*self, i));
    ini.WriteString(ASettingsName, kColunas, EncodeColunas(Items));
    // The folder is made before saving, because the INI file can only be created in one that
    // exists. A failure here shows in the answer of UpdateFile.
    QDir().mkpath(QFileInfo(AIniFileName).absolutePath());
    return ini.UpdateFile();
}

QString TImportFromExcelSettings::Column(const QString& target) const {
    for (const QString& item : Items) {
        // Splits at the first "=". An item without one is passed over, and the first item for a
        // field wins.
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq >= 0 && item.left(eq).compare(target, Qt::CaseInsensitive) == 0) return item.mid(eq + 1);
    }
    return {};
}

// Replaces the field's pair in its place, so the order in which fields are filled is kept. An
// empty column removes the pair, or adds nothing when there was none.
void TImportFromExcelSettings::SetColumn(const QString& target, const QString& column) {
    for (int i = 0; i < Items.size(); ++i) {
        const int eq = Items[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && Items[i].left(eq).compare(target, Qt::CaseInsensitive) == 0) {
            if (column.isEmpty())
                Items.removeAt(i);
            else
                Items[i] = target + QLatin1Char('=') + column;
            return;
        }
    }
    if (!column.isEmpty()) Items << target + QLatin1Char('=') + column;
}

// Writes the lines as hexadecimal digits so that a list with line breaks fits in one INI value:
// "NOME=A" becomes "4E4F4D453D410D0A".
QString TImportFromExcelSettings::EncodeColunas(const QStringList& items) {
    QByteArray bytes;
    for (const QString& item : items) bytes += kv::ToCp1252(item) + "\r\n";
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QStringList TImportFromExcelSettings::DecodeColunas(const QString& hex) {
    const QString text = kv::FromCp1252(QByteArray::fromHex(hex.trimmed().toLatin1()));
    QStringList out;
    // "\r\n" stands first in the pattern so that the pair counts as one break. The empty piece
    // after the last break is dropped.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.isEmpty()) out << line;
    return out;
}

QString ImportModelsFile(const QString& defsDir, int userId, const QString& settingsWindowName) {
    return QDir(defsDir).filePath(QStringLiteral("%1_%2.ini").arg(userId).arg(settingsWindowName));
}

QStringList ImportModelNames(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return {};
    const kv::TMyIniFile ini(fileName);
    QStringList out = ini.ReadSections();
    // Models are the file's sections; one without a name could not be chosen, so it is left out.
    out.removeAll(QString());
    return out;
}

QStringList ImportColumnChoices() {
    // The first choice is empty and stands for no column.
    QStringList out{QString()};
    for (int i = 0; i < 26 * 6; ++i) out << kv::ColumnLetters(i);
    return out;
}

QStringList ImportTargetFields(const DataSet& ds) {
    QStringList out;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field& f = ds.field(i);
        if (!f.isData() || f.readOnly() || f.isAutoIncrement()) continue;
        switch (f.type()) {
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::Bytes:
        case FieldType::VarBytes:
            // Inside the switch, continue still belongs to the for loop: binary fields are skipped
            // and never reach the list.
            continue;
        default:
            out << f.name();
        }
    }
    // In the language's order, so that accented names sort among their letters.
    QCollator collator{QLocale(QLocale::Portuguese, QLocale::Portugal)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(out.begin(), out.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return out;
}

QHash<QString, QString> AutoLinkColumns(const Sheet& sheet, const QStringList& targets) {
    QHash<QString, QString> out;
    for (int c = 0; c < sheet.columnCount(); ++c) {
        const QString header = sheet.text(0, c).trimmed();
        if (header.isEmpty()) continue;
        // The key keeps the field's own spelling, whatever the header's case. When two columns
        // carry the same header, the later one replaces the earlier.
        for (const QString& t : targets)
            if (t.compare(header, Qt::CaseInsensitive) == 0) out.insert(t, kv::ColumnLetters(c));
    }
    return out;
}

bool ReadCellIntoField(const Sheet& sheet, int row, const QString& letters, Field& field) {
    const int col = kv::ColumnIndex(letters);
    if (col < 0) return false;
    const kv::SheetCell cell = sheet.cell(row, col);
    const QString text = Sheet::CellText(cell, QLocale().decimalPoint().at(0));
    // An empty cell leaves the field as it is, so updating an existing record does not blank the
    // values the sheet lacks. The false answer also tells ImportRows that nothing was written.
    if (kv::isNullValue(cell) || text.isEmpty()) return false;
    try {
        if (kv::isTextType(field.type()))
            field.setValue(text);
        else if (cell.typeId() == QMetaType::QString)
            // As the field reads a value typed into it: one rule for numbers and dates
            // wherever they come from.
            field.setValue(text.trimmed());
        else
            field.setValue(cell);
    } catch (const kv::DataSetError& e) {
        // Only the field's own refusal is turned into a cell message with row and column; other
        // failures pass through unchanged.
        throw TCelulaRecusada(
            QStringLiteral("Linha %1, coluna %2: %3").arg(row + 1).arg(kv::ColumnLetters(col), e.message()));
    }
    return true;
}

// ---- the loop ---------------------------------------------------------------------------------

QPair<int, int> TSpreadsheetImport::RowRange(const TImportFromExcelSettings& s, int rowCount) {
    // Turns limits counted from 1 into indexes from 0: first 2 and last 0 over 10 rows give {1,
    // 9}, and last 5 gives {1, 4}. An empty sheet gives a last index of -1, so the loop does not
    // run.
    const int first = std::max(s.primeiraLinha, 1) - 1;
    int last = rowCount - 1;
    if (s.ultimaLinha > 0 && s.ultimaLinha - 1 < last) last = s.ultimaLinha - 1;
    return {first, last};
}

// True means that only this row was refused and the import may go on; false makes ImportRows stop
// altogether.
bool TSpreadsheetImport::FalhaDaLinha(const std::exception& e) {
    if (dynamic_cast<const kv::DataSetError*>(&e) || dynamic_cast<const kv::Abort*>(&e)) return true;
    // What the database refuses of a record; not the database gone or busy.
    if (const auto* db = dynamic_cast<const kv::db::DbError*>(&e)) {
        switch (db->kind()) {
        case kv::db::ErrorKind::Exception:
        case kv::db::ErrorKind::ForeignKey:
        case kv::db::ErrorKind::Check:
        case kv::db::ErrorKind::UniqueViolation:
        case kv::db::ErrorKind::Other:
            return true;
        default:
            return false;
        }
    }
    return false;
}

QString TSpreadsheetImport::MotivoDaFalha(const std::exception& e) {
    // Tested first to give a readable text in place of the library's own for this exception.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("Não há memória para a concluir.");
    if (const auto* db = dynamic_cast<const kv::db::DbError*>(&e)) return kv::db::userMessage(*db);
    if (const auto* ds = dynamic_cast<const kv::DataSetError*>(&e)) return ds->message();
    return QString::fromUtf8(e.what());
}

QString TSpreadsheetImport::ImportacaoInterrompida(const std::exception& e) {
    return QStringLiteral("A importação foi interrompida e nenhuma linha foi importada.\r%1")
        .arg(MotivoDaFalha(e));
}

TSpreadsheetImport::TErrosRetidos::TErrosRetidos() {
    // Holds back error messages while a row is processed and answers OK for them, so the import
    // does not stop at a box for each bad row. Other kinds go straight through, since their answer
    // may matter. The sink points to this object, so the destructor has to take it out.
    m_anterior = kv::setMessageSink([this](kv::MessageKind kind, const QString& title, const QString& text) {
        if (kind != kv::MessageKind::Error) return Passar(kind, title, text);
        m_retidos.append({title, text});
        return int(kv::AnswerOk);
    });
}

TSpreadsheetImport::TErrosRetidos::~TErrosRetidos() {
    try {
        Mostrar();
    } catch (...) {
        // Leaving a row (perhaps on a failure being thrown): nothing may escape here.
    }
    // Comes after Mostrar, which still needs m_anterior to deliver the held messages; the move
    // empties it.
    kv::setMessageSink(std::move(m_anterior));
}

int TSpreadsheetImport::TErrosRetidos::Passar(kv::MessageKind kind, const QString& title,
                                              const QString& text) {
    // Through whatever received messages before (the screen when nothing did).
    kv::MessageSink este = kv::setMessageSink(m_anterior);
    // Puts the holding sink back even when delivery throws. The swap is needed because otherwise
    // DeliverMessage would lead back into this object's own sink.
    struct Repor {
        kv::MessageSink& este;
        ~Repor() { kv::setMessageSink(std::move(este)); }
    } repor{este};
    return kv::DeliverMessage(kind, title, text);
}

QString TSpreadsheetImport::TErrosRetidos::RetirarMotivo() {
    // Only the first message is kept as the reason. Clearing the list stops the destructor from
    // showing messages for a row already noted as refused.
    const QString motivo = m_retidos.isEmpty() ? QString() : m_retidos.first().second;
    m_retidos.clear();
    return motivo;
}

void TSpreadsheetImport::TErrosRetidos::Mostrar() {
    // The list is emptied before anything is shown, so no message can be delivered twice.
    const QList<QPair<QString, QString>> retidos = std::exchange(m_retidos, {});
    for (const auto& [title, text] : retidos) Passar(kv::MessageKind::Error, title, text);
}

void TSpreadsheetImport::LinhaRecusada(int row, const std::exception& e, const QString& mostrado) {
    ++ErrorCount;
    QString motivo;
    // Handled first because a cell's message already names its row and column; adding "Linha"
    // again would double it.
    if (dynamic_cast<const TCelulaRecusada*>(&e)) {
        Erros << static_cast<const TCelulaRecusada&>(e).message();
        return;
    }
    // Takes the most precise reason at hand: the exception's own text, then the first error held
    // back during the row, then a fixed text. A plain Abort is recognised by its default text,
    // which explains nothing, and so falls through to the held message.
    if (const auto* ds = dynamic_cast<const kv::DataSetError*>(&e))
        motivo = ds->message();
    else if (const auto* db = dynamic_cast<const kv::db::DbError*>(&e))
        motivo = kv::db::userMessage(*db);
    else if (dynamic_cast<const kv::Abort*>(&e) && qstrcmp(e.what(), kv::Abort().what()) != 0)
        motivo = QString::fromUtf8(e.what()); // a refusal that gives its reason
    else if (!mostrado.isEmpty())
        motivo = mostrado;
    else
        motivo = QStringLiteral("a linha foi recusada.");
    Erros << QStringLiteral("Linha %1: %2").arg(row + 1).arg(motivo);
}

bool TSpreadsheetImport::ImportRows(const Sheet& sheet, const QHash<int, int>& marks, DataSet* target) {
    if (!target) return false;
    if (Settings.Items.isEmpty()) {
        kv::ReportWarning(QStringLiteral("Não estão configuradas as Definições de Importação!"));
        return false;
    }
    // Reset only after the checks above, so a call refused by them leaves the previous results
    // readable.
    RecordCount = 0;
    ErrorCount = 0;
    Erros.clear();
    if (!target->active()) target->open();
    target->disableControls();
    // Turns the controls on again on every way out, including an exception that leaves the
    // function.
    struct Enable {
        DataSet* ds;
        ~Enable() { ds->enableControls(); }
    } enable{target};

    // A database target re-read by its key, when its key is a parameter of its select.
    auto* fib = qobject_cast<kv::FibDataSet*>(target);
    QString keyField, keyColumn;
    // Only a single-field key can be looked up; ";" separates the fields of a compound one.
    // Without a mapped column for the key, keyColumn stays empty and rows are treated as new.
    if (fib && !fib->keyFields().contains(QLatin1Char(';')) && fib->hasParam(fib->keyFields())) {
        keyField = fib->keyFields();
        keyColumn = Settings.Column(keyField);
    }
    // A memory table is put back as it was when the import cannot finish.
    auto* mem = qobject_cast<kv::MemTable*>(target);
    // Taken before the first row is touched, so that restoring also removes rows posted before the
    // failure.
    const std::optional<kv::MemTable::Snapshot> antes =
        mem ? std::optional<kv::MemTable::Snapshot>(mem->snapshot()) : std::nullopt;

    const auto [first, last] = RowRange(Settings, sheet.rowCount());
    // Declared outside the try so that the handler below can say at which row the import stopped.
    int row = first;
    try {
        for (; row <= last; ++row) {
            // Marks are keyed by the sheet's row index; a row without a mark counts as imNenhuma
            // and is imported.
            if (marks.value(row, imNenhuma) == imIgnorar) continue;
            // Drops an edit still pending, so its values cannot be stored along with this row.
            if (target->isEditing()) target->cancel();
            const QString key = keyColumn.isEmpty() ? QString() : sheet.text(row, kv::ColumnIndex(keyColumn));
            if (!key.isEmpty()) {
                // The select runs again with this row's key as its parameter. A record found is
                // edited and an empty result leads to an append, unless naoActualizar or naoCriar
                // rules that out.
                target->close();
                fib->setParam(keyField, key);
                target->open();
                if (!target->isEmpty()) {
                    if (Settings.naoActualizar) continue;
                    target->edit();
                } else {
                    if (Settings.naoCriar) continue;
                    target->append();
                }
            } else {
                // A row without a key can only become a new record, so naoCriar skips it.
                if (Settings.naoCriar) continue;
                target->append();
            }
            // Lives for one row: errors reported while filling and posting are held here. After a
            // success its destructor shows them; after a refusal the first becomes the reason.
            TErrosRetidos retidos;
            try {
                bool written = false;
                for (const QString& item : Settings.Items) {
                    const int eq = item.indexOf(QLatin1Char('='));
                    if (eq < 0) continue;
                    Field* f = target->findField(item.left(eq));
                    if (f && ReadCellIntoField(sheet, row, item.mid(eq + 1), *f)) written = true;
                }
                // When no mapped cell had a value, the opened record is dropped and the row counts
                // neither as imported nor as an error.
                if (!written) {
                    target->cancel();
                    continue;
                }
                target->post();
                ++RecordCount;
            } catch (const std::exception& e) {
                // Sends a failure that is not the row's own to the outer handler, which ends the
                // import.
                if (!FalhaDaLinha(e)) throw;
                // Leaves the half-filled record, so that the next row starts with no edit pending.
                if (target->isEditing()) target->cancel();
                LinhaRecusada(row, e, retidos.RetirarMotivo());
            }
        }
    } catch (const std::exception& e) {
        try {
            if (target->isEditing()) target->cancel();
            // The pending edit is cancelled first, then the whole table goes back to the snapshot.
            if (antes) mem->restore(*antes);
        } catch (const std::exception&) {
            // The failure that stopped the import is the one to tell.
        }
        if (mem) {
            // After the restore no row remains imported, so counts and reasons from the abandoned
            // run are cleared too.
            RecordCount = 0;
            ErrorCount = 0;
            Erros.clear();
            kv::ReportError(ImportacaoInterrompida(e));
        } else {
            // Each record of a database table was stored as it was posted.
            kv::ReportError(
                QStringLiteral("A importação foi interrompida na linha %1 (as %2 linhas anteriores ficaram "
                               "importadas).\r%3")
                    .arg(row + 1)
                    .arg(RecordCount)
                    .arg(MotivoDaFalha(e)));
        }
        return false;
    }
    // Runs only when the loop reached its end, even if some rows were refused. The controls are
    // still disabled at this point.
    AfterImportRows();
    return true;
}

QString TSpreadsheetImport::ResultText(int records, int errors) {
    return QStringLiteral("- Foram importadas %1 linhas.\r- Foram encontrados %2 erros.")
        .arg(records)
        .arg(errors);
}

QString TSpreadsheetImport::ResultText(int records, int errors, const QStringList& erros) {
    // The first reasons are enough to find and mend the rows; the box stays readable.
    constexpr int kMostrados = 10;
    QString out = ResultText(records, errors);
    if (erros.isEmpty()) return out;
    out += QStringLiteral("\r");
    for (int i = 0; i < erros.size() && i < kMostrados; ++i) out += QStringLiteral("\r") + erros[i];
    // With 13 reasons, ten are listed and the last line says "(e mais 3)".
    if (erros.size() > kMostrados) out += QStringLiteral("\r(e mais %1)").arg(erros.size() - kMostrados);
    return out;
}
