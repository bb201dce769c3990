/*
 * Runs a rich-text editor window around one current TRichEdit. Commands change the text through
 * its cursor or current format; the editor's signals then lead to RefreshSelection and
 * RefreshModified, which copy the state back to the buttons, font boxes and status panels. Since
 * filling those controls could look like a user command, m_updating marks the time it takes.
 * Opening, starting anew and closing settle unsaved changes first, and files pass through the RTF
 * reader and writer. Searches take their input from two dialogs that stay open beside the text.
 */
#include "core/richtext/windows/TextEditorForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/richtext/windows/RichEdit.h"
#include "core/richtext/windows/TextFind.h"
#include "core/richtext/windows/TextFormat.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/report/RichText.h"
#include "platform/ui/ColorGallery.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kRtfFilter = QStringLiteral("Ficheiros RichText (*.RTF)|*.RTF");
const QString kTxtFilter = QStringLiteral("Ficheiros Texto (*.TXT)|*.TXT");
const QString kRecentSection = QStringLiteral("EditorTexto");
constexpr int kMaxRecent = 10;
constexpr qint64 kMaxPictureFile = qint64(16) << 20;
constexpr int kMaxPictureSide = 10000;

// "Caption (*.EXT)|*.EXT" as the file choosers take it, both cases of the extension.
QString qtFilter(const QString& filter) {
    // "Ficheiros RichText (*.RTF)|*.RTF" splits at the bar; the caption is cut before its bracket
    // and the result is "Ficheiros RichText (*.RTF *.rtf)".
    const QString caption = filter.section(QLatin1Char('|'), 0, 0);
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1);
    return caption.left(caption.indexOf(QLatin1Char('('))) + QLatin1Char('(') + pattern + QLatin1Char(' ') +
           pattern.toLower() + QLatin1Char(')');
}

} // namespace

TTextEditorForm::TTextEditorForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TextEditorForm"));
    setWindowTitle(QStringLiteral("Editor de Texto"));
    HelpContext = kMenuId;

    Editor = new TRichEdit;
    Editor->setObjectName(QStringLiteral("Editor"));
    Ruler = new TRuler(Editor);
    auto* frame = new QWidget;
    m_editorFrame = new QVBoxLayout(frame);
    m_editorFrame->setContentsMargins(0, 0, 0, 0);
    m_editorFrame->addWidget(Editor);
    // The builders come before SetCurrentEditor, which reads Bloqueado and writes to the actions
    // and panels.
    buildCommands();
    buildRibbon();
    buildStatusBar();
    fillSymbols();
    BodyLayout()->addWidget(Ruler);
    BodyLayout()->addWidget(frame, 1);
    BodyLayout()->addWidget(m_status);
    WireEditor(Editor);
    SetCurrentEditor(Editor);

    const QString startFolder = QCoreApplication::applicationDirPath();
    // The choosers are function members and can be replaced; callers treat an empty function like
    // a cancelled dialog. The start folder is captured by value because it is a local.
    ChooseOpenFile = [this, startFolder](const QString& filter, const QString& name) {
        return QFileDialog::getOpenFileName(this, QString(), name.isEmpty() ? startFolder : name,
                                            qtFilter(filter));
    };
    ChooseSaveFile = [this, startFolder](const QString& filter, const QString& name) {
        return QFileDialog::getSaveFileName(this, QString(), startFolder + QLatin1Char('/') + name,
                                            qtFilter(filter));
    };
    ChoosePicture = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Inserir Imagem"), QString(),
                                            QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif)"));
    };

    const QString inFolder = QDir::current().absoluteFilePath(kDefaultName);
    // A document with the default name in the current folder is opened at once; when it is missing
    // or refused, the form starts empty under that name.
    if (!QFileInfo::exists(inFolder) || !OpenDocument(inFolder)) SetDocumentFileName(kDefaultName);
    SetEditorModified(false);
    resize(1100, 700);
}

