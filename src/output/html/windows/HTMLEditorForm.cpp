/*
 * Runs the HTML editor window: a text edit with limits on what it loads and pastes, and the form
 * that moves HTML between files, data fields and Qt's document. Text coming in passes CheckHtml
 * and BoundStructure, then ExtractKept swaps comments and controls for pictures numbered by their
 * place in m_kept; Source turns this round with RestoreKept. m_page holds the page attributes and
 * table formats hold the captions, so both must be in place before Source is called. m_pristine
 * says the loaded text can be returned untouched, and m_loading keeps the form's own changes from
 * clearing it.
 */
#include "output/html/windows/HTMLEditorForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/richtext/windows/RichEdit.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/HtmlEditing.h"
#include "output/html/engine/HtmlStructure.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/ColorGallery.h"

#include <QAbstractSpinBox>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <QVBoxLayout>

namespace {
const QString kHtmlFilter = QStringLiteral("Ficheiros HTML (*.htm *.html)");
const QString kPictureFilter = QStringLiteral("Imagens (*.jpg *.png *.gif)");
// A caption travels as a custom property on the table's format, since Qt's document has no place
// for it. loadParsed and applyTable write it, Source and CurrentTableProps read it back.
constexpr int kTableCaption = QTextFormat::UserProperty + 1;
constexpr int kPagedBackground = QTextFormat::UserProperty + 2;

// Every table of the document in the order its HTML lists them.
void tablesIn(QTextFrame* frame, QList<QTextTable*>& out) {
    // A table is added before the search goes into it, which gives the order of the opening tags.
    // With table A holding B, followed by C, the list is A, B, C. Captions are matched by this
    // order, on loading and on saving alike.
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(child)) out << t;
        tablesIn(child, out);
    }
}

// The tables the caret is in, one inside another.
int TablesAround(const QTextCursor& c) {
    // Walks from the caret's frame out to the root and counts the frames that are tables. A caret
    // in a table that sits in a cell of another gives 2; one in plain text gives 0.
    int n = 0;
    for (QTextFrame* f = c.currentFrame(); f; f = f->parentFrame())
        if (qobject_cast<QTextTable*>(f)) ++n;
    return n;
}

// An address without a scheme, such as a relative path, counts as local. The scheme is lowered
// first so that "FILE" and "file" are treated alike.
bool isLocal(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme.isEmpty() || scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("qrc");
}
} // namespace

// ---------------------------------------------------------------- the control

THtmlEdit::THtmlEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    // Keeps Tab in the editor, where keyPressEvent turns it into spaces.
    setTabChangesFocus(false);
}

// Qt calls this for each resource the document needs while it is being laid out. An empty variant
// means the picture is not shown; the text around it is laid out all the same.
QVariant THtmlEdit::loadResource(int type, const QUrl& name) {
    // Kept pieces are recognised by address before the scheme is looked at, as they have no file
    // behind them. The owner draws them through KeptPicture; with no handler set they come out
    // empty.
    if (const int n = kv::html::KeptIndex(name.toString()); n >= 0)
        return KeptPicture ? KeptPicture(n) : QVariant();
    // Pictures with any other scheme, http among them, are left empty, so opening a document
    // fetches nothing from the network through here.
    if (!isLocal(name)) return {};
    // m_pictureTime adds up the milliseconds spent on all pictures since ResetPictureTime. The
    // test comes before a load, so a picture already started is finished and the ones after it are
    // dropped.
    if (m_pictureTime >= PictureTimeBudget) {
        // Said once per document, after the layout that asked has finished.
        if (!m_timedOut) {
            m_timedOut = true;
            QMetaObject::invokeMethod(this, &THtmlEdit::TimedOut, Qt::QueuedConnection);
        }
        return {};
    }
    QElapsedTimer clock;
    clock.start();
    QVariant loaded = QTextEdit::loadResource(type, name);
    m_pictureTime += clock.elapsed();
    return loaded;
}

// Both paste and drop arrive here. Content without HTML goes to Qt as it is; HTML is checked,
// bounded and handed on in a new QMimeData, so the source object is not altered.
void THtmlEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasHtml()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // Pasted HTML is laid out as loaded HTML is: within the structural bound, or not at all.
    if (const QString refused = kv::html::CheckHtml(source->html()); !refused.isEmpty()) {
        kv::ReportError(refused);
        return;
    }
    kv::html::StructureLimits limits;
    // The tables around the caret count towards the nesting bound and the layout cost. With the
    // default bound of 8 and the caret two tables deep, the pasted HTML may nest 6 levels of its
    // own, and its text already costs double.
    limits.outerTables = TablesAround(textCursor());
    const kv::html::BoundedHtml b = kv::html::BoundStructure(source->html(), limits);
    // The same limits must go to both calls, because the refusal message quotes the bounds from
    // them. HTML that would have to be flattened is refused too, so a paste goes in whole or not
    // at all.
    if (const QString refused = kv::html::EditorStructureRefusal(b, limits); !refused.isEmpty()) {
        kv::ReportError(refused);
        return;
    }
    QMimeData bounded;
    // Only the bounded HTML and the plain text are carried over; other formats of the source do
    // not reach Qt.
    bounded.setHtml(b.html);
    if (source->hasText()) bounded.setText(source->text());
    QTextEdit::insertFromMimeData(&bounded);
}

void THtmlEdit::SetShowFrames(bool on) {
    if (m_showFrames == on) return;
    m_showFrames = on;
    viewport()->update();
}