TTextEditorForm::~TTextEditorForm() = default;

// Call this once per editor, as a second call would double the connections. Each handler checks
// that its editor is still the current one, so several can be wired while only the current one
// drives the buttons.
void TTextEditorForm::WireEditor(TRichEdit* editor) {
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { contextMenu(p); });
    connect(editor, &QTextEdit::cursorPositionChanged, this, [this, editor] {
        if (editor == Editor) RefreshSelection();
    });
    connect(editor, &QTextEdit::selectionChanged, this, [this, editor] {
        if (editor == Editor) RefreshSelection();
    });
    connect(editor, &QTextEdit::currentCharFormatChanged, this, [this, editor] {
        if (editor == Editor) RefreshSelection();
    });
    // This hangs on the document object itself: an editor given another document afterwards would
    // no longer report its modified state here.
    connect(editor->document(), &QTextDocument::modificationChanged, this, [this, editor] {
        if (editor == Editor) RefreshModified();
    });
    connect(editor, &QTextEdit::undoAvailable, this, [this, editor] {
        if (editor == Editor) RefreshModified();
    });
    connect(editor, &QTextEdit::textChanged, this, [this, editor] {
        if (editor == Editor) RefreshModified();
    });
}

// The editor must not be null. It takes its lock state from the button, and both refreshes run
// because the controls still show the previous editor.
void TTextEditorForm::SetCurrentEditor(TRichEdit* editor) {
    Editor = editor;
    Ruler->SetEditor(editor);
    editor->setReadOnly(Bloqueado->isChecked());
    RefreshSelection();
    RefreshModified();
}

// ---------------------------------------------------------------- refreshes

void TTextEditorForm::RefreshSelection() {
    if (!Editor) return;
    // The blockers silence the font boxes, and m_updating makes the font, size and vertical
    // commands return early. Without them, showing the format at the caret could write it over a
    // selection of mixed formats.
    const QSignalBlocker nameBlock(FontName), sizeBlock(FontSize);
    m_updating = true;
    const QTextCursor c = Editor->textCursor();
    LinePanel->setText(QString::asprintf(" Linha: %3d ", c.blockNumber() + 1));
    // Both positions count from the document's start, so their difference is the offset in the
    // paragraph: caret 25 in a block starting at 20 is column 6.
    ColumnPanel->setText(QString::asprintf(" Coluna: %3d ", c.position() - c.block().position() + 1));
    const bool selected = c.hasSelection();
    actCopiar->setEnabled(selected);
    actCortar->setEnabled(selected && !Editor->isReadOnly());
    actLimpar->setEnabled(selected && !Editor->isReadOnly());
    actColar->setEnabled(Editor->canPaste());
    const QTextCharFormat f = c.charFormat();
    const TTextFormatAtCaret at = TextFormatAtCaret(Editor);
    FontName->setCurrentFont(at.font);
    FontSize->setEditText(QString::number(at.pointSize));
    actNegrito->setChecked(at.bold);
    actItalico->setChecked(at.italic);
    actSublinhado->setChecked(at.underline);
    actRasurado->setChecked(f.fontStrikeOut());
    actSuperior->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    actInferior->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    actMarcas->setChecked(at.bullets);
    actDireita->setChecked(at.alignment == Qt::AlignRight);
    actCentro->setChecked(at.alignment == Qt::AlignHCenter);
    actEsquerda->setChecked(at.alignment == Qt::AlignLeft);
    actProtegido->setChecked(f.property(kv::report::kRtfProtectedProperty).toBool());
    m_updating = false;
}

void TTextEditorForm::RefreshModified() {
    if (!Editor) return;
    const bool modified = Editor->document()->isModified();
    ModifiedPanel->setText(modified ? QStringLiteral("Modificado") : QString());
    ModifiedPanel->setToolTip(ModifiedPanel->text());
    actGuardar->setEnabled(modified);
    actDesfazer->setEnabled(Editor->document()->isUndoAvailable());
}

void TTextEditorForm::changeEvent(QEvent* e) {
    TContentForm::changeEvent(e);
    // Qt sends this both when the window gains and when it loses activation; only the gain is
    // wanted.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) activateEvent();
}

// The clipboard may have changed in another window meanwhile, and canPaste in RefreshSelection
// depends on it.
void TTextEditorForm::activateEvent() {
    RefreshSelection();
    RefreshModified();
}

bool TTextEditorForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the event, so objects this form filters show no tip while tips are
    // off.
    if (event->type() == QEvent::ToolTip && !m_tips.ShowScreenTips) return true;
    return TContentForm::eventFilter(watched, event);
}

void TTextEditorForm::SetEditorModified(bool modified) {
    Editor->document()->setModified(modified);
    // Called directly because the document signals only a change of the flag, not a repeat of the
    // value it already has.
    RefreshModified();
}

// ---------------------------------------------------------------- documents

void TTextEditorForm::SetDocumentFileName(const QString& fileName) {
    // lastIndexOf gives -1 for an absent separator, so a bare name is kept whole. In
    // "C:\docs\carta.rtf" the last separator is at 7 and the name starts at 8: "carta.rtf".
    const qsizetype cut =
        std::max({fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char(':')),
                  fileName.lastIndexOf(QLatin1Char('/'))});
    m_documentName = fileName.mid(cut + 1);
    m_fileName = fileName;
    setWindowTitle(m_documentName.isEmpty() ? QStringLiteral("Editor de Texto")
                                            : m_documentName + QStringLiteral(" - Editor de Texto"));
    // A name that is not on disk yet stays out of the recent list.
    if (QFileInfo(fileName).isFile()) addRecent(fileName);
}

bool TTextEditorForm::OpenDocument(const QString& fileName) {
    if (Editor->document()->isModified()) {
        // Cancel, or a save that fails, stops the opening before the current text is touched.
        const int answer = AskSaveChanges();
        if (answer == kv::AnswerCancel) return false;
        if (answer == kv::AnswerYes && !SaveDocument(false, false)) return false;
    }
    QString name = fileName;
    if (name.isEmpty()) name = ChooseOpenFile ? ChooseOpenFile(kRtfFilter, QString()) : QString();
    if (name.isEmpty()) return false;
    QFile file(name);
    // One limits object serves the size check and the reader, so both apply the same bound;
    // checking first avoids loading a huge file into memory.
    const kv::report::RtfLimits limits;
    if (file.size() > limits.maxInputBytes) {
        kv::ReportError(QStringLiteral("O texto RTF não pode ser lido: tem mais de %1 MB.")
                            .arg(limits.maxInputBytes >> 20));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        kv::ReportError(
            QStringLiteral("Não foi possível abrir o ficheiro \"%1\": %2").arg(name, file.errorString()));
        return false;
    }
    // A refused text leaves the document as it was.
    const kv::report::RtfStatus st =
        kv::report::ReadRichOrPlainText(file.readAll(), *Editor->document(), limits);
    if (!st.ok) {
        kv::ReportError(st.message());
        return false;
    }
    Editor->SetPlainText(false);
    SetDocumentFileName(name);
    SetEditorModified(false);
    return true;
}

bool TTextEditorForm::writeFile(const QString& fileName, const QByteArray& bytes) {
    // Through a file beside it renamed over it: a failed save leaves the old file whole.
    QSaveFile file(fileName);
    // The conditions run in order and stop at the first failure. A short write counts as one, and
    // without commit the temporary file is dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        kv::ReportError(QStringLiteral("Não foi possível guardar o ficheiro \"%1\": %2")
                            .arg(fileName, file.errorString()));
        return false;
    }
    return true;
}