// The frames are drawn over the finished text and are no part of the document, so they do not
// reach the saved HTML.
void THtmlEdit::paintEvent(QPaintEvent* e) {
    QTextEdit::paintEvent(e);
    if (!m_showFrames) return;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    QList<QTextTable*> tables;
    tablesIn(document()->rootFrame(), tables);
    if (tables.isEmpty()) return;
    QPainter p(viewport());
    // The layout gives positions from the top of the document while the painter works on the
    // visible part, so the scroll offsets are taken off once for all the rectangles below.
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    for (QTextTable* t : std::as_const(tables)) {
        // A one-pixel pen draws the right and bottom edges just past the rectangle, hence one
        // pixel less on those sides.
        p.drawRect(layout->frameBoundingRect(t).adjusted(0, 0, -1, -1));
        const qreal padding = t->format().cellPadding();
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt returns the same cell for each position a merged cell covers, and its row
                // and column are those of its top left corner. For a cell spanning columns 0 and
                // 1, the pass at column 1 gets column 0 back and is skipped.
                if (cell.row() != r || cell.column() != c) continue; // a merged cell once
                QRectF box;
                // The cell's box is put together from the rectangles of its paragraphs, from the
                // block at its first position to the one at its last, and then widened by the
                // table's padding.
                for (QTextBlock b = cell.firstCursorPosition().block();
                     b.isValid() && b.position() <= cell.lastCursorPosition().position(); b = b.next())
                    box |= layout->blockBoundingRect(b);
                p.drawRect(box.adjusted(-padding, -padding, padding, padding));
            }
    }
}

// Must be called before new content is set. Otherwise the time used by the previous document's
// pictures would count against this one, and the timeout message, given once per document, would
// stay silent.
void THtmlEdit::ResetPictureTime() {
    m_pictureTime = 0;
    m_timedOut = false;
}

void THtmlEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        // A plain Tab inserts four spaces. Tab with a modifier, and Shift+Tab, which Qt reports as
        // Backtab, insert nothing but are still accepted, so they neither move the focus nor reach
        // the base class.
        if (e->modifiers() == Qt::NoModifier) textCursor().insertText(QStringLiteral("    "));
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- the window

THTMLEditorForm::THTMLEditorForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("THTMLEditorForm"));
    m_top = new QVBoxLayout;
    BodyLayout()->addLayout(m_top);
    Editor = new THtmlEdit;
    Editor->setObjectName(QStringLiteral("Editor"));
    // The editor knows only the number in the address; the pieces themselves are in the form's
    // m_kept, so the form does the drawing.
    Editor->KeptPicture = [this](int n) { return keptPicture(n); };
    connect(Editor, &THtmlEdit::TimedOut, this,
            [] { kv::ReportWarning(QStringLiteral("A operação esgotou o tempo.")); });
    Ruler = new TRuler(Editor);
    BodyLayout()->addWidget(Ruler);
    BodyLayout()->addWidget(Editor, 1);
    buildCommands();
    buildRibbon();
    QTextDocument* doc = Editor->document();
    // The first real edit ends the pristine state, after which Source builds the HTML from Qt's
    // document. Changes made while m_loading is set come from the form itself and do not count.
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading) m_pristine = false;
    });
    // The three signals share one signature, so a single loop can connect them to Refresh.
    for (auto signal : {&QTextEdit::cursorPositionChanged, &QTextEdit::selectionChanged, &QTextEdit::textChanged})
        connect(Editor, signal, this, &THTMLEditorForm::Refresh);
    connect(doc, &QTextDocument::modificationChanged, this, &THTMLEditorForm::Refresh);
    connect(doc, &QTextDocument::undoAvailable, this, &THTMLEditorForm::Refresh);
    connect(doc, &QTextDocument::redoAvailable, this, &THTMLEditorForm::Refresh);
    resize(1000, 680);
    Refresh();
}

THTMLEditorForm::~THTMLEditorForm() = default;

// Enter pressed where no input box wants it goes to the text, so the user can start typing a new
// line from anywhere in the window.
void THTMLEditorForm::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // A box that takes Enter itself (font name and size) and lets it through is not
    // the window's focus.
    QWidget* focado = focusWidget();
    const bool caixa = qobject_cast<QLineEdit*>(focado) || qobject_cast<QComboBox*>(focado) ||
                       qobject_cast<QAbstractSpinBox*>(focado);
    if (enter && focado != Editor && !caixa) {
        // The focus is moved before the event is sent. Should the editor let the key through and
        // it come back here, the focused widget is then Editor and the key goes to the base class
        // instead of being sent again.
        Editor->setFocus();
        QKeyEvent copia(e->type(), e->key(), e->modifiers(), e->text());
        QApplication::sendEvent(Editor, &copia);
        e->accept();
        return;
    }
    TContentForm::keyPressEvent(e);
}

QVariant THTMLEditorForm::keptPicture(int n) const {
    if (n < 0 || n >= static_cast<int>(m_kept.size())) return {};
    const kv::html::HtmlKept& k = m_kept[static_cast<size_t>(n)];
    const QFontMetrics fm(Editor->font());
    const QString kind = k.label;
    QSize size(fm.height() + 4, fm.height() + 4);
    // The kind is tested before the label, here and in the drawing below, because a comment's
    // label is its own text. A comment that reads "Button" must still be drawn as a note.
    if (k.kind == kv::html::HtmlKept::Comment) size = QSize(fm.height(), fm.height());
    else if (kind == QLatin1String("TextBox") || kind == QLatin1String("DropdownBox"))
        size = QSize(fm.horizontalAdvance(QLatin1Char('x')) * 20, fm.height() + 6);
    else if (kind == QLatin1String("TextArea") || kind == QLatin1String("ListBox"))
        size = QSize(fm.horizontalAdvance(QLatin1Char('x')) * 20, fm.height() * 3);
    else if (kind == QLatin1String("Button"))
        size = QSize(fm.horizontalAdvance(QStringLiteral("Button")) + 20, fm.height() + 8);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted; the
    // corners around round shapes stay transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = img.rect().adjusted(0, 0, -1, -1);
    if (k.kind == kv::html::HtmlKept::Comment) {
        p.fillRect(r, QColor(255, 255, 204));
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("!"));
    } else if (kind == QLatin1String("CheckBox")) {
        p.fillRect(r.adjusted(2, 2, -2, -2), Qt::white);
        p.setPen(Qt::darkGray);
        p.drawRect(r.adjusted(2, 2, -2, -2));
    } else if (kind == QLatin1String("RadioButton")) {
        p.setBrush(Qt::white);
        p.setPen(Qt::darkGray);
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
    } else if (kind == QLatin1String("Button")) {
        p.setBrush(QColor(225, 225, 225));
        p.setPen(Qt::darkGray);
        p.drawRoundedRect(r, 3, 3);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("Button"));
    } else {
        // Text boxes, text areas, drop-down boxes and list boxes share the white field; the last
        // two also get a grey strip as wide as the font is high, with an arrow on it.
        p.fillRect(r, Qt::white);
        p.setPen(Qt::darkGray);
        p.drawRect(r);
        if (kind == QLatin1String("DropdownBox") || kind == QLatin1String("ListBox")) {
            const int w = fm.height();
            const QRect arrow(r.right() - w, r.top(), w, r.height());
            p.fillRect(arrow.adjusted(1, 1, 0, 0), QColor(225, 225, 225));
            p.drawText(arrow, Qt::AlignCenter, kind == QLatin1String("ListBox") ? QStringLiteral("↕")
                                                                               : QStringLiteral("▾"));
        }
    }
    return img;
}