bool TTextEditorForm::SaveDocument(bool saveAs, bool plainText) {
    const QString filter = plainText ? kTxtFilter : kRtfFilter;
    QString target = m_fileName;
    // The default name counts as no name yet, so saving a new document asks where to put it.
    const bool ask = saveAs || m_fileName.isEmpty() || m_documentName == kDefaultName;
    if (ask) {
        target =
            ChooseSaveFile ? ChooseSaveFile(filter, QFileInfo(m_documentName).completeBaseName()) : QString();
        if (target.isEmpty()) return false;
        const QString ext = plainText ? QStringLiteral(".txt") : QStringLiteral(".rtf");
        // "carta" becomes "carta.rtf" or "carta.txt"; a name that already has an extension is kept
        // as chosen.
        if (QFileInfo(target).suffix().isEmpty()) target += ext;
    }
    Editor->SetPlainText(plainText);
    const QByteArray bytes =
        plainText ? Editor->toPlainText().toUtf8() : kv::report::WriteRtf(*Editor->document());
    if (!writeFile(target, bytes)) return false;
    // A plain text copy doesn't count as saving the document: name and modified flag stay, so
    // closing still asks about the changes.
    if (plainText) return true;
    SetEditorModified(false);
    // Done after the write, when the file exists and so can enter the recent list.
    if (ask) SetDocumentFileName(target);
    return true;
}

// Callers stop on Cancel, save first on Yes, and go on without saving on any other answer.
int TTextEditorForm::AskSaveChanges() {
    return kv::AskConfirmCancel(
        QStringLiteral("Quer guardar as alterações que fez a \"%1\"?").arg(m_documentName));
}

bool TTextEditorForm::Execute() {
    // With a parent the form is shown and true comes back at once, before the user has done
    // anything; without one the call waits and tells whether the form was accepted.
    if (parentWidget()) {
        show();
        raise();
        return true;
    }
    return ShowModal() == QDialog::Accepted;
}

bool TTextEditorForm::HasUnsavedChanges() {
    return Editor->document()->isModified();
}

bool TTextEditorForm::AskBeforeClose() {
    const int answer = AskSaveChanges();
    if (answer == kv::AnswerCancel) return false;
    // A save that fails or is called off in the chooser answers false, just like Cancel, so the
    // changes are not lost.
    if (answer == kv::AnswerYes) return SaveDocument(false, false);
    return true;
}

void TTextEditorForm::novo() {
    if (Editor->document()->isModified()) {
        const int answer = AskSaveChanges();
        if (answer == kv::AnswerCancel) return;
        if (answer == kv::AnswerYes && !SaveDocument(false, false)) return;
    }
    // The text is emptied before the flag is reset, so the new document starts as unmodified.
    Editor->clear();
    Editor->SetPlainText(false);
    SetEditorModified(false);
    SetDocumentFileName(kDefaultName);
}

void TTextEditorForm::print() {
    QPrinter printer;
    printer.setDocName(m_fileName);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    Editor->print(&printer);
}

// ---------------------------------------------------------------- recent documents

QStringList TTextEditorForm::RecentDocuments() const {
    QStringList out;
    const QString file = DataModule().GetUserIniFile();
    if (file.isEmpty()) return out;
    kv::TMyIniFile ini(file);
    for (int i = 1; i <= kMaxRecent; ++i) {
        // The keys run from Recente1 to Recente10; a gap is skipped and doesn't end the list.
        const QString v = ini.ReadString(kRecentSection, QStringLiteral("Recente%1").arg(i));
        if (!v.isEmpty()) out << v;
    }
    return out;
}

void TTextEditorForm::addRecent(const QString& fileName) {
    const QString file = DataModule().GetUserIniFile();
    if (file.isEmpty()) return;
    QStringList list = RecentDocuments();
    // Removing before adding moves a known name to the top: a, b, c with c opened gives c, a, b.
    list.removeAll(fileName);
    list.prepend(fileName);
    kv::TMyIniFile ini(file);
    // The section is erased so that no old key survives, which is why the list is read before this
    // point. The menu comes last because fillRecentMenu reads the list back from the file.
    ini.EraseSection(kRecentSection);
    for (int i = 0; i < std::min<int>(kMaxRecent, int(list.size())); ++i)
        ini.WriteString(kRecentSection, QStringLiteral("Recente%1").arg(i + 1), list[i]);
    ini.UpdateFile();
    fillRecentMenu();
}