// ---------------------------------------------------------------- the document

void THTMLEditorForm::loadParsed(const QString& html) {
    QStringList captions;
    // ExtractKept appends and numbers the pieces by their place in the list, so the list has to be
    // empty for the first piece to be number 0.
    m_kept.clear();
    const QString parsed = kv::html::ExtractKept(html, m_kept, &captions);
    m_page = kv::html::ReadPage(html);
    m_loading = true;
    Editor->ResetPictureTime();
    // m_kept is filled and the picture time reset before this line, because Qt may ask
    // loadResource for pictures as soon as the document is laid out.
    Editor->setHtml(parsed);
    QList<QTextTable*> tables;
    tablesIn(Editor->document()->rootFrame(), tables);
    // Table i takes caption i, both being in source order. The loop stops at the shorter list, so
    // a table Qt did not build cannot lead to an access past the end.
    for (int i = 0; i < tables.size() && i < captions.size(); ++i) {
        if (captions[i].isEmpty()) continue;
        QTextTableFormat f = tables[i]->format();
        f.setProperty(kTableCaption, captions[i]);
        tables[i]->setFormat(f);
    }
    applyPage();
    m_loading = false;
}

// Returns false, with the reason reported, before anything is changed, so a refused source leaves
// the current document as it was. CheckHtml comes first and BoundStructure works on what it let
// through.
bool THTMLEditorForm::SetSource(const QString& html) {
    if (const QString refused = kv::html::CheckHtml(html); !refused.isEmpty()) {
        kv::ReportError(refused);
        return false;
    }
    // Qt lays out what the structural bound lets through, every element closed; a
    // document the bound would change is refused rather than changed.
    const kv::html::BoundedHtml bounded = kv::html::BoundStructure(html);
    if (const QString refused = kv::html::EditorStructureRefusal(bounded); !refused.isEmpty()) {
        kv::ReportError(refused);
        return false;
    }
    loadParsed(bounded.html);
    // The text is kept as it was given, not in its bounded form, so saving an unedited document
    // writes back what was read rather than Qt's rewriting of it.
    m_source = html;
    // An empty source is not treated as pristine; Source then returns what Qt writes for an empty
    // document.
    m_pristine = !html.isEmpty();
    Editor->document()->setModified(false);
    Refresh();
    return true;
}

QString THTMLEditorForm::Source() const {
    // Without this shortcut, opening a file and saving it unchanged would replace its markup with
    // Qt's.
    if (m_pristine) return m_source;
    QStringList captions;
    QList<QTextTable*> tables;
    tablesIn(Editor->document()->rootFrame(), tables);
    // Tables without a caption add an empty string, which keeps the list in step with the tables,
    // one entry for each.
    for (QTextTable* t : tables) captions << t->format().property(kTableCaption).toString();
    QString html = Editor->document()->toHtml();
    return kv::html::RestoreKept(html, m_kept, m_page, captions);
}

// Shows m_page in the editor. Colours go into the widget's palette, not into the document, and are
// written out from m_page by RestoreKept. Callers set m_loading around it, as it changes the
// document.
void THTMLEditorForm::applyPage() {
    QTextDocument* doc = Editor->document();
    doc->setMetaInformation(QTextDocument::DocumentTitle, m_page.title);
    QPalette pal = Editor->palette();
    const QColor text(m_page.text), link(m_page.link);
    // An absent or unreadable colour gives an invalid QColor and falls back to the application's.
    // Taking it from the editor's present palette instead would carry over the colour of the page
    // before.
    pal.setColor(QPalette::Text, text.isValid() ? text : QApplication::palette().color(QPalette::Text));
    pal.setColor(QPalette::Link, link.isValid() ? link : QApplication::palette().color(QPalette::Link));
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    QBrush background;
    const QColor bg(m_page.bgcolor);
    if (bg.isValid()) background = QBrush(bg);
    if (!m_page.background.isEmpty()) {
        const QUrl url = QUrl::fromUserInput(m_page.background);
        // Only a picture on this machine is shown.
        QImage img;
        // For a missing file the size is 0, which passes the first test, and load then fails. In
        // that case, or with a file above 16 MB, the background keeps the colour set before, if
        // there is one.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).size() <= 16 * 1024 * 1024 &&
            img.load(url.toLocalFile()))
            background.setTextureImage(img);
    }
    pal.setBrush(QPalette::Base, background.style() == Qt::NoBrush ? QApplication::palette().base() : background);
    Editor->setPalette(pal);
    // The root frame's own background is removed, because it would be painted over the palette's
    // Base brush that shows the page's colour or picture.
    root.clearBackground();
    doc->rootFrame()->setFrameFormat(root);
}

void THTMLEditorForm::SetPageProps(const kv::html::HtmlPage& page) {
    m_page = page;
    m_loading = true;
    applyPage();
    m_loading = false;
    // Cleared by hand, since m_loading kept the change signal from doing it. Otherwise Source
    // would go on returning the old text, without the new attributes.
    m_pristine = false;
    Editor->document()->setModified(true);
    Refresh();
}