void TTextEditorForm::fillRecentMenu() {
    if (!RecentMenu) return;
    RecentMenu->clear();
    for (const QString& name : RecentDocuments())
        connect(RecentMenu->addAction(name), &QAction::triggered, this, [this, name] { OpenDocument(name); });
    RecentMenu->setEnabled(!RecentMenu->isEmpty());
}

// ---------------------------------------------------------------- formats

void TTextEditorForm::setCharFormat(const QTextCharFormat& format) {
    // RefreshSelection is filling the controls; such a change mirrors the text and must not be
    // applied to it.
    if (m_updating) return;
    Editor->mergeCurrentCharFormat(format);
}

void TTextEditorForm::setSelectionFont() {
    if (m_updating) return;
    QTextCharFormat f;
    f.setFontFamilies({FontName->currentFont().family()});
    setCharFormat(f);
}

void TTextEditorForm::setSelectionSize(const QString& text) {
    if (m_updating) return;
    bool ok = false;
    // Whole points from 1 to 1638 are accepted: " 12 " is taken as 12, while "10.5" is refused and
    // the box goes back to the size at the caret.
    const int size = text.trimmed().toInt(&ok);
    if (!ok || size < 1 || size > 1638) {
        kv::ReportError(QStringLiteral("\"%1\" não é um valor inteiro válido.").arg(text));
        RefreshSelection();
        return;
    }
    QTextCharFormat f;
    f.setFontPointSize(size);
    setCharFormat(f);
}

void TTextEditorForm::setVertical() {
    if (m_updating) return;
    QTextCharFormat f;
    // Superscript is tested first and wins if both are checked. With neither, normal is written
    // explicitly, because a merge leaves alone what it isn't given.
    f.setVerticalAlignment(actSuperior->isChecked()   ? QTextCharFormat::AlignSuperScript
                           : actInferior->isChecked() ? QTextCharFormat::AlignSubScript
                                                      : QTextCharFormat::AlignNormal);
    setCharFormat(f);
}

void TTextEditorForm::setAlignment(QAction* button) {
    Qt::Alignment a = Qt::AlignLeft;
    // Clicking the button that is already pressed unchecks it, which falls back to left;
    // RefreshSelection then sets all three buttons from the paragraph.
    if (button->isChecked())
        a = button == actCentro ? Qt::AlignHCenter : button == actDireita ? Qt::AlignRight : Qt::AlignLeft;
    Editor->setAlignment(a);
    RefreshSelection();
}

void TTextEditorForm::toggleBullets() {
    SetParagraphBullets(Editor, actMarcas->isChecked());
    RefreshSelection();
}

void TTextEditorForm::toggleProtected() {
    QTextCharFormat f;
    // RefreshSelection reads this same property back for the button. False is written as a value,
    // since a merge can't take a property out.
    f.setProperty(kv::report::kRtfProtectedProperty, actProtegido->isChecked());
    Editor->mergeCurrentCharFormat(f);
}

void TTextEditorForm::chooseFont() {
    bool ok = false;
    const QTextCharFormat cf = Editor->textCursor().charFormat();
    // Resolving against the default font fills in what the text leaves unset, so the dialog opens
    // on the font in effect.
    const QFont chosen = QFontDialog::getFont(&ok, cf.font().resolve(Editor->document()->defaultFont()), this,
                                              QStringLiteral("Tipo de Letra"));
    if (!ok) return;
    QTextCharFormat f;
    f.setFont(chosen);
    Editor->mergeCurrentCharFormat(f);
}