bool THTMLEditorForm::SetBackgroundImage(const QString& fileName) {
    // The picture is loaded only to see that it can be read; the page stores its address. On
    // failure nothing changes.
    QImage img;
    if (fileName.isEmpty() || !img.load(fileName)) return false;
    kv::html::HtmlPage page = m_page;
    page.background = QUrl::fromLocalFile(fileName).toString();
    SetPageProps(page);
    return true;
}

void THTMLEditorForm::ClearBackgroundImage() {
    kv::html::HtmlPage page = m_page;
    page.background.clear();
    SetPageProps(page);
}

void THTMLEditorForm::SetBackgroundColor(const QColor& color) {
    kv::html::HtmlPage page = m_page;
    page.bgcolor = color.isValid() ? color.name() : QString();
    SetPageProps(page);
}

// Unlike loadParsed, this also drops the stored source and leaves the modified mark off. The file
// name is left alone; NewDocument and Execute clear it themselves.
void THTMLEditorForm::ClearDocument() {
    m_kept.clear();
    m_page = {};
    m_source.clear();
    m_pristine = false;
    m_loading = true;
    Editor->ResetPictureTime();
    Editor->clear();
    applyPage();
    m_loading = false;
    Editor->document()->setModified(false);
    Refresh();
}

bool THTMLEditorForm::IsModified() const {
    return Editor->document()->isModified();
}

int THTMLEditorForm::AskSaveChanges() {
    const QString name = m_fileName.isEmpty() ? QStringLiteral("Sem título") : QFileInfo(m_fileName).fileName();
    return kv::AskConfirmCancel(QStringLiteral("Quer guardar as alterações que fez a \"%1\"?").arg(name));
}

bool THTMLEditorForm::NewDocument() {
    if (IsModified()) {
        const int answer = AskSaveChanges();
        if (answer == kv::AnswerCancel) return false;
        // Yes goes on only if the save succeeded. A cancelled file dialog or a write error makes
        // SaveDocument return false, and the document stays open with its changes.
        if (answer == kv::AnswerYes && !SaveDocument()) return false;
    }
    m_fileName.clear();
    ClearDocument();
    return true;
}

bool THTMLEditorForm::OpenDocument(const QString& fileName) {
    if (IsModified()) {
        const int answer = AskSaveChanges();
        if (answer == kv::AnswerCancel) return false;
        if (answer == kv::AnswerYes && !SaveDocument()) return false;
    }
    QString name = fileName;
    // An empty file name means the user is asked, through ChooseOpenFile when it is set and
    // otherwise through Qt's dialog.
    if (name.isEmpty())
        name = ChooseOpenFile ? ChooseOpenFile(kHtmlFilter)
                              : QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), {}, kHtmlFilter);
    if (name.isEmpty()) return false;
    QFile file(name);
    const kv::html::HtmlLimits limits;
    // A larger file is not read at all.
    if (file.size() > limits.maxBytes) {
        // Shifting right by 20 turns bytes into megabytes: 8 * 1024 * 1024 becomes 8.
        kv::ReportError(QStringLiteral("O HTML tem mais de %1 MB e não pode ser aberto.").arg(limits.maxBytes >> 20));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        kv::ReportError(QStringLiteral("Não foi possível abrir \"%1\": %2").arg(name, file.errorString()));
        return false;
    }
    // One byte more than the limit is asked for, so a file that grew after the size was checked
    // still arrives as too large instead of being cut to fit.
    const QByteArray bytes = file.read(limits.maxBytes + 1);
    if (!SetSource(QString::fromUtf8(bytes))) return false;
    // The name is taken over only after the source was accepted. Set earlier, a refused file would
    // be overwritten by the next save with the document still on screen.
    m_fileName = name;
    Refresh();
    return true;
}

// Has two targets. With a source field the text goes into the field and the window closes as
// accepted; without one it goes to a file, whose name is asked for when there is none yet.
bool THTMLEditorForm::SaveDocument() {
    if (FSourceField) {
        // A data set that was browsing is put in edit rather than losing the text.
        kv::DataSet& ds = FSourceField->dataSet();
        if (FSaveToField && ds.active()) {
            try {
                // The data set has to be in edit mode before the value is set. An exception from
                // either step is reported and the window stays open with the text, still marked as
                // modified.
                if (!ds.isEditing()) ds.edit();
                FSourceField->setValue(Source());
            } catch (const std::exception& e) {
                ReportActionError(e);
                return false;
            }
        }
        // The mark is cleared before accept, so that closing finds nothing unsaved to ask about.
        Editor->document()->setModified(false);
        accept();
        return true;
    }
    QString name = m_fileName;
    if (name.isEmpty())
        name = ChooseSaveFile ? ChooseSaveFile(kHtmlFilter)
                              : QFileDialog::getSaveFileName(this, QStringLiteral("Guardar"), {}, kHtmlFilter);
    if (name.isEmpty()) return false;
    // QSaveFile writes to a temporary file and replaces the target on commit. If opening, writing
    // or committing fails, the previous file stays as it was.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(Source().toUtf8()) < 0 || !f.commit()) {
        kv::ReportError(QStringLiteral("Não foi possível guardar \"%1\": %2").arg(name, f.errorString()));
        return false;
    }
    m_fileName = name;
    Editor->document()->setModified(false);
    Refresh();
    return true;
}

// Edits one field modally and returns true when the window closes as accepted. Whatever an earlier
// use left is cleared first. A null or empty field starts with a blank document; a refused text
// returns false without showing the window.
bool THTMLEditorForm::Execute(kv::Field* ASourceField) {
    FSourceField = ASourceField;
    FSaveToField = true;
    m_fileName.clear();
    ClearDocument();
    const QString text = ASourceField ? ASourceField->value().toString() : QString();
    if (!text.isEmpty() && !SetSource(text)) return false;
    return ShowModal() == QDialog::Accepted;
}

bool THTMLEditorForm::HasUnsavedChanges() {
    return IsModified();
}