// An invalid colour stands for automatic. As a merge can't remove a property, that branch clears
// the foreground in a copy of the format and sets the copy whole.
void TTextEditorForm::pickColor(const QColor& color) {
    FontColor = color;
    QTextCharFormat f;
    if (color.isValid()) {
        f.setForeground(color);
        Editor->mergeCurrentCharFormat(f);
    } else {
        // Automatic: the text's own colour goes.
        QTextCursor c = Editor->textCursor();
        QTextCharFormat current = c.charFormat();
        current.clearForeground();
        if (c.hasSelection()) c.setCharFormat(current);
        Editor->setCurrentCharFormat(current);
    }
}

// The dialog starts from the cursor's paragraph. The optional prepare runs after Load, so it can
// adjust the filled controls before the dialog is shown; run earlier, its values would be
// overwritten.
void TTextEditorForm::EditParagraph(const std::function<void(TParaFormatDlg&)>& prepare) {
    TParaFormatDlg dlg(this);
    QTextCursor c = Editor->textCursor();
    dlg.Load(c.blockFormat());
    if (prepare) prepare(dlg);
    if (dlg.exec() != QDialog::Accepted) return;
    c.setBlockFormat(dlg.Apply(c.blockFormat()));
    Editor->setTextCursor(c);
    // A block format can change without the caret moving, so the ruler and buttons are refreshed
    // here.
    Ruler->Refresh();
    RefreshSelection();
}

// ---------------------------------------------------------------- inserting

void TTextEditorForm::InsertSymbol(char32_t code) {
    QTextCursor c = Editor->textCursor();
    // Edits made through a cursor ignore the control's read-only state, so the lock and the
    // protected text are checked here, as in InsertPicture.
    if (Editor->isReadOnly() || Editor->TouchesProtected(c)) return;
    QTextCharFormat f = c.charFormat();
    f.setFontFamilies({QStringLiteral("Times New Roman")});
    // fromUcs4 makes a surrogate pair for codes above U+FFFF, which a single QChar couldn't hold.
    c.insertText(QString::fromUcs4(&code, 1), f);
    Editor->setTextCursor(c);
}

bool TTextEditorForm::InsertPicture(const QString& fileName) {
    QTextCursor c = Editor->textCursor();
    if (Editor->isReadOnly() || Editor->TouchesProtected(c)) return false;
    QImageReader reader(fileName);
    // Asked for before decoding, so an image that declares a side over 10000 pixels is refused
    // without loading its pixels.
    const QSize size = reader.size();
    if (QFileInfo(fileName).size() > kMaxPictureFile || size.width() > kMaxPictureSide ||
        size.height() > kMaxPictureSide) {
        kv::ReportError(QStringLiteral("A imagem \"%1\" é demasiado grande (até %2 × %2 pixels e 16 MB).")
                            .arg(fileName)
                            .arg(kMaxPictureSide));
        return false;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        kv::ReportError(
            QStringLiteral("A imagem \"%1\" não pode ser lida: %2").arg(fileName, reader.errorString()));
        return false;
    }
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    // The name comes from a hash of the pixel bytes, so the same bytes inserted twice share one
    // resource in the document.
    const QString name = QStringLiteral("imagem-") + QString::fromLatin1(h.result().toHex());
    Editor->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(image.width());
    f.setHeight(image.height());
    c.insertImage(f);
    Editor->setTextCursor(c);
    return true;
}

void TTextEditorForm::insertPictureCommand() {
    const QString file = ChoosePicture ? ChoosePicture() : QString();
    if (!file.isEmpty()) InsertPicture(file);
}

// ---------------------------------------------------------------- find and replace

TFindReplaceDlg* TTextEditorForm::FindDialog() {
    // Made on first use and then kept, so its input survives between searches; the form is its
    // parent and deletes it.
    if (!m_find) {
        m_find = new TFindReplaceDlg(false, this);
        connect(m_find, &TFindReplaceDlg::findNext, this, [this] { FindNext(m_find); });
    }
    return m_find;
}

TFindReplaceDlg* TTextEditorForm::ReplaceDialog() {
    if (!m_replace) {
        m_replace = new TFindReplaceDlg(true, this);
        connect(m_replace, &TFindReplaceDlg::findNext, this, [this] { FindNext(m_replace); });
        connect(m_replace, &TFindReplaceDlg::replaceOne, this, [this] { ReplaceOne(m_replace); });
        connect(m_replace, &TFindReplaceDlg::replaceAll, this, [this] { ReplaceAll(m_replace); });
    }
    return m_replace;
}

void TTextEditorForm::openFind(bool replace) {
    QTextCursor c = Editor->textCursor();
    // Searching begins at the caret with no old selection, which ReplaceOne could otherwise take
    // for a match and overwrite.
    c.clearSelection();
    Editor->setTextCursor(c);
    TFindReplaceDlg* d = replace ? ReplaceDialog() : FindDialog();
    d->show();
    d->raise();
    d->activateWindow();
}

bool TTextEditorForm::FindNext(TFindReplaceDlg* dialog) {
    const TTextFindOptions options{dialog->MatchCase->isChecked(), dialog->WholeWord->isChecked()};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QTextCursor hit =
        FindText(Editor->document(), Editor->textCursor(), dialog->FindText->text(), options, true);
    // Restored before the message, so that it isn't shown under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (hit.isNull()) {
        kv::ReportInfo(QStringLiteral("The search text is not found."));
        return false;
    }
    Editor->setTextCursor(hit);
    Editor->setFocus();
    moveDialogOffCaret(dialog);
    return true;
}

void TTextEditorForm::ReplaceOne(TFindReplaceDlg* dialog) {
    const TTextFindOptions options{dialog->MatchCase->isChecked(), dialog->WholeWord->isChecked()};
    QTextCursor c = Editor->textCursor();
    // Only a selection that is itself a match is replaced. With none, a press just finds the next
    // hit; the press after that replaces it and moves on.
    if (!Editor->isReadOnly() && SelectionMatches(c, dialog->FindText->text(), options) &&
        !Editor->TouchesProtected(c)) {
        c.insertText(dialog->ReplaceText->text());
        Editor->setTextCursor(c);
    }
    FindNext(dialog);
}

void TTextEditorForm::ReplaceAll(TFindReplaceDlg* dialog) {
    if (Editor->isReadOnly()) return;
    const TTextFindOptions options{dialog->MatchCase->isChecked(), dialog->WholeWord->isChecked()};
    const int caret = Editor->textCursor().position();
    QTextCursor c = Editor->textCursor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int count = ReplaceAllFrom(c, dialog->FindText->text(), dialog->ReplaceText->text(), options,
                                     [this](const QTextCursor& at) { return Editor->TouchesProtected(at); });
    QApplication::restoreOverrideCursor();
    QTextCursor back(Editor->document());
    // The caret returns to its old offset, held within the new text. characterCount includes the
    // closing paragraph mark, so a document of "abc" counts 4 and its last position is 3.
    back.setPosition(std::min(caret, Editor->document()->characterCount() - 1));
    Editor->setTextCursor(back);
    if (count > 0)
        kv::ReportInfo(QStringLiteral("Replaced %1 occurances.").arg(count));
    else
        kv::ReportInfo(QStringLiteral("The search text is not found."));
}

void TTextEditorForm::moveDialogOffCaret(QWidget* dialog) {
    if (!dialog || !dialog->isVisible()) return;
    const QRect caret(Editor->viewport()->mapToGlobal(Editor->cursorRect().topLeft()),
                      Editor->cursorRect().size());
    if (!dialog->frameGeometry().intersects(caret)) return;
    const QScreen* screen = dialog->screen();
    const int half = screen ? screen->availableGeometry().center().y() : 384;
    // In the upper half of the screen the dialog goes below the caret: a caret ending at 220 puts
    // the top of its frame at 260.
    if (caret.top() < half)
        dialog->move(dialog->x(), caret.bottom() + 40);
    else
        dialog->move(dialog->x(),
                     caret.top() + dialog->geometry().top() - dialog->frameGeometry().bottom() - 20);
}