bool THTMLEditorForm::AskBeforeClose() {
    // An accepted window has already stored its text, so it closes without a question.
    if (!IsModified() || result() == QDialog::Accepted) return true;
    const int answer = AskSaveChanges();
    if (answer == kv::AnswerCancel) return false;
    if (answer == kv::AnswerYes) return SaveDocument();
    return true;
}

// ---------------------------------------------------------------- inserting

bool THTMLEditorForm::InsertHtml(const QString& html) {
    if (const QString refused = kv::html::CheckHtml(html); !refused.isEmpty()) {
        kv::ReportError(refused);
        return false;
    }
    kv::html::StructureLimits limits;
    limits.outerTables = TablesAround(Editor->textCursor());
    const kv::html::BoundedHtml bounded = kv::html::BoundStructure(html, limits);
    if (const QString refused = kv::html::EditorStructureRefusal(bounded, limits); !refused.isEmpty()) {
        kv::ReportError(refused);
        return false;
    }
    QStringList captions;
    // The new pieces are added after those already in m_kept. With three there, the first new one
    // is number 3, and the addresses already in the text stay right.
    const QString parsed = kv::html::ExtractKept(bounded.html, m_kept, &captions);
    Editor->textCursor().insertHtml(parsed);
    return true;
}

void THTMLEditorForm::InsertComment(const QString& text) {
    // The piece goes into the list first, since its place gives the address: with two pieces
    // present it becomes number 2. Deleting the picture from the text leaves the entry in m_kept,
    // so later numbers do not shift and undo finds it again.
    m_kept.push_back(kv::html::KeptComment(text));
    QTextImageFormat f;
    f.setName(kv::html::KeptUrl(static_cast<int>(m_kept.size()) - 1));
    f.setToolTip(text);
    Editor->textCursor().insertImage(f);
}

void THTMLEditorForm::InsertControl(const QString& kind) {
    // The control's name is its kind followed by a running number, for example "Button3". The
    // counter goes up with every control of whatever kind.
    m_kept.push_back(kv::html::KeptControl(kind, kind + QString::number(FControlsID++)));
    QTextImageFormat f;
    f.setName(kv::html::KeptUrl(static_cast<int>(m_kept.size()) - 1));
    Editor->textCursor().insertImage(f);
}

QTextTable* THTMLEditorForm::CurrentTable() const {
    return Editor->textCursor().currentTable();
}

namespace {
// Translates the position in the alignment choice: 1 left, 2 right, 3 centre, anything else no
// alignment. horizontalIndex is the way back, so the two must be changed together.
Qt::Alignment horizontal(int index) {
    switch (index) {
    case 1: return Qt::AlignLeft;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignHCenter;
    default: return {};
    }
}
int horizontalIndex(Qt::Alignment a) {
    if (a & Qt::AlignLeft) return 1;
    if (a & Qt::AlignRight) return 2;
    if (a & Qt::AlignHCenter) return 3;
    // Justified text has no entry of its own and comes back as 0, like no alignment.
    return 0;
}

// A picture behind a table or a cell, by its address ("background" in the HTML);
// empty: none.
void SetBackgroundImage(QTextFormat& f, const QString& file) {
    // Only the address is removed here. The brush is not touched, so callers set or clear the
    // background colour before calling.
    if (file.isEmpty()) {
        f.clearProperty(QTextFormat::BackgroundImageUrl);
        return;
    }
    const QUrl url = QUrl::fromUserInput(file);
    f.setProperty(QTextFormat::BackgroundImageUrl, url.isLocalFile() ? url.toString() : file);
    // Qt draws a table's or a cell's picture from its brush; only a picture on this machine.
    QImage img;
    // If the picture cannot be loaded, its address is still kept for the HTML and the background
    // colour set by the caller remains visible.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).size() <= 16 * 1024 * 1024 &&
        img.load(url.toLocalFile()))
        f.setBackground(QBrush(img));
}

QString BackgroundImageOf(const QTextFormat& f) {
    const QString url = f.property(QTextFormat::BackgroundImageUrl).toString();
    const QUrl u(url);
    return u.isLocalFile() ? u.toLocalFile() : url;
}

void applyTable(QTextTableFormat& f, const THtmlTableProps& p) {
    // A width of 0 or less gives a variable length, which leaves the width to the layout.
    // Otherwise the number is read as percent or pixels according to widthPercent.
    f.setWidth(p.width > 0 ? QTextLength(p.widthPercent ? QTextLength::PercentageLength : QTextLength::FixedLength,
                                         p.width)
                           : QTextLength());
    f.setAlignment(horizontal(p.align));
    f.setCellSpacing(p.spacing);
    f.setCellPadding(p.padding);
    f.setBorder(p.border);
    // An invalid colour removes the property instead of storing a colour, and CurrentTableProps
    // relies on that to tell "not set" from black.
    if (p.borderColor.isValid()) f.setBorderBrush(p.borderColor);
    else f.clearProperty(QTextFormat::FrameBorderBrush);
    if (p.background.isValid()) f.setBackground(p.background);
    else f.clearBackground();
    // Has to follow the background colour, because a loaded picture replaces the brush that the
    // colour has just set.
    SetBackgroundImage(f, p.backgroundImage);
    f.setProperty(kTableCaption, p.caption);
}