// ---------------------------------------------------------------- look

void TTextEditorForm::toggleLocked(bool locked) {
    if (Editor) Editor->setReadOnly(locked);
    Bloqueado->setToolTip(
        locked ? QStringLiteral("Protecção da Edição: Só Leitura. Clique para editing.")
               : QStringLiteral("Protecção da Edição: Leitura e Escrita. Clique para bloquear edição."));
    Bloqueado->setStyleSheet(locked ? QStringLiteral("color: maroon;") : QStringLiteral("color: grey;"));
    RefreshSelection();
}

void TTextEditorForm::SetColorScheme(const QString& schemeName) {
    // Any name other than Black or Silver gives Blue, which is also the default of
    // ColorSchemeName.
    const int scheme = schemeName == QLatin1String("Black")    ? kv::ui::TRibbonBar::SchemeBlack
                       : schemeName == QLatin1String("Silver") ? kv::ui::TRibbonBar::SchemeSilver
                                                               : kv::ui::TRibbonBar::SchemeBlue;
    Ribbon()->setColorScheme(scheme);
    RememberColorScheme(scheme);
    actAzul->setChecked(scheme == kv::ui::TRibbonBar::SchemeBlue);
    actPreto->setChecked(scheme == kv::ui::TRibbonBar::SchemeBlack);
    actCinza->setChecked(scheme == kv::ui::TRibbonBar::SchemeSilver);
    m_status->update();
}

QString TTextEditorForm::ColorSchemeName() const {
    switch (const_cast<TTextEditorForm*>(this)->Ribbon()->colorScheme()) {
    case kv::ui::TRibbonBar::SchemeBlack:
        return QStringLiteral("Black");
    case kv::ui::TRibbonBar::SchemeSilver:
        return QStringLiteral("Silver");
    default:
        return QStringLiteral("Blue");
    }
}

void TTextEditorForm::showOptions() {
    auto& options = KeptWindow<TEditorTextoOptionsForm>(this);
    QString scheme = ColorSchemeName();
    // GetOptions gets copies, so Cancel changes nothing. It also sets the controls anew on each
    // call, so a kept dialog doesn't show choices that were cancelled.
    TScreenTipOptions tips = m_tips;
    if (!options.GetOptions(scheme, tips)) return;
    SetColorScheme(scheme);
    SetScreenTips(tips);
}

void TTextEditorForm::placeQuickAccess() {
    const bool shown = actQatVisivel->isChecked();
    actQatAcima->setEnabled(shown);
    actQatAbaixo->setEnabled(shown);
    // Losing its parent takes the bar out of its old layout and also hides it, so visibility is
    // set only after it has its new place.
    m_quickAccess->setParent(nullptr);
    if (actQatAbaixo->isChecked()) {
        BodyLayout()->insertWidget(0, m_quickAccess);
    } else if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        outer->insertWidget(0, m_quickAccess);
    }
    m_quickAccess->setVisible(shown);
}

void TTextEditorForm::contextMenu(const QPoint& pos) {
    QMenu menu(this);
    // The menu doesn't own these actions: they outlive it and bring along the enabled state that
    // RefreshSelection gave them.
    menu.addActions({actCortar, actCopiar, actColar, actTipoLetra, actMarcas});
    // A scroll area reports the position in viewport coordinates, so it is mapped from the
    // viewport and not from the editor.
    menu.exec(Editor->viewport()->mapToGlobal(pos));
}

void RegisterTextEditor() {
    RegisterWindow<TTextEditorForm>(QStringLiteral("TTextEditorForm"), TWindowLifetime::PerRun, true);
}