void applyCell(QTextTableCell cell, const THtmlTableProps& p) {
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    if (p.cellBackground.isValid()) f.setBackground(p.cellBackground);
    else f.clearBackground();
    SetBackgroundImage(f, p.cellBackgroundImage);
    if (p.cellBorderColor.isValid()) {
        f.setBorderBrush(p.cellBorderColor);
    } else {
        // setBorderBrush sets the four sides as separate properties, so all four are removed to
        // undo it.
        for (const auto k : {QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellRightBorderBrush,
                             QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellBottomBorderBrush})
            f.clearProperty(k);
    }
    static const QTextCharFormat::VerticalAlignment valign[] = {
        QTextCharFormat::AlignNormal, QTextCharFormat::AlignTop, QTextCharFormat::AlignMiddle,
        QTextCharFormat::AlignBottom, QTextCharFormat::AlignBaseline};
    // The index is clamped to the five entries: 0 normal, 1 top, 2 middle, 3 bottom, 4 baseline.
    f.setVerticalAlignment(valign[std::clamp(p.cellVAlign, 0, 4)]);
    cell.setFormat(f);
    // The cell's paragraphs take its alignment.
    QTextCursor c = cell.firstCursorPosition();
    // The selection runs from the cell's first position to its last, so every paragraph in it is
    // covered. Merging changes just the alignment and the line breaking and leaves the paragraphs'
    // other settings.
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QTextBlockFormat b;
    b.setAlignment(horizontal(p.cellAlign));
    b.setNonBreakableLines(p.noWrap);
    c.mergeBlockFormat(b);
}
} // namespace

void THTMLEditorForm::InsertTable(const THtmlTableProps& p) {
    QTextTableFormat f;
    applyTable(f, p);
    // Keeps the size between 1 x 1 and 1000 x 100. At least one cell is needed, as the caret is
    // put into cell 0, 0 at the end.
    const int rows = std::clamp(p.rows, 1, 1000), columns = std::clamp(p.columns, 1, 100);
    QVector<QTextLength> widths;
    if (p.cellWidth > 0)
        for (int i = 0; i < columns; ++i)
            widths << QTextLength(p.cellWidthPercent ? QTextLength::PercentageLength : QTextLength::FixedLength,
                                  p.cellWidth);
    // One width is repeated for all columns. With no cell width the list is empty and the layout
    // divides the space itself.
    f.setColumnWidthConstraints(widths);
    QTextTable* t = Editor->textCursor().insertTable(rows, columns, f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) applyCell(t->cellAt(r, c), p);
    Editor->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
}

// Reads the table at the caret into the form the dialog edits, roughly the reverse of applyTable
// and applyCell. Outside a table it returns the defaults.
THtmlTableProps THTMLEditorForm::CurrentTableProps() const {
    THtmlTableProps p;
    QTextTable* t = CurrentTable();
    if (!t) return p;
    const QTextTableFormat f = t->format();
    p.rows = t->rows();
    p.columns = t->columns();
    p.caption = f.property(kTableCaption).toString();
    p.width = qRound(f.width().rawValue());
    // A table without a width has a variable length, which counts as percent here with a width of
    // 0. applyTable looks at the width first, so such a table stays without one.
    p.widthPercent = f.width().type() != QTextLength::FixedLength;
    p.spacing = qRound(f.cellSpacing());
    p.padding = qRound(f.cellPadding());
    p.align = horizontalIndex(f.alignment());
    p.border = qRound(f.border());
    if (f.hasProperty(QTextFormat::FrameBorderBrush)) p.borderColor = f.borderBrush().color();
    // A background picture is stored as a textured brush. Only a solid brush is reported as a
    // colour, so a picture does not turn up as one in the dialog.
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() == Qt::SolidPattern)
        p.background = f.background().color();
    p.backgroundImage = BackgroundImageOf(f);
    const QTextTableCell cell = t->cellAt(Editor->textCursor());
    p.hasCell = cell.isValid();
    if (p.hasCell) {
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() == Qt::SolidPattern)
            p.cellBackground = cf.background().color();
        if (cf.hasProperty(QTextFormat::TableCellLeftBorderBrush))
            p.cellBorderColor = cf.leftBorderBrush().color();
        p.cellBackgroundImage = BackgroundImageOf(cf);
        p.cellAlign = horizontalIndex(cell.firstCursorPosition().blockFormat().alignment());
    }
    return p;
}

// Table settings apply to the whole table, cell settings to the caret's cell alone, whereas
// InsertTable gives them to every cell. A smaller row or column count removes cells from the end
// along with their content.
void THTMLEditorForm::ModifyTable(const THtmlTableProps& p) {
    QTextTable* t = CurrentTable();
    if (!t) return;
    const QTextTableCell cell = t->cellAt(Editor->textCursor());
    t->resize(std::clamp(p.rows, 1, 1000), std::clamp(p.columns, 1, 100));
    // Starts from the table's present format, so that what applyTable does not set, such as the
    // column widths, is kept.
    QTextTableFormat f = t->format();
    applyTable(f, p);
    t->setFormat(f);
    if (p.hasCell && cell.isValid()) applyCell(cell, p);
}

void THTMLEditorForm::SetTextSize(int size) {
    static const double factor[] = {0.7, 0.85, 1.0, 1.25, 1.5};
    m_textSize = std::clamp(size, 0, 4);
    // Only the view: the document's own sizes are left as they are.
    QFont f = Editor->font();
    // The size is always worked out from the application's font, not from the editor's present
    // one, so repeated changes do not add up. With a 10 point application font, step 4 gives 15
    // points and step 2 gives 10.
    f.setPointSizeF(QApplication::font().pointSizeF() * factor[m_textSize]);
    // Pristine state is saved and put back round the font change, so that zooming the view cannot
    // make Source rewrite an unedited document.
    const bool pristine = m_pristine;
    m_loading = true;
    Editor->setFont(f);
    m_loading = false;
    m_pristine = pristine;
    for (int i = 0; i < 5; ++i) actTamanho[i]->setChecked(i == m_textSize);
}

// ---------------------------------------------------------------- dialogs

THtmlEditorTableForm* THTMLEditorForm::TableDialog() {
    // Each dialog is made at first use and then reused. The form is its parent and deletes it, so
    // callers must not.
    if (!m_table) m_table = new THtmlEditorTableForm(this);
    return m_table;
}
THtmlEditorCommentForm* THTMLEditorForm::CommentDialog() {
    if (!m_comment) m_comment = new THtmlEditorCommentForm(this);
    return m_comment;
}
THtmlEditorHTMLForm* THTMLEditorForm::HtmlDialog() {
    if (!m_html) m_html = new THtmlEditorHTMLForm(this);
    return m_html;
}
THtmlEditorPagePropertiesForm* THTMLEditorForm::PageDialog() {
    if (!m_pageDlg) m_pageDlg = new THtmlEditorPagePropertiesForm(this);
    return m_pageDlg;
}
THtmlEditorSourceForm* THTMLEditorForm::SourceDialog() {
    if (!m_sourceDlg) m_sourceDlg = new THtmlEditorSourceForm(this);
    return m_sourceDlg;
}

// The dialog works on a copy of the source. When SetSource refuses the edited text the document
// stays as it was, and the edits made in the dialog are not applied.
void THTMLEditorForm::ViewSource() {
    QString text = Source();
    if (!SourceDialog()->Execute(text)) return;
    if (SetSource(text)) {
        // The document now differs from what was saved.
        Editor->document()->setModified(true);
        Refresh();
    }
}

void THTMLEditorForm::tableDialog(bool modify) {
    THtmlEditorTableForm* d = TableDialog();
    // The dialog is reused, so its values are set on every call; a new table starts from the
    // defaults and not from the last one edited.
    d->SetProps(modify ? CurrentTableProps() : THtmlTableProps{}, modify);
    if (d->exec() != QDialog::Accepted) return;
    if (modify)
        ModifyTable(d->Props());
    else
        InsertTable(d->Props());
}

void THTMLEditorForm::pageDialog() {
    THtmlEditorPagePropertiesForm* d = PageDialog();
    d->edTitulo->setText(m_page.title);
    d->btnTexto->SetColor(QColor(m_page.text));
    d->btnLigacoes->SetColor(QColor(m_page.link));
    d->btnVisitadas->SetColor(QColor(m_page.vlink));
    d->btnActivas->SetColor(QColor(m_page.alink));
    if (d->exec() != QDialog::Accepted) return;
    // Starts from a copy of m_page, as the dialog does not cover the background colour and
    // picture, which would otherwise be lost.
    kv::html::HtmlPage page = m_page;
    // An unset colour becomes an empty string, so its attribute counts as absent. A set one is
    // written in hexadecimal: "red" in the source comes back as "#ff0000" once the dialog is
    // accepted.
    const auto name = [](const QColor& c) { return c.isValid() ? c.name() : QString(); };
    page.title = d->edTitulo->text();
    page.text = name(d->btnTexto->Color());
    page.link = name(d->btnLigacoes->Color());
    page.vlink = name(d->btnVisitadas->Color());
    page.alink = name(d->btnActivas->Color());
    SetPageProps(page);
}

void THTMLEditorForm::htmlDialog() {
    if (HtmlDialog()->exec() == QDialog::Accepted) InsertHtml(HtmlDialog()->Code->toPlainText());
}

void THTMLEditorForm::commentDialog() {
    if (CommentDialog()->exec() == QDialog::Accepted) InsertComment(CommentDialog()->Texto->toPlainText());
}

void THTMLEditorForm::insertHyperlink() {
    bool ok = false;
    const QString url = QInputDialog::getText(this, QStringLiteral("Hiperligação"), QStringLiteral("Endereço:"),
                                              QLineEdit::Normal, QStringLiteral("https://"), &ok);
    if (!ok || url.isEmpty()) return;
    QTextCursor c = Editor->textCursor();
    QTextCharFormat f;
    f.setAnchor(true);
    f.setAnchorHref(url);
    f.setFontUnderline(true);
    // With nothing selected, the address itself becomes the link's text. With a selection, the
    // link is merged into its formatting and bold or colour stays.
    if (!c.hasSelection()) c.insertText(url, f);
    else c.mergeCharFormat(f);
}

void THTMLEditorForm::insertPictureCommand() {
    const QString name = ChooseOpenFile ? ChooseOpenFile(kPictureFilter)
                                        : QFileDialog::getOpenFileName(this, QStringLiteral("Inserir Imagem"), {},
                                                                       kPictureFilter);
    if (name.isEmpty()) return;
    // This load only proves that the file is a readable picture of at most 16 MB. The document
    // gets the file's address, and the editor loads it through loadResource.
    QImage img;
    if (QFileInfo(name).size() > 16 * 1024 * 1024 || !img.load(name)) {
        kv::ReportError(QStringLiteral("A imagem \"%1\" não pode ser lida.").arg(name));
        return;
    }
    Editor->textCursor().insertImage(QUrl::fromLocalFile(name).toString());
}

void THTMLEditorForm::print(bool preview) {
    QPrinter printer;
    if (preview) {
        QPrintPreviewDialog d(&printer, this);
        // The preview asks for its pages through this signal whenever its settings change, so the
        // text is printed anew onto its printer each time.
        connect(&d, &QPrintPreviewDialog::paintRequested, Editor, &QTextEdit::print);
        d.exec();
        return;
    }
    QPrintDialog d(&printer, this);
    if (d.exec() == QDialog::Accepted) Editor->print(&printer);
}

void THTMLEditorForm::pageSetup() {
    QPrinter printer;
    QPageSetupDialog d(&printer, this);
    d.exec();
}

// ---------------------------------------------------------------- formatting

void THTMLEditorForm::setCharFormat(const QTextCharFormat& f) {
    QTextCursor c = Editor->textCursor();
    // Without a selection the word at the caret is formatted. The cursor is a copy, so the user
    // sees no selection appear.
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(f);
    // Also sets the format for what is typed next at the editor's own caret, which matters where
    // there is no word to format.
    Editor->mergeCurrentCharFormat(f);
}

// The index counts from 0 to 8 through nine point sizes and is clamped to them. Refresh keeps the
// same list to find the index again, so a change to one must be made in both.
void THTMLEditorForm::setHtmlFontSize(int index) {
    // HTML's seven sizes as Qt reads <font size>.
    static const double points[] = {8, 10, 12, 14, 18, 24, 36, 48, 72};
    QTextCharFormat f;
    f.setFontPointSize(points[std::clamp(index, 0, 8)]);
    setCharFormat(f);
}

void THTMLEditorForm::setAlignment(Qt::Alignment a) {
    Editor->setAlignment(a);
    Refresh();
}

// Choosing the style the paragraph's list already has takes the paragraph out of the list. Any
// other choice, including a different style, creates a list with the new one.
void THTMLEditorForm::toggleList(QTextListFormat::Style style) {
    QTextCursor c = Editor->textCursor();
    if (QTextList* list = c.currentList(); list && list->format().style() == style) {
        QTextBlockFormat b = c.blockFormat();
        list->remove(c.block());
        // The paragraph's format is read before it leaves the list and given back with indent 0,
        // so the text returns to the margin.
        b.setIndent(0);
        c.setBlockFormat(b);
    } else {
        QTextListFormat f;
        f.setStyle(style);
        c.createList(f);
    }
    Refresh();
}

void THTMLEditorForm::indent(int delta) {
    QTextCursor c = Editor->textCursor();
    QTextBlockFormat b = c.blockFormat();
    // The level stops at 0, so removing an indent from a paragraph at the margin has no effect.
    b.setIndent(std::max(0, b.indent() + delta));
    c.setBlockFormat(b);
}

// ---------------------------------------------------------------- refresh

void THTMLEditorForm::Refresh() {
    // The commands are used below without further tests, so nothing is done until they have been
    // created.
    if (!actNovo) return;
    setWindowTitle(WindowCaption());
    Ruler->Refresh(); // the indent commands move no caret
    QTextDocument* doc = Editor->document();
    actDesfazer->setEnabled(doc->isUndoAvailable());
    actRefazer->setEnabled(doc->isRedoAvailable());
    actDesfazer->setToolTip(doc->isUndoAvailable() ? QStringLiteral("Desfazer  (Ctrl+Z)")
                                                   : QStringLiteral("Desfazer"));
    actRefazer->setToolTip(doc->isRedoAvailable() ? QStringLiteral("Refazer  (Ctrl+Y)") : QStringLiteral("Refazer"));
    const QTextCursor c = Editor->textCursor();
    actCortar->setEnabled(c.hasSelection());
    actCopiar->setEnabled(c.hasSelection());
    QTextTable* table = c.currentTable();
    for (QAction* a : {actInserirLinha, actInserirColuna, actInserirCelulas, actEliminarLinha, actEliminarColuna,
                       actEliminarCelulas, actUnirCelulas, actDividirCelula, actPropTabela})
        a->setEnabled(table != nullptr);
    actLimparImagem->setEnabled(!m_page.background.isEmpty());
    const QTextCharFormat f = c.charFormat();
    actNegrito->setChecked(f.fontWeight() >= QFont::Bold);
    actItalico->setChecked(f.fontItalic());
    actSublinhado->setChecked(f.fontUnderline());
    actRasurado->setChecked(f.fontStrikeOut());
    actSuperior->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    actInferior->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    const QTextList* list = c.currentList();
    actMarcas->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
    actNumeracao->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
    const Qt::Alignment a = c.blockFormat().alignment();
    actJustificar->setChecked(a & Qt::AlignJustify);
    actMostrarMoldura->setChecked(Editor->ShowFrames());
    actDireita->setChecked((a & Qt::AlignRight) && !(a & Qt::AlignJustify));
    actCentro->setChecked(a & Qt::AlignHCenter);
    // Left is what remains when none of the other three is checked, which also covers a paragraph
    // with no alignment set.
    actEsquerda->setChecked(!actJustificar->isChecked() && !actDireita->isChecked() && !actCentro->isChecked());
    {
        // Signals are blocked while the boxes are set. Otherwise merely moving the caret could
        // apply the displayed font to the text as if the user had chosen it.
        const QSignalBlocker b1(FontName), b2(FontSize);
        FontName->setCurrentFont(QFont(f.fontFamilies().toStringList().value(0, Editor->font().family())));
        static const int points[] = {8, 10, 12, 14, 18, 24, 36, 48, 72};
        // Text without a size of its own reports 0 and is shown with the document's default size.
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : doc->defaultFont().pointSizeF();
        int index = 0;
        // Picks the largest listed size that is not above the text's: 13 points shows as 12, index
        // 2. The margin of 0.01 absorbs rounding, and anything below 8 shows as the first entry.
        for (int i = 0; i < 9; ++i)
            if (points[i] <= size + 0.01) index = i;
        FontSize->setCurrentIndex(index);
    }
    // Qt counts positions from 0; the panel shows the first one as 1.
    PosPanel->setText(QStringLiteral("  Pos: %1  ").arg(c.position() + 1));
    const int heading = c.blockFormat().headingLevel();
    StylePanel->setText(list ? QStringLiteral("Lista")
                             : heading ? QStringLiteral("Título %1").arg(heading) : QStringLiteral("Normal"));
    ModifiedPanel->setText(doc->isModified() ? QStringLiteral("Modificado") : QString());
}

QString THTMLEditorForm::WindowCaption() const {
    const QString name = m_fileName.isEmpty() ? QStringLiteral("Sem título") : QFileInfo(m_fileName).fileName();
    return name + QStringLiteral(" - ") + QApplication::applicationDisplayName();
}

// ---------------------------------------------------------------- registration

THTMLEditorForm* CreateHTMLEditorForm(TMyDM& dm, QWidget* parent) {
    // Without a parent the active window is used, so the editor opens over the window the user is
    // working in.
    return &KeptWindow<THTMLEditorForm>(dm, TWindowLifetime::PerRun, parent ? parent : QApplication::activeWindow());
}

// Hands the two editing functions to the rest of the program, so callers can open the editor
// without knowing these classes.
void RegisterHtmlEditor() {
    THtmlEditing e;
    e.editField = [](kv::Field& field) {
        TMyDM* dm = CurrentDataModule();
        // Without a data module the field is not edited and the result is false; the window is not
        // created in that case.
        return dm && CreateHTMLEditorForm(*dm)->Execute(&field);
    };
    e.editSource = [](QString& text) {
        THtmlEditorSourceForm& form = KeptWindow<THtmlEditorSourceForm>(QApplication::activeWindow());
        return form.Execute(text);
    };
    SetHtmlEditing(std::move(e));
}
